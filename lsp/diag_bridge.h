// The one place where the server takes the compile's diagnostics: it turns
// what a compile reports into records with a file, a line, a column and a
// length. Today it reads the messages themselves, with their "%s line %d: "
// prefix, and takes the column and length from the item the compile was at
// when it spoke; when the compile hands over positioned diagnostics of its
// own, only this file changes.
//
// Operations: diag_bridge_begin, diag_bridge_end.
#pragma once

#include <string>
#include <vector>

// One diagnostic of a compile.
struct CompileDiag {
  bool warning;      // a warning; otherwise an error
  std::string file;  // the file it is in, as the compile names it; empty without a place
  int line;          // from 1; 0 without a place
  int column;        // from 1, in bytes; 0 when only the line is known
  int length;        // bytes of the item it is about; 0 when not known
  std::string text;  // the message, one line, without its place
  std::string at_file;  // the item the compile was at when it spoke: its file,
  int at_line;          // line, column and length (for a message about
  int at_column;        // another file, such as the header)
  int at_length;
};

// Where the compile is: the file, line, column and length of the item it
// was handling last (empty file when none).
using DiagWhereFn = void (*)(std::string* file, int* line, int* column, int* length);

// Collects the diagnostics of the compile that follows into out, asking
// where for the place of each.
void diag_bridge_begin(std::vector<CompileDiag>* out, DiagWhereFn where);
// Stops collecting; the compile's messages go where they went before.
void diag_bridge_end();
