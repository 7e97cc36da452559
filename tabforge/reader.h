// Source reader and tokenizer: reads the source text, and one include file
// at a time, through a 1024-byte buffer and cuts it into quoted strings and
// tokens, keeping the source position (position.h) at the place reached.
//
// Operations: source_reset, source_open, source_include,
// source_include_refused, source_identify, source_set_comment, token_next,
// source_close, source_in_include, and source_open_memory and
// source_set_provider for sources held in memory; source_class, for a tool
// that lays the source out (canon_layout.h).
//
// The name of a file opened goes to the dependency file (depfile.h) as it
// was opened; an include file's is also the name its messages show.
#pragma once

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
// Saves the including file's place and opens an include file, from the
// current directory or else from the include path (include_path.h); its
// result. False also, after its report, when the file opened is one the
// compile may not read (distinct.h).
bool source_include(const char* name);
// True when the last source_include failed because the file it opened was
// refused, not because none was found.
bool source_include_refused();
// Fills id with the identity of the file being read (file_identify_handle);
// false when none is open or it cannot be told.
bool source_identify(FileId* id);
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