// Source reader and tokenizer: reads the source text, and one include file
// at a time, through a 1024-byte buffer and cuts it into quoted strings and
// tokens, keeping the name and line of the place reached.
//
// Operations: source_open, source_include, source_set_comment, token_next,
// source_close, source_in_include, src_file_name, src_line.
#pragma once

// Kinds of item that token_next returns (byte 0 of the token record).
constexpr int TOKEN_END = 1;     // the top-level file has ended; no text
constexpr int TOKEN_STRING = 2;  // a quoted string, escapes replaced
constexpr int TOKEN_WORD = 3;    // a token: a run of one class, or ","

// Longest text a string or token can have.
constexpr int TOKEN_MAX = 767;

// Opens the top-level source; an empty name reads standard input. False,
// without a message, when it cannot be opened.
bool source_open(const char* name);
// Saves the including file's place and opens an include file; its result.
bool source_include(const char* name);
// True while an include file is being read.
bool source_in_include();
// Sets the comment character (0 for none).
void source_set_comment(int ch);
// Reads the next item into record (byte 0 the kind, then the text,
// zero-terminated; at least TOKEN_MAX + 2 bytes); returns the kind.
int token_next(char* record);
// Closes the file being read, if one is open.
void source_close();
// The name of the file being read (empty for standard input).
const char* src_file_name();
// The current line of the file being read.
int src_line();
