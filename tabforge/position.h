// The source position: the name of the file being read and its current
// line, kept up to date by the reader, the place of the item read last
// (where it begins and how many bytes it has), and the one report of a
// message at the source ("%s line %d: " and the message in the classic
// shape, the item's place in the others; diag.h).
//
// An error at the item right after a quoted string that ran on over a line
// end gets a note at the string's opening quote (the new shapes and the
// sink): the string most likely lacks its closing quote, and the error is
// where it ended instead.
//
// Operations: src_file_name, src_line, src_error, src_error_followed,
// src_print, src_warning, src_error_bare, src_write_error,
// src_report_list, src_set_place, src_next_line, src_prev_line,
// src_item_begin, src_item_begin_at_feed, src_item_end, src_item_whole,
// src_item_place, src_place, src_item_file, src_item_in_file_read,
// src_item_ran_on, src_reset.
#pragma once

#include <cstdint>

#include "diag.h"
#include "fmt.h"

// The name of the file being read (empty for standard input), whole.
const char* src_file_name();
// The current line of the file being read.
int src_line();

// How a report at the source shows its place.
enum SrcForm : unsigned char {
  SRC_AT,        // classic "<file> line <line>: " prefix; the new shapes at the item
  SRC_BARE,      // no classic prefix; the new shapes at the item
  SRC_UNPLACED,  // classic prefix; no position in the new shapes (a write error)
};

// Reports a diagnostic at the source: in the classic shape the prefix the
// form asks for ("WARNING: " after it for a warning) and format with args on
// stream, in one message; then follow with follow_args, when given, a
// message that restates it (diag_followed_by).
void src_report_list(DiagSeverity severity, SrcForm form, DiagStream stream, const char* format,
                     const MsgArgList& args, const char* follow = nullptr, const MsgArgList* follow_args = nullptr);

// Reports an error at the source position on standard error.
template <class... A>
void src_error(const char* format, const A&... args) {
  src_report_list(DIAG_ERROR, SRC_AT, DIAG_STDERR, format, msg_args(args...).list());
}

// Reports an error at the source position on standard error, followed by
// follow (a format with the same arguments), which restates it: the classic
// shape prints both, the others make follow a note of the error.
template <class... A>
void src_error_followed(const char* follow, const char* format, const A&... args) {
  const auto list = msg_args(args...);
  const MsgArgList follow_args = list.list();
  src_report_list(DIAG_ERROR, SRC_AT, DIAG_STDERR, format, list.list(), follow, &follow_args);
}

// Reports an error at the source position on standard output (the one
// message that goes there).
template <class... A>
void src_print(const char* format, const A&... args) {
  src_report_list(DIAG_ERROR, SRC_AT, DIAG_STDOUT, format, msg_args(args...).list());
}

// Reports a warning at the source position on standard error.
template <class... A>
void src_warning(const char* format, const A&... args) {
  src_report_list(DIAG_WARNING, SRC_AT, DIAG_STDERR, format, msg_args(args...).list());
}

// Reports an error of the source whose classic shape has no position
// prefix (an include file that cannot be opened); the new shapes name the
// item.
template <class... A>
void src_error_bare(const char* format, const A&... args) {
  src_report_list(DIAG_ERROR, SRC_BARE, DIAG_STDERR, format, msg_args(args...).list());
}

// Reports a write error during the compile: at the source position in the
// classic shape, without a position in the new ones.
template <class... A>
void src_write_error(const char* format, const A&... args) {
  src_report_list(DIAG_ERROR, SRC_UNPLACED, DIAG_STDERR, format, msg_args(args...).list());
}

// The reader: reading goes on in file name (kept for the messages) at line.
void src_set_place(const char* name, int line);
// The reader: a line feed was read.
void src_next_line();
// The reader: a line feed was given back.
void src_prev_line();
// The reader: an item begins at file offset offset of the file being read,
// on the current line, whose first byte is at line_offset.
void src_item_begin(int32_t offset, int32_t line_offset);
// The reader: an item begins with the line feed just read, at file offset
// offset: on the line that the line feed ends, whose first byte is at
// line_offset (a token of white space after ignored characters).
void src_item_begin_at_feed(int32_t offset, int32_t line_offset);
// The reader: the item read last ends before file offset end (in the file it
// began in; an item that ran on into another file keeps one byte).
void src_item_end(int32_t end);
// The reader: an item read whole in the file being read, from file offset
// offset to before end, as src_item_begin and src_item_end give it.
void src_item_whole(int32_t offset, int32_t line_offset, int32_t end);
// Where the item read last begins and how long it is; column 1 of the
// current line of the file being read before any.
const DiagPlace& src_item_place();
// The place of length bytes from file offset offset on the current line of
// the file being read, whose first byte is at line_offset (a character
// inside the item read last); its file is the one being read, named as the
// position names it.
DiagPlace src_place(int32_t offset, int32_t line_offset, int length);
// Which file the item read last begins in: a number that changes whenever
// the reader goes on in another file (an include file, or back), so that
// two items lie in the same file when they give the same number.
unsigned src_item_file();
// True while the item read last began in the file being read.
bool src_item_in_file_read();
// The reader: the item read last is a quoted string that ran on over a line
// end; an error at the item after it gets the note at its quote.
void src_item_ran_on();
// Forgets the place of an earlier compile: no name, line 1, no item read.
void src_reset();
