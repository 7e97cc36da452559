// Diagnostics: every error and warning of a run goes through here, once,
// with its severity, the place it is about and its text. Here it takes the
// shape that -diagnostics chose: the classic messages, unchanged to the byte
// (each on the stream and with the prefix it always had); the shape of C
// compilers (FILE:LINE:COL: error: TEXT, the source line and a caret line
// under the item); or one JSON object per line. The last two go to standard
// error. A sink set in process receives every diagnostic instead, and then
// nothing of it is printed.
//
// TEXT, for the new shapes and the sink, is the message without its position
// prefix and its "WARNING: " word, its line ends folded into single spaces
// and its last one dropped: one line. LINE and COL are 1-based, COL counted
// in bytes from the start of the line, where the item the message is about
// begins. The texts of a Diagnostic handed to a sink last for the call.
//
// Operations: diag_set_sink, diag_sink_drop_warnings, diag_reset,
// diag_warning_count, diag_report_list, diag_error, diag_print_error, diag_at_line, and the
// makers of a classic shape: diag_classic, diag_classic_at,
// diag_warning_word, diag_with_tail.
#pragma once

#include <cstdint>

#include "fmt.h"

enum DiagSeverity : unsigned char { DIAG_ERROR, DIAG_WARNING };

// One diagnostic of a run.
struct Diagnostic {
  DiagSeverity severity;
  const char* file;  // the path as opened; nullptr when the message has no position
  int line;          // 1-based; 0 without a position
  int column;        // 1-based, in bytes; 0 without a position
  int length;        // bytes of the item the message is about (at least 1) with a position; 0 without
  const char* text;  // the message without its position prefix, one line, no final line end
};

// Receives every diagnostic in place of the printed shapes; nullptr restores printing.
using DiagSinkFn = void (*)(const Diagnostic& d);
void diag_set_sink(DiagSinkFn sink);
// The sink set last takes no more warnings: each is dropped before its text
// is made or its file looked up, so that a sink that has enough of them
// costs a source that warns millions of times next to nothing. Errors still
// reach it; diag_set_sink takes warnings again.
void diag_sink_drop_warnings();
// Forgets what an earlier compile looked up, since the files on disk may
// have changed, and the warnings it counted (compile_reset calls it).
void diag_reset();
// The warnings reported since diag_reset, those a sink dropped too (at most
// 32767): what -strict fails a compile for.
int diag_warning_count();

// Where in a file a diagnostic points.
struct DiagPlace {
  const char* file;     // the path as opened; nullptr for a message without a position
  int line;             // 1-based line of the item
  int column;           // 1-based byte column of the item's first byte
  int length;           // bytes of the item, at least 1
  int32_t line_offset;  // file offset of the line's first byte; -1 when only the line number is known
};

// The stream that the classic shape prints a message on.
enum DiagStream : unsigned char { DIAG_STDOUT, DIAG_STDERR };

// How the classic shape prints a message: its stream and its prefix. Made
// by the helpers below.
struct DiagClassic {
  DiagStream stream;            // standard output or standard error
  const char* at_file;          // "<at_file> line <at_line>: " comes first; nullptr for no prefix
  int at_line;                  // the line of that prefix
  bool warning_word;            // "WARNING: " follows the prefix
  const char* tail;             // a format printed after the text in the classic shape only, or nullptr
  const MsgArgList* tail_args;  // the arguments of tail
};

// A classic message on stream as it stands: no prefix, no "WARNING: ", no tail.
constexpr DiagClassic diag_classic(DiagStream stream) {
  return DiagClassic{stream, nullptr, 0, false, nullptr, nullptr};
}
// A classic message on stream behind the prefix "<file> line <line>: ".
constexpr DiagClassic diag_classic_at(DiagStream stream, const char* file, int line) {
  return DiagClassic{stream, file, line, false, nullptr, nullptr};
}
// classic with "WARNING: " after its prefix, or first when it has none.
constexpr DiagClassic diag_warning_word(DiagClassic classic) {
  classic.warning_word = true;
  return classic;
}
// classic with tail, formatted with tail_args, printed after the text.
constexpr DiagClassic diag_with_tail(DiagClassic classic, const char* tail, const MsgArgList* tail_args) {
  classic.tail = tail;
  classic.tail_args = tail_args;
  return classic;
}

// Reports one diagnostic, and counts it when it is a warning: format with
// args is its text as the classic shape prints it behind the prefix.
void diag_report_list(DiagSeverity severity, const DiagClassic& classic, const DiagPlace& place,
                      const char* format, const MsgArgList& args);

// The place of a message that has none.
constexpr DiagPlace DIAG_NOWHERE = {nullptr, 0, 0, 0, -1};

// Reports an error without a position (command line, files, writes); the
// classic shape prints it on standard error as it stands.
template <class... A>
void diag_error(const char* format, const A&... args) {
  diag_report_list(DIAG_ERROR, diag_classic(DIAG_STDERR), DIAG_NOWHERE, format, msg_args(args...).list());
}

// Reports an error without a position that the classic shape prints on
// standard output (the unknown option, before the usage text).
template <class... A>
void diag_print_error(const char* format, const A&... args) {
  diag_report_list(DIAG_ERROR, diag_classic(DIAG_STDOUT), DIAG_NOWHERE, format, msg_args(args...).list());
}

// Reports a diagnostic about a whole line of a file other than the source
// (the header file): classic "<file> line <line>: " on standard error, the
// new shapes at column 1 of that line.
template <class... A>
void diag_at_line(DiagSeverity severity, const char* file, int line, const char* format, const A&... args) {
  diag_report_list(severity, diag_classic_at(DIAG_STDERR, file, line), DiagPlace{file, line, 1, 1, -1}, format,
                   msg_args(args...).list());
}
