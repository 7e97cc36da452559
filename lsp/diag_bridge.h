// The one place where the server takes the compile's diagnostics: the
// core's sink (diag.h) hands over each one with its file, line, byte column,
// length and one-line text, its notes and its fix-its, and this file keeps
// them as records (the core's texts last only for the call). A
// diagnostic without a place, or about a file the compile did not read as
// source (the header), also notes the item the compile was at, where the
// server shows it.
//
// Operations: diag_bridge_begin, diag_bridge_end.
#pragma once

#include <string>
#include <vector>

// A note of a diagnostic: more about the mistake, at a place of its own.
struct CompileNote {
  std::string file;  // the file it is in, as the compile opened it; empty without a place
  int line;          // from 1; 0 without a place
  int column;        // from 1, in bytes; 0 without a place
  int length;        // bytes of the item it points at; 0 without a place
  std::string text;  // one line
};

// A fix-it of a diagnostic: length bytes of the diagnostic's file from line
// and column on (none: an insertion there) become text, which mends the
// mistake whole.
struct CompileFixit {
  int line;          // from 1
  int column;        // from 1, in bytes
  int length;        // bytes replaced; 0 for an insertion
  std::string text;  // the bytes that take their place
};

// One diagnostic of a compile.
struct CompileDiag {
  bool warning;      // a warning; otherwise an error
  std::string file;  // the file it is in, as the compile opened it; empty without a place
  int line;          // from 1; 0 without a place
  int column;        // from 1, in bytes; 0 without a place
  int length;        // bytes of the item it is about; 0 without a place
  std::string text;  // the message, one line, without its place
  std::string at_file;  // the item the compile was at when it spoke: its file,
  int at_line;          // line, column and length (for a message without a
  int at_column;        // place or about another file, such as the header)
  int at_length;
  std::vector<CompileNote> notes;    // its notes, in order: the message that restates it last
  std::vector<CompileFixit> fixits;  // its fix-its, each a whole mend
};

// Where the compile is: the file, line, column and length of the item it
// was handling last (empty file when none).
using DiagWhereFn = void (*)(std::string* file, int* line, int* column, int* length);

// Most warnings kept of one compile: a hostile source can make the reader
// warn once for every line end of a string that never closes. Errors are
// always kept; the first one ends the compile.
constexpr size_t DIAG_WARNINGS_MAX = 1000;

// Collects the diagnostics of the compile that follows into out, asking
// where for the place of those that need it. Anything else the compile
// would print is dropped: standard output carries the protocol.
void diag_bridge_begin(std::vector<CompileDiag>* out, DiagWhereFn where);
// Stops collecting; diagnostics and messages are printed again.
void diag_bridge_end();
