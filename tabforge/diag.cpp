// Diagnostics in their three printed shapes, or handed to a sink: the one
// place where an error or a warning leaves the compiler.
#include "diag.h"

#include <cstring>

#include "diag_colors.h"
#include "file.h"
#include "settings.h"
#include "text.h"

namespace {

constexpr int TEXT_SIZE = 8192;      // the text of one diagnostic; a longer one is cut
constexpr int OUT_SIZE = 256;        // bytes gathered before they go to the formatter
constexpr int READ_SIZE = 512;       // bytes of a file read at a time for the excerpt
constexpr int TAB_STOP = 8;          // columns of a tab in the excerpt, as C compilers show it
constexpr int MARGIN_MIN = 4;        // narrowest line-number margin of the excerpt
constexpr int COLUMN_CAP = 1 << 28;  // display columns counted; a longer line stays there
constexpr char PROGRAM_NAME[] = "tabforge";
constexpr char STDIN_NAME[] = "<stdin>";
constexpr int WARNINGS_MAX = 0x7FFF;  // warnings counted; more stay at this

// A file read byte by byte for the excerpt.
struct ExcerptReader {
  int handle;                         // the file, or -1
  unsigned char buffer[READ_SIZE];    // the bytes of the last read
  int fill;                           // bytes in buffer
  int place;                          // index of the next one
};

// A note added for the diagnostic reported next.
struct PendingNote {
  bool own_place;  // at the diagnostic's place, whatever place holds
  DiagPlace place; // its own place otherwise; file nullptr for none, else the name in the pool
  int text_at;     // where its text begins in the pool
};

// A fix-it added for the diagnostic reported next.
struct PendingFixit {
  int line, column, length;    // the bytes replaced
  char text[DIAG_FIXIT_TEXT];  // what replaces them
};

// The notes and fix-its of the diagnostic being reported, added before it
// and handed on with it.
struct Additions {
  PendingNote notes[DIAG_NOTES_MAX];
  int note_count;
  char pool[DIAG_NOTES_TEXT];  // the notes' texts and the names of their files
  int pool_fill;               // bytes of pool in use
  PendingFixit fixits[DIAG_FIXITS_MAX];
  int fixit_count;
  char follow[TEXT_SIZE];                   // the text of the restating message
  DiagNote note_records[DIAG_NOTES_MAX + 1];  // the notes as a sink takes them; the restating one last
  DiagFixit fixit_records[DIAG_FIXITS_MAX];   // the fix-its as a sink takes them
};

struct DiagState {
  DiagSinkFn sink;                 // receives the diagnostics instead of printing; nullptr to print
  bool sink_drops_warnings;        // the sink takes errors only
  int warnings;                    // warnings reported since diag_reset, up to WARNINGS_MAX
  char name[NAME_MAX_LENGTH + 1];  // the file of the diagnostic being reported, as it opens
  char asked[NAME_MAX_LENGTH + 1]; // the name that name was looked up for, or "" for none
  char text[TEXT_SIZE];            // the text of the diagnostic being reported
  char out[OUT_SIZE + 1];          // printed bytes waiting for the formatter, and a terminator
  int out_fill;                    // bytes waiting in out
  bool colored;                    // the gnu shape being printed is coloured
  ExcerptReader file;              // the source line being shown
  Additions more;                  // the notes and fix-its of the diagnostic being reported
};

// Zero-initialised, so that it takes no room in the program file; the
// excerpt's handle is set by each excerpt_open.
DiagState diags = {};

// --- Printing through the formatter -------------------------------------

// Hands the waiting bytes to standard error; with newline, a line feed
// after them (the new shapes end their lines with a bare line feed).
void out_flush(bool newline) {
  diags.out[diags.out_fill] = '\0';
  if (newline)
    msg_error("%s%c", diags.out, '\n');
  else if (diags.out_fill > 0)
    msg_error("%s", diags.out);
  diags.out_fill = 0;
}

// One byte for standard error; never a zero byte or a line feed.
void out_char(char c) {
  if (diags.out_fill == OUT_SIZE) out_flush(false);
  diags.out[diags.out_fill++] = c;
}

void out_text(const char* text) {
  for (; *text != '\0'; text++) out_char(*text);
}

void out_repeat(char c, int count) {
  for (int i = 0; i < count; i++) out_char(c);
}

// A non-negative number in decimal, right-aligned in width columns.
void out_number(int value, int width) {
  char digits[16];
  int n = num_to_decimal(digits, static_cast<uint32_t>(value < 0 ? 0 : value));
  out_repeat(' ', width - n);
  out_text(digits);
}

// The escape sequence that begins part, when the shape is coloured and the
// part has a colour; true when it was printed, for color_end.
bool color_begin(ColorPart part) {
  const char* sgr = colors_sgr(part);
  if (!diags.colored || sgr[0] == '\0') return false;
  out_text("\x1b[");
  out_text(sgr);
  out_char('m');
  return true;
}

// The escape sequence that ends a part that color_begin began.
void color_end(bool begun) {
  if (begun) out_text("\x1b[m");
}

// --- The text ------------------------------------------------------------

// Formats a text into dest of size bytes and makes it one line: its last
// line ends dropped, every other line end (carriage return and line feed,
// or either alone) one space. Its length.
int fold_text(char* dest, size_t size, const char* format, const MsgArgList& args) {
  msg_format_list(dest, size, format, args);
  int end = 0;
  while (dest[end] != '\0') end++;
  while (end > 0 && (dest[end - 1] == '\n' || dest[end - 1] == '\r')) end--;
  int w = 0;
  for (int r = 0; r < end; r++) {
    char c = dest[r];
    if (c == '\r' && r + 1 < end && dest[r + 1] == '\n') continue;  // the line feed makes the space
    dest[w++] = (c == '\r' || c == '\n') ? ' ' : c;
  }
  dest[w] = '\0';
  return w;
}

// The file name the new shapes show: the path the file opens by, which is
// the one on disk when the name was found by the target system's spelling
// rules; standard input has a name of its own. Kept in diags.name.
const char* shown_name(const char* file) {
  if (file[0] == '\0') return STDIN_NAME;
  // Many diagnostics name one file: it is looked up once a compile.
  if (diags.asked[0] != '\0' && std::strcmp(diags.asked, file) == 0) return diags.name;
  text_copy_cut(diags.asked, sizeof diags.asked, file);
  const int handle = file_open(file, FILE_READ_ONLY);
  text_copy_cut(diags.name, sizeof diags.name, handle >= 0 ? file_opened_name() : file);
  if (handle >= 0) file_close(handle);
  return diags.name;
}

// --- The classic shape ---------------------------------------------------

void print_classic(const DiagClassic& c, const char* format, const MsgArgList& args) {
  const MsgArgList none = {nullptr, 0};
  const char* word = c.warning_word ? "WARNING: " : "";
  const char* tail = c.tail != nullptr ? c.tail : "";
  const MsgArgList* tail_args = c.tail_args != nullptr ? c.tail_args : &none;
  // One formatter call, so that the message reaches its stream in one piece.
  if (c.at_file != nullptr) {
    if (c.stream == DIAG_STDOUT)
      msg_print("%s line %d: %s%r%r", c.at_file, c.at_line, word, format, &args, tail, tail_args);
    else
      msg_error("%s line %d: %s%r%r", c.at_file, c.at_line, word, format, &args, tail, tail_args);
  } else if (c.stream == DIAG_STDOUT) {
    msg_print("%s%r%r", word, format, &args, tail, tail_args);
  } else {
    msg_error("%s%r%r", word, format, &args, tail, tail_args);
  }
  // The message that restates it, as a message of its own.
  if (c.follow != nullptr) print_classic(diag_followed_by(diag_with_tail(c, nullptr, nullptr), nullptr, nullptr),
                                         c.follow, *c.follow_args);
}

// --- The excerpt of the gnu shape ----------------------------------------

// The next byte of the excerpt's file, or -1 at its end.
int excerpt_byte() {
  ExcerptReader& f = diags.file;
  if (f.place >= f.fill) {
    f.fill = file_read(f.handle, f.buffer, READ_SIZE);
    f.place = 0;
    if (f.fill <= 0) {
      f.fill = 0;
      return -1;
    }
  }
  return f.buffer[f.place++];
}

// Opens the place's file at the first byte of its line; false when there is
// no such file or line to show.
bool excerpt_open(const DiagPlace& p) {
  diags.file.handle = -1;
  if (p.file == nullptr || p.file == STDIN_NAME || p.line < 1) return false;
  diags.file.handle = file_open(p.file, FILE_READ_ONLY);
  diags.file.fill = 0;
  diags.file.place = 0;
  if (diags.file.handle < 0) return false;
  if (p.line_offset >= 0) return file_seek(diags.file.handle, p.line_offset, FILE_SEEK_START) == p.line_offset;
  for (int line = 1; line < p.line;) {
    int c = excerpt_byte();
    if (c < 0) return false;
    if (c == '\n') line++;
  }
  return true;
}

void excerpt_close() {
  if (diags.file.handle >= 0) file_close(diags.file.handle);
  diags.file.handle = -1;
}

// The columns a byte of the excerpt takes at display column column; follow
// counts the bytes still to come of a UTF-8 sequence, which take none, so
// that the caret stands under the item on a terminal that reads UTF-8.
int shown_width(int c, int column, int* follow) {
  if (*follow > 0 && c >= 0x80 && c <= 0xBF) {
    --*follow;
    return 0;
  }
  *follow = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xC2 && c <= 0xDF ? 1 : 0;
  return c == '\t' ? TAB_STOP - column % TAB_STOP : 1;
}

// The source line of the place, tabs at every eighth column, carriage
// returns at its end left out and other control characters as spaces, then the caret line under the item: "^"
// under its first byte and "~" under the rest of it on that line.
void print_excerpt(const DiagPlace& p) {
  if (!excerpt_open(p)) {
    excerpt_close();
    return;
  }
  int c = excerpt_byte();
  if (c < 0) {
    // The line lies just past the end of the file: nothing to show.
    excerpt_close();
    return;
  }
  char digits[16];
  int width = num_to_decimal(digits, static_cast<uint32_t>(p.line));
  if (width < MARGIN_MIN) width = MARGIN_MIN;
  out_char(' ');
  out_number(p.line, width);
  out_text(" | ");
  const int first = p.column - 1;
  const int last = first + (p.length > 0 ? p.length : 1) - 1;
  int column = 0;  // display column of the byte
  int caret_from = -1;
  int caret_to = -1;
  int follow = 0;
  int returns = 0;  // carriage returns not shown yet: none at the end of the line
  for (int at = 0; c >= 0 && c != '\n'; at++, c = excerpt_byte()) {
    if (at == first) caret_from = column;
    const int shown = shown_width(c, column, &follow);
    if (c == '\r') {
      returns++;
    } else {
      out_repeat(' ', returns);
      returns = 0;
      if (c == '\t')
        out_repeat(' ', shown);
      else
        out_char((c < 32 || c == 127) ? ' ' : static_cast<char>(c));
    }
    if (column < COLUMN_CAP) column += shown;
    if (at == last) caret_to = column;
  }
  excerpt_close();
  out_flush(true);
  // An item past the end of the line gets the caret there; one that runs on
  // over the line end is underlined to it.
  if (caret_from < 0) caret_from = column;
  if (caret_to < 0) caret_to = column;
  if (caret_to <= caret_from) caret_to = caret_from + 1;
  out_char(' ');
  out_repeat(' ', width);
  out_text(" | ");
  out_repeat(' ', caret_from);
  const bool begun = color_begin(COLOR_CARET);
  out_char('^');
  out_repeat('~', caret_to - caret_from - 1);
  color_end(begun);
  out_flush(true);
}

// --- The notes and fix-its added for the next diagnostic ------------------

// Copies text into the notes' pool, cut to the room left when cut is true
// and else whole or not at all; where it begins, or -1 when it did not go in.
int pool_put(const char* text, bool cut) {
  Additions& m = diags.more;
  const int room = DIAG_NOTES_TEXT - m.pool_fill;
  const int length = static_cast<int>(std::strlen(text));
  if (room <= 0 || (!cut && length >= room)) return -1;
  const int at = m.pool_fill;
  text_copy_cut(m.pool + at, static_cast<size_t>(room), text);
  m.pool_fill += static_cast<int>(std::strlen(m.pool + at)) + 1;
  return at;
}

// Forgets the notes and fix-its added so far.
void additions_clear() {
  diags.more.note_count = 0;
  diags.more.pool_fill = 0;
  diags.more.fixit_count = 0;
}

// The name a note's file is shown by: the diagnostic's own when it is the
// same file (given is the name the note was added with), else the path it
// opens by, kept in the pool.
const char* note_file(const char* given, const DiagPlace& diag_given, const char* diag_shown) {
  if (diag_given.file != nullptr && std::strcmp(given, diag_given.file) == 0) return diag_shown;
  if (given[0] == '\0') return STDIN_NAME;
  const int handle = file_open(given, FILE_READ_ONLY);
  int at = handle >= 0 ? pool_put(file_opened_name(), false) : -1;
  if (handle >= 0) file_close(handle);
  return at >= 0 ? diags.more.pool + at : given;
}

// Makes the records of the notes and fix-its of the diagnostic at place
// (its file as given) shown as shown; the restating message, when there is
// one, the last note. The number of notes.
int make_records(const DiagClassic& classic, const DiagPlace& place, const DiagPlace& shown) {
  Additions& m = diags.more;
  int n = 0;
  for (int i = 0; i < m.note_count; i++) {
    const PendingNote& pending = m.notes[i];
    DiagNote& r = m.note_records[n++];
    const DiagPlace& at = pending.own_place ? shown : pending.place;
    r.file = at.file == nullptr ? nullptr : pending.own_place ? shown.file : note_file(at.file, place, shown.file);
    r.line = r.file != nullptr ? at.line : 0;
    r.column = r.file != nullptr ? at.column : 0;
    r.length = r.file != nullptr ? (at.length > 0 ? at.length : 1) : 0;
    r.text = m.pool + pending.text_at;
  }
  if (classic.follow != nullptr) {
    fold_text(m.follow, sizeof m.follow, classic.follow, *classic.follow_args);
    DiagNote& r = m.note_records[n++];
    const bool at = shown.file != nullptr;
    r = DiagNote{shown.file, at ? shown.line : 0, at ? shown.column : 0, at ? (shown.length > 0 ? shown.length : 1) : 0,
                 m.follow};
  }
  for (int i = 0; i < m.fixit_count; i++) {
    const PendingFixit& f = m.fixits[i];
    m.fixit_records[i] = DiagFixit{shown.file, f.line, f.column, f.length, f.text};
  }
  return n;
}

// --- The new shapes ------------------------------------------------------

const char* severity_word(DiagSeverity s) { return s == DIAG_WARNING ? "warning" : "error"; }

// "FILE:LINE:COL: WORD: TEXT" and a line end, or "tabforge: WORD: TEXT" for
// an item without a place.
void print_gnu_line(const char* file, int line, int column, ColorPart part, const char* word, const char* text) {
  bool begun = color_begin(COLOR_LOCUS);
  if (file == nullptr) {
    out_text(PROGRAM_NAME);
  } else {
    out_text(file);
    out_char(':');
    out_number(line, 0);
    out_char(':');
    out_number(column, 0);
  }
  out_char(':');
  color_end(begun);
  out_char(' ');
  begun = color_begin(part);
  out_text(word);
  out_char(':');
  color_end(begun);
  out_char(' ');
  out_text(text);
  out_flush(true);
}

// A text of a fix-it line in its quotes: quotes and backslashes behind a
// backslash, every byte but printable ASCII as a backslash and three octal
// digits.
void out_fixit_string(const char* text) {
  out_char('"');
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; p++) {
    if (*p == '"' || *p == '\\') {
      out_char('\\');
      out_char(static_cast<char>(*p));
    } else if (*p < 0x20 || *p >= 0x7F) {
      out_char('\\');
      out_char(static_cast<char>('0' + (*p >> 6)));
      out_char(static_cast<char>('0' + ((*p >> 3) & 7)));
      out_char(static_cast<char>('0' + (*p & 7)));
    } else {
      out_char(static_cast<char>(*p));
    }
  }
  out_char('"');
}

void print_gnu(const Diagnostic& d, const DiagPlace& p) {
  const DiagColor choice = settings().diagnostics_color;
  diags.colored = (choice == DIAG_COLOR_ALWAYS || (choice == DIAG_COLOR_AUTO && colors_terminal_wants())) &&
                  colors_load();
  print_gnu_line(d.file, d.line, d.column, d.severity == DIAG_WARNING ? COLOR_WARNING : COLOR_ERROR,
                 severity_word(d.severity), d.text);
  if (d.file != nullptr) print_excerpt(p);
  if (settings().parseable_fixits) {
    for (int i = 0; i < d.fixit_count; i++) {
      const DiagFixit& f = d.fixits[i];
      out_text("fix-it:");
      out_fixit_string(f.file);
      out_text(":{");
      out_number(f.line, 0);
      out_char(':');
      out_number(f.column, 0);
      out_char('-');
      out_number(f.line, 0);
      out_char(':');
      out_number(f.column + f.length, 0);
      out_text("}:");
      out_fixit_string(f.text);
      out_flush(true);
    }
  }
  for (int i = 0; i < d.note_count; i++) {
    const DiagNote& n = d.notes[i];
    print_gnu_line(n.file, n.line, n.column, COLOR_NOTE, "note", n.text);
    // A note at the diagnostic's own place has its line shown just above.
    const bool elsewhere = n.file != nullptr && (d.file == nullptr || n.line != d.line || n.column != d.column ||
                                                  std::strcmp(n.file, d.file) != 0);
    if (elsewhere) {
      const DiagPlace& pending = diags.more.notes[i].place;
      print_excerpt(DiagPlace{n.file, n.line, n.column, n.length, pending.line_offset});
    }
  }
  diags.colored = false;
}

// A JSON string of the bytes of text: valid UTF-8 sequences as they are,
// every other byte from 128 up as the code point of its value, quotes,
// backslashes and control characters escaped.
void out_json_string(const char* text) {
  static constexpr char HEX[] = "0123456789abcdef";
  out_char('"');
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    unsigned c = *p;
    int n = c >= 0x80 ? text_utf8_length(reinterpret_cast<const char*>(p)) : 0;
    if (n > 0) {
      for (int i = 0; i < n; i++) out_char(static_cast<char>(p[i]));
      p += n;
      continue;
    }
    p++;
    switch (c) {
      case '"': out_text("\\\""); break;
      case '\\': out_text("\\\\"); break;
      case '\n': out_text("\\n"); break;
      case '\r': out_text("\\r"); break;
      case '\t': out_text("\\t"); break;
      case '\b': out_text("\\b"); break;
      case '\f': out_text("\\f"); break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          out_text("\\u00");
          out_char(HEX[c >> 4]);
          out_char(HEX[c & 15]);
        } else {
          out_char(static_cast<char>(c));
        }
        break;
    }
  }
  out_char('"');
}

// The fields of a diagnostic or a note: "file", "line", "column",
// "severity" and "message".
void out_json_fields(const char* file, int line, int column, const char* word, const char* text) {
  out_text("\"file\":");
  if (file == nullptr) {
    out_text("null,\"line\":null,\"column\":null");
  } else {
    out_json_string(file);
    out_text(",\"line\":");
    out_number(line, 0);
    out_text(",\"column\":");
    out_number(column, 0);
  }
  out_text(",\"severity\":\"");
  out_text(word);
  out_text("\",\"message\":");
  out_json_string(text);
}

void print_json(const Diagnostic& d) {
  out_char('{');
  out_json_fields(d.file, d.line, d.column, severity_word(d.severity), d.text);
  if (d.note_count > 0) {
    out_text(",\"notes\":[");
    for (int i = 0; i < d.note_count; i++) {
      const DiagNote& n = d.notes[i];
      out_text(i == 0 ? "{" : ",{");
      out_json_fields(n.file, n.line, n.column, "note", n.text);
      out_char('}');
    }
    out_char(']');
  }
  if (d.fixit_count > 0) {
    out_text(",\"fixits\":[");
    for (int i = 0; i < d.fixit_count; i++) {
      const DiagFixit& f = d.fixits[i];
      out_text(i == 0 ? "{\"file\":" : ",{\"file\":");
      out_json_string(f.file);
      out_text(",\"line\":");
      out_number(f.line, 0);
      out_text(",\"column\":");
      out_number(f.column, 0);
      out_text(",\"end_line\":");
      out_number(f.line, 0);
      out_text(",\"end_column\":");
      out_number(f.column + f.length, 0);
      out_text(",\"text\":");
      out_json_string(f.text);
      out_char('}');
    }
    out_char(']');
  }
  out_char('}');
  out_flush(true);
}

// True when notes are worth keeping at all: a new shape or a sink.
bool additions_kept() { return diags.sink != nullptr || settings().diagnostics != DIAG_SHAPE_CLASSIC; }

}  // namespace

void diag_set_sink(DiagSinkFn sink) {
  diags.sink = sink;
  diags.sink_drops_warnings = false;
}

void diag_sink_drop_warnings() { diags.sink_drops_warnings = true; }

void diag_reset() {
  diags.asked[0] = '\0';
  diags.warnings = 0;
  additions_clear();
}

int diag_warning_count() { return diags.warnings; }

bool diag_notes_wanted(DiagSeverity severity) {
  return additions_kept() && !(severity == DIAG_WARNING && diags.sink != nullptr && diags.sink_drops_warnings);
}

void diag_note_list(const DiagPlace* place, const char* format, const MsgArgList& args) {
  Additions& m = diags.more;
  if (!additions_kept() || m.note_count == DIAG_NOTES_MAX) return;
  PendingNote& n = m.notes[m.note_count];
  n.own_place = place == nullptr;
  n.place = place != nullptr ? *place : DIAG_NOWHERE;
  if (n.place.file != nullptr) {
    const int at = pool_put(n.place.file, false);
    if (at < 0) return;
    n.place.file = m.pool + at;
  }
  // The text is folded where it is to stay, in the room left.
  const int room = DIAG_NOTES_TEXT - m.pool_fill;
  if (room <= 0) return;
  n.text_at = m.pool_fill;
  m.pool_fill += fold_text(m.pool + n.text_at, static_cast<size_t>(room), format, args) + 1;
  m.note_count++;
}

void diag_fixit(const DiagPlace& range, const char* text) {
  Additions& m = diags.more;
  if (!additions_kept() || m.fixit_count == DIAG_FIXITS_MAX) return;
  PendingFixit& f = m.fixits[m.fixit_count++];
  f.line = range.line;
  f.column = range.column;
  f.length = range.length;
  text_copy_cut(f.text, sizeof f.text, text);
}

void diag_report_list(DiagSeverity severity, const DiagClassic& classic, const DiagPlace& place,
                      const char* format, const MsgArgList& args) {
  // Counted before anything can drop it, so that -strict sees every one.
  if (severity == DIAG_WARNING && diags.warnings < WARNINGS_MAX) diags.warnings++;
  if (diags.sink != nullptr && diags.sink_drops_warnings && severity == DIAG_WARNING) {
    additions_clear();
    return;
  }
  const DiagShape shape = settings().diagnostics;
  if (diags.sink == nullptr && shape == DIAG_SHAPE_CLASSIC) {
    additions_clear();
    print_classic(classic, format, args);
    return;
  }
  fold_text(diags.text, sizeof diags.text, format, args);
  DiagPlace p = place;
  if (p.file != nullptr) p.file = shown_name(p.file);
  const bool at = p.file != nullptr;
  const int notes = make_records(classic, place, p);
  const Additions& m = diags.more;
  const Diagnostic d = {severity,
                        p.file,
                        at ? place.line : 0,
                        at ? place.column : 0,
                        at ? (place.length > 0 ? place.length : 1) : 0,
                        diags.text,
                        m.note_records,
                        notes,
                        m.fixit_records,
                        at ? m.fixit_count : 0};
  if (diags.sink != nullptr)
    diags.sink(d);
  else if (shape == DIAG_SHAPE_JSON)
    print_json(d);
  else
    print_gnu(d, p);
  additions_clear();
}
