// Source reader and tokenizer: reads the source text, and one include file
// at a time, through a 1024-byte buffer and cuts it into quoted strings and
// tokens, keeping the source position (position.h) at the place reached.
//
// Operations: source_reset, source_open, source_include, source_set_comment, token_next,
// source_close, source_in_include, and source_open_memory and
// source_set_provider for sources held in memory.
#pragma once

#include "token.h"

// Closes what an earlier compile left open and forgets its place: no file,
// the position at line 1 of no name.
void source_reset();
// Opens the top-level source; an empty name reads standard input. False,
// without a message, when it cannot be opened.
bool source_open(const char* name);
// Opens a source held in memory (length bytes of text, read as a file
// would be) under name, for a compile that reads no file; always true.
bool source_open_memory(const char* name, const char* text, int length);
// Saves the including file's place and opens an include file, from the
// current directory or else from the include path (include_path.h); its
// result.
bool source_include(const char* name);
// Where an include file comes from when a caller holds the files (an
// editor's buffers): given the name as written and the name of the
// including file, it stores the name the messages are to show, the text and
// its length, which stay valid until the compile ends; false when it has no
// such file.
using SourceProviderFn = bool (*)(const char* name, const char* including, const char** opened,
                                  const char** text, int* length);
// Makes provider the source of every include file of the compiles that
// follow, in place of the disk (nullptr for the disk); compile_reset leaves
// it as it is.
void source_set_provider(SourceProviderFn provider);
// True while an include file is being read.
bool source_in_include();
// Sets the comment character (0 for none).
void source_set_comment(int ch);
// Reads the next item into record (its kind, and its text zero-terminated);
// returns the kind.
int token_next(TokenRecord* record);
// Closes the file being read, if one is open.
void source_close();