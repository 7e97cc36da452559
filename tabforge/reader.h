// Source reader and tokenizer: reads the source text, and one include file
// at a time, through a 1024-byte buffer and cuts it into quoted strings and
// tokens, keeping the source position (position.h) at the place reached.
//
// Operations: source_reset, source_open, source_include,
// source_include_refused, source_identify, source_set_comment, token_next,
// source_close, source_in_include, source_open_memory and
// source_set_files for sources held in memory and files held by a caller,
// source_string_as_written and source_string_storable for -charset,
// source_string_place for an observer, and source_class for a tool that
// lays the source out (canon_layout.h).
//
// The name of a file opened goes to the dependency file (depfile.h) as it
// was opened; an include file's is also the name its messages show.
//
// With -charset (settings.h) every file, in memory or on disk, is judged
// whole when it opens: in one that is UTF-8 the characters of quoted
// strings are stored as the bytes of the code page, while escapes make
// their bytes as they always have; one that is not is read byte for byte,
// and -warn says so once, at its first byte that is not UTF-8. Without
// -charset every byte is read as it always was.
#pragma once

#include <cstdint>

#include "file.h"
#include "token.h"

// The comment character of every compile: where a token would begin, it
// starts a comment that runs to the end of its line.
constexpr int SOURCE_COMMENT = '#';

// What a byte outside quoted strings is to the reader.
enum SourceClass : unsigned char {
  SOURCE_SEPARATOR,  // a token by itself (",")
  SOURCE_IGNORED,    // dropped wherever it stands
  SOURCE_QUOTE,      // opens a quoted string
  SOURCE_WHITE,      // separates tokens
  SOURCE_WORD,       // makes up tokens
};

// The class of byte c (0..255) outside quoted strings.
SourceClass source_class(int c);

// Closes what an earlier compile left open and forgets its place: no file,
// the position at line 1 of no name.
void source_reset();
// Opens the top-level source; an empty name reads standard input. False,
// without a message, when it cannot be opened.
bool source_open(const char* name);
// Opens a source held in memory (length bytes of text, read as a file
// would be) under name, for a compile that reads no file; always true.
bool source_open_memory(const char* name, const char* text, int length);
// Saves the including file's place and opens an include file where the
// include search finds it (include_path.h); its result. False also, after its report, when the file opened is one the
// compile may not read (distinct.h).
bool source_include(const char* name);
// True when the last source_include failed because the file it opened was
// refused, not because none was found.
bool source_include_refused();
// Fills id with the identity of the file being read (file_identify_handle);
// false when none is open or it cannot be told.
bool source_identify(FileId* id);
// Where the include files of a compile are found and read when the caller
// compiles for another directory and holds the text of some files (an
// editor's workspace folder and buffers). The files are found on disk by the
// search of every compile (include_path.h), from base in place of the
// current directory; the text of the file found comes from the caller when
// it holds it.
struct SourceFiles {
  const char* base;  // the directory that stands for the current one
  // Stores the text of the file found at path and its length, which stay
  // valid until the compile ends; false to read the file from disk.
  bool (*text)(const char* path, const char** text, int* length);
};
// Makes files the way the include files of the compiles that follow are
// found and read (nullptr: from the current directory, from disk). With
// files, a source held in memory may include files, an empty include name
// (standard input) opens nothing, and neither does a name of anything but
// a regular file (a device, a pipe). compile_reset leaves it as it is.
void source_set_files(const SourceFiles* files);
// True while an include file is being read.
bool source_in_include();
// What source_string_place gives for a byte that no source byte spells.
constexpr uint32_t SOURCE_NO_PLACE = 0xFFFFFFFFu;
// While an observer listens (events.h), or the notes of an error are kept
// (diag_notes_wanted): the file offset of byte index of
// the quoted string read last, in the file where the string began; for a
// byte that an escape made, a character converted by -charset, a byte read
// in another file and past the string's end, SOURCE_NO_PLACE.
uint32_t source_string_place(int index);
// Sets the comment character (0 for none).
void source_set_comment(int ch);
// Reads the next item into record (its kind, and its text zero-terminated);
// returns the kind.
int token_next(TokenRecord* record);
// Closes the file being read, if one is open.
void source_close();
// The quoted string read last as the source writes it (its escapes made,
// its characters not converted), when -charset converted any of them;
// nullptr when its text is as written. Include file names and the strings
// that messages quote take this.
const char* source_string_as_written();
// True when every character of the quoted string read last has its byte in
// the code page of -charset; otherwise reports the first one that has
// none, at its place, and is false. The parser asks before it stores the
// string, so that a string dropped for another configuration (compiled
// with another code page) is no error.
bool source_string_storable();