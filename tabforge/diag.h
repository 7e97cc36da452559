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
// Notes and fix-its, for the new shapes and the sink only: the place that
// reports a diagnostic may first add notes (diag_note: more about the
// mistake, each one line with a place of its own, the diagnostic's place,
// or none) and fix-its (diag_fixit: bytes of the diagnostic's file replaced
// by a text that mends the mistake), which the diagnostic reported next
// takes. A message that only restates the one before it (the "invalid
// value" after "label not found") goes with that one (diag_followed_by):
// the classic shape prints it as a message of its own, as it always has,
// the others make it the last note. At most DIAG_NOTES_MAX notes with
// DIAG_NOTES_TEXT bytes of text between them, and DIAG_FIXITS_MAX fix-its of
// DIAG_FIXIT_TEXT - 1 bytes each, go with one diagnostic; a note or fix-it
// past them is dropped, a note's text past the room left cut. The classic
// shape keeps none of them, and spends nothing on them.
//
// The gnu shape prints each note as "FILE:LINE:COL: note: TEXT" after the
// diagnostic, with its own excerpt when its place is another than the
// diagnostic's; with -diagnostics-parseable-fixits each fix-it as
// fix-it:"FILE":{LINE:COL-LINE:END}:"TEXT" (END the column after the last
// byte replaced, COL itself for an insertion; quotes, backslashes and other
// bytes than printable ASCII escaped) right after the diagnostic's excerpt;
// with -diagnostics-color always, or auto on a terminal, it is coloured
// (diag_colors.h). The json shape adds "notes", an array of objects with the
// fields of a diagnostic and the severity "note", and "fixits", an array of
// {"file","line","column","end_line","end_column","text"}, each only when
// it is not empty.
//
// A sink receives the notes and fix-its in the Diagnostic record (notes,
// fixits), with places in bytes as the diagnostic's own, so that a language
// server can show the notes as related information and offer each fix-it
// as a quick fix: applied, it mends the mistake, and a compile of the text
// after it no longer reports the diagnostic. A sink that looks only at the
// fields before them gets what it always got, less the restating message,
// which is now a note of the diagnostic it follows.
//
// Operations: diag_set_sink, diag_sink_drop_warnings, diag_reset,
// diag_warning_count, diag_report_list, diag_error, diag_print_error,
// diag_at_line, diag_note, diag_note_list, diag_fixit, diag_notes_wanted,
// and the makers of a classic shape: diag_classic, diag_classic_at,
// diag_warning_word, diag_with_tail, diag_followed_by.
#pragma once

#include <cstdint>

#include "fmt.h"

enum DiagSeverity : unsigned char { DIAG_ERROR, DIAG_WARNING };

// Notes of one diagnostic at the most.
constexpr int DIAG_NOTES_MAX = 40;
// Bytes of text that the notes of one diagnostic share, names of files
// included.
constexpr int DIAG_NOTES_TEXT = 32768;
// Fix-its of one diagnostic at the most.
constexpr int DIAG_FIXITS_MAX = 4;
// Room of the text of one fix-it, its terminator included.
constexpr int DIAG_FIXIT_TEXT = 64;

// A note of a diagnostic: where and what.
struct DiagNote {
  const char* file;  // the path as opened; nullptr for a note without a place
  int line;          // 1-based; 0 without a place
  int column;        // 1-based, in bytes; 0 without a place
  int length;        // bytes of the item it points at (at least 1); 0 without a place
  const char* text;  // one line, no final line end
};

// A replacement that mends the mistake of a diagnostic: length bytes of its
// file from line and column on (none: an insertion before column) become
// text. It stays within one line.
struct DiagFixit {
  const char* file;  // the diagnostic's file, as in Diagnostic::file
  int line;          // 1-based
  int column;        // 1-based, in bytes: the first byte replaced
  int length;        // bytes replaced, 0 for an insertion
  const char* text;  // the bytes that take their place
};

// One diagnostic of a run.
struct Diagnostic {
  DiagSeverity severity;
  const char* file;  // the path as opened; nullptr when the message has no position
  int line;          // 1-based; 0 without a position
  int column;        // 1-based, in bytes; 0 without a position
  int length;        // bytes of the item the message is about (at least 1) with a position; 0 without
  const char* text;  // the message without its position prefix, one line, no final line end
  const DiagNote* notes;    // its notes, in order; the restating message last
  int note_count;           // how many; 0 without (then notes may be nullptr)
  const DiagFixit* fixits;  // its fix-its, each one a whole mend of the mistake
  int fixit_count;          // how many; 0 without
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
  DiagStream stream;              // standard output or standard error
  const char* at_file;            // "<at_file> line <at_line>: " comes first; nullptr for no prefix
  int at_line;                    // the line of that prefix
  bool warning_word;              // "WARNING: " follows the prefix
  const char* tail;               // a format printed after the text in the classic shape only, or nullptr
  const MsgArgList* tail_args;    // the arguments of tail
  const char* follow;             // a message that restates this one, or nullptr (diag_followed_by)
  const MsgArgList* follow_args;  // the arguments of follow
};

// A classic message on stream as it stands: no prefix, no "WARNING: ", no tail.
constexpr DiagClassic diag_classic(DiagStream stream) {
  return DiagClassic{stream, nullptr, 0, false, nullptr, nullptr, nullptr, nullptr};
}
// A classic message on stream behind the prefix "<file> line <line>: ".
constexpr DiagClassic diag_classic_at(DiagStream stream, const char* file, int line) {
  return DiagClassic{stream, file, line, false, nullptr, nullptr, nullptr, nullptr};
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

// classic followed by a message that only restates it, format with args: the
// classic shape prints it after the diagnostic, with the same prefix and
// word and without the tail, as a message of its own; the other shapes and
// the sink make it the diagnostic's last note, at its place.
constexpr DiagClassic diag_followed_by(DiagClassic classic, const char* format, const MsgArgList* args) {
  classic.follow = format;
  classic.follow_args = args;
  return classic;
}

// Reports one diagnostic, and counts it when it is a warning: format with
// args is its text as the classic shape prints it behind the prefix. It
// takes the notes and fix-its added since the diagnostic before it.
void diag_report_list(DiagSeverity severity, const DiagClassic& classic, const DiagPlace& place,
                      const char* format, const MsgArgList& args);

// True when a note or fix-it added now would be kept for a diagnostic of
// severity: not in the classic shape (without a sink), nor for a warning
// that the sink drops. A caller that spends work on a note asks first.
bool diag_notes_wanted(DiagSeverity severity);
// Adds a note to the diagnostic reported next: format with args as its
// text, made one line as a diagnostic's is; place is its own place, or
// nullptr for the diagnostic's (none when that has none). Call it just
// before the report, with nothing reported between.
void diag_note_list(const DiagPlace* place, const char* format, const MsgArgList& args);
// Adds a fix-it to the diagnostic reported next: range.length bytes of the
// diagnostic's file from range.line and range.column on become text (cut to
// DIAG_FIXIT_TEXT - 1 bytes); a length of 0 inserts text there.
void diag_fixit(const DiagPlace& range, const char* text);

// diag_note_list with the arguments given one by one.
template <class... A>
void diag_note(const DiagPlace* place, const char* format, const A&... args) {
  diag_note_list(place, format, msg_args(args...).list());
}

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
