// The source position: the name of the file being read and its current
// line, kept up to date by the reader, and the one report of a message at
// that place ("%s line %d: " and the message).
//
// Operations: src_file_name, src_line, src_error, src_print, src_set_place,
// src_next_line, src_prev_line.
#pragma once

#include "fmt.h"

// The name of the file being read (empty for standard input), whole.
const char* src_file_name();
// The current line of the file being read.
int src_line();

// Formats "<file> line <line>: " and then format with args, in one message
// to handle (1 standard output, 2 standard error).
void src_report_list(int handle, const char* format, const MsgArgList& args);

// Reports an error at the source position on standard error.
template <class... A>
void src_error(const char* format, const A&... args) {
  const MsgArg list[sizeof...(A) + 1] = {MsgArg(args)..., MsgArg(0)};
  src_report_list(2, format, MsgArgList{list, static_cast<int>(sizeof...(A))});
}

// Reports at the source position on standard output (the one message that
// goes there).
template <class... A>
void src_print(const char* format, const A&... args) {
  const MsgArg list[sizeof...(A) + 1] = {MsgArg(args)..., MsgArg(0)};
  src_report_list(1, format, MsgArgList{list, static_cast<int>(sizeof...(A))});
}

// The reader: reading goes on in file name (kept for the messages) at line.
void src_set_place(const char* name, int line);
// The reader: a line feed was read.
void src_next_line();
// The reader: a line feed was given back.
void src_prev_line();
