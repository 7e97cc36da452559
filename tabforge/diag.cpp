// Diagnostics in their three printed shapes, or handed to a sink: the one
// place where an error or a warning leaves the compiler.
#include "diag.h"

#include <cstring>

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

struct DiagState {
  DiagSinkFn sink;                 // receives the diagnostics instead of printing; nullptr to print
  bool sink_drops_warnings;        // the sink takes errors only
  int warnings;                    // warnings reported since diag_reset, up to WARNINGS_MAX
  char name[NAME_MAX_LENGTH + 1];  // the file of the diagnostic being reported, as it opens
  char asked[NAME_MAX_LENGTH + 1]; // the name that name was looked up for, or "" for none
  char text[TEXT_SIZE];            // the text of the diagnostic being reported
  char out[OUT_SIZE + 1];          // printed bytes waiting for the formatter, and a terminator
  int out_fill;                    // bytes waiting in out
  ExcerptReader file;              // the source line being shown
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

// --- The text ------------------------------------------------------------

// Formats the text into diags.text and makes it one line: its last line ends
// dropped, every other line end (carriage return and line feed, or either
// alone) one space.
void make_text(const char* format, const MsgArgList& args) {
  msg_format_list(diags.text, sizeof diags.text, format, args);
  int end = 0;
  while (diags.text[end] != '\0') end++;
  while (end > 0 && (diags.text[end - 1] == '\n' || diags.text[end - 1] == '\r')) end--;
  int w = 0;
  for (int r = 0; r < end; r++) {
    char c = diags.text[r];
    if (c == '\r' && r + 1 < end && diags.text[r + 1] == '\n') continue;  // the line feed makes the space
    diags.text[w++] = (c == '\r' || c == '\n') ? ' ' : c;
  }
  diags.text[w] = '\0';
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
  out_char('^');
  out_repeat('~', caret_to - caret_from - 1);
  out_flush(true);
}

// --- The new shapes ------------------------------------------------------

const char* severity_word(DiagSeverity s) { return s == DIAG_WARNING ? "warning" : "error"; }

void print_gnu(DiagSeverity severity, const DiagPlace& p) {
  if (p.file == nullptr) {
    out_text(PROGRAM_NAME);
  } else {
    out_text(p.file);
    out_char(':');
    out_number(p.line, 0);
    out_char(':');
    out_number(p.column, 0);
  }
  out_text(": ");
  out_text(severity_word(severity));
  out_text(": ");
  out_text(diags.text);
  out_flush(true);
  if (p.file != nullptr) print_excerpt(p);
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

void print_json(DiagSeverity severity, const DiagPlace& p) {
  out_text("{\"file\":");
  if (p.file == nullptr) {
    out_text("null,\"line\":null,\"column\":null");
  } else {
    out_json_string(p.file);
    out_text(",\"line\":");
    out_number(p.line, 0);
    out_text(",\"column\":");
    out_number(p.column, 0);
  }
  out_text(",\"severity\":\"");
  out_text(severity_word(severity));
  out_text("\",\"message\":");
  out_json_string(diags.text);
  out_char('}');
  out_flush(true);
}

}  // namespace

void diag_set_sink(DiagSinkFn sink) {
  diags.sink = sink;
  diags.sink_drops_warnings = false;
}

void diag_sink_drop_warnings() { diags.sink_drops_warnings = true; }

void diag_reset() {
  diags.asked[0] = '\0';
  diags.warnings = 0;
}

int diag_warning_count() { return diags.warnings; }

void diag_report_list(DiagSeverity severity, const DiagClassic& classic, const DiagPlace& place,
                      const char* format, const MsgArgList& args) {
  // Counted before anything can drop it, so that -strict sees every one.
  if (severity == DIAG_WARNING && diags.warnings < WARNINGS_MAX) diags.warnings++;
  if (diags.sink != nullptr && diags.sink_drops_warnings && severity == DIAG_WARNING) return;
  const DiagShape shape = settings().diagnostics;
  if (diags.sink == nullptr && shape == DIAG_SHAPE_CLASSIC) {
    print_classic(classic, format, args);
    return;
  }
  make_text(format, args);
  DiagPlace p = place;
  if (p.file != nullptr) p.file = shown_name(p.file);
  if (diags.sink != nullptr) {
    const bool at = p.file != nullptr;
    Diagnostic d = {severity,
                    p.file,
                    at ? place.line : 0,
                    at ? place.column : 0,
                    at ? (place.length > 0 ? place.length : 1) : 0,
                    diags.text};
    diags.sink(d);
    return;
  }
  if (shape == DIAG_SHAPE_JSON)
    print_json(severity, p);
  else
    print_gnu(severity, p);
}
