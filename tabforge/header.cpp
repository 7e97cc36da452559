// The header file of "#define" lines that gives each label its number:
// written line by line with -new, otherwise read back and compared label by
// label, so that a change of names, order, numbers or kinds stops the
// compile. The form of a line is written by header_format_line alone and
// read back by header_read_line alone, for this check and for -decompile.
#include "header.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "depfile.h"
#include "diag.h"
#include "file.h"
#include "fmt.h"
#include "output_files.h"
#include "position.h"
#include "settings.h"
#include "text.h"
#include "textstream.h"
#include "warn.h"

namespace {

// Words of a well-formed header line; the split looks at one more, so that
// a line of more words is told from one of six.
constexpr int WORD_GOOD = 6;
constexpr int WORD_MAX = WORD_GOOD + 1;
// The fixed words of a header line, and the prefix that every macro name
// begins with.
constexpr const char* WORD_DEFINE = "#define";
constexpr const char* WORD_COMMENT_OPEN = "/*";
constexpr const char* WORD_COMMENT_CLOSE = "*/";
constexpr const char* MACRO_PREFIX = HEADER_MACRO_PREFIX;
constexpr int MACRO_PREFIX_LENGTH = static_cast<int>(std::char_traits<char>::length(MACRO_PREFIX));
// The separator that header_format_line puts before each word after the
// first.
constexpr char WORD_SEPARATORS[WORD_GOOD - 1] = {'\t', '\t', '\t', ' ', ' '};
// Digits of the number of a line that HEADER_EXACT takes, at the most.
constexpr int EXACT_NUMBER_DIGITS = 5;

// The header file of the compile: the one being written, or the one being
// read back and checked.
struct HeaderState {
  int header_handle;                // the header file being written (-new), while writing
  bool writing;                     // header_handle is open
  TextStream reader;                // the header file being verified
  int header_lineno;                // number of the header line last read
  char line[HEADER_LINE_MAX + 1];   // the header line last read
  char* memory;                     // -new writes its lines here instead of a file, or nullptr
  int memory_size;                  // bytes memory holds
  int memory_length;                // bytes of memory filled by this compile
};

HeaderState hfile = {};  // zero-initialised: no file, no memory

// A header line being formatted into a caller's buffer.
struct LineOut {
  char* out;   // the buffer
  int size;    // bytes it holds
  int length;  // characters stored so far
};

// Appends a text to the line, as much as fits before the terminator.
void line_put(LineOut* o, const char* text) {
  for (; *text != '\0' && o->length < o->size - 1; text++) o->out[o->length++] = *text;
}

// Appends one character to the line when it fits before the terminator.
void line_put_char(LineOut* o, char c) {
  const char text[2] = {c, '\0'};
  line_put(o, text);
}

// True for the characters that separate the words of a header line.
bool is_separator(char c) { return c == '\t' || c == ' ' || c == '\r' || c == '\n' || c == '\f'; }

// True for the characters a blank header line may hold.
bool is_blank_char(char c) { return c == '\t' || c == ' ' || c == '\r' || c == '\f'; }

// Reads and drops the rest of a line that did not fit the line buffer, up
// to and including its line feed or up to the end of the file.
void drop_rest(TextStream* stream) {
  char rest[128];
  for (;;) {
    int n = text_stream_read_raw_line(stream, rest, sizeof rest);
    if (n < 0 || rest[n - 1] == '\n' || stream->at_end) return;
  }
}

// True when the line holds nothing but blanks.
bool line_blank(const char* line, int length) {
  for (int i = 0; i < length; i++)
    if (!is_blank_char(line[i])) return false;
  return true;
}

// Splits the line into words, at most WORD_MAX; their number.
int split_words(const char* line, int length, HeaderText* words) {
  int count = 0;
  int i = 0;
  while (i < length && count < WORD_MAX) {
    if (is_separator(line[i])) {
      i++;
      continue;
    }
    int start = i;
    while (i < length && !is_separator(line[i])) i++;
    words[count++] = HeaderText{line + start, i - start};
  }
  return count;
}

// True when the run is exactly the text.
bool text_is(const HeaderText& t, const char* text) {
  return static_cast<size_t>(t.length) == std::strlen(text) && std::memcmp(t.text, text, t.length) == 0;
}

// True for the characters of a name after its first.
bool is_name_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// For HEADER_EXACT: true when the six words of the line stand as
// header_format_line puts them and hold a name, number and kind that a
// compile writes; sets the value and the kind of parts.
bool exact_parts(const char* line, int length, const HeaderText* w, HeaderLineParts* parts) {
  if (w[0].text != line || w[WORD_GOOD - 1].text + w[WORD_GOOD - 1].length != line + length) return false;
  for (int i = 1; i < WORD_GOOD; i++) {
    const char* gap = w[i - 1].text + w[i - 1].length;
    if (w[i].text != gap + 1 || *gap != WORD_SEPARATORS[i - 1]) return false;
  }
  const HeaderText& name = parts->name;
  if (name.length < 1 || name.length > LABEL_LENGTH || name.text[0] < 'A' || name.text[0] > 'Z') return false;
  for (int i = 1; i < name.length; i++)
    if (!is_name_char(name.text[i])) return false;
  const HeaderText& number = parts->number;
  if (number.length < 1 || number.length > EXACT_NUMBER_DIGITS || (number.length > 1 && number.text[0] == '0'))
    return false;
  parts->value = 0;
  for (int i = 0; i < number.length; i++) {
    if (number.text[i] < '0' || number.text[i] > '9') return false;
    parts->value = parts->value * 10 + (number.text[i] - '0');
  }
  parts->is_table = text_is(parts->kind, "table");
  return parts->is_table || text_is(parts->kind, "entry");
}

// Takes a line that is not blank apart into parts; false when it is not of
// the form.
bool parse_line(const char* line, int length, HeaderForm form, HeaderLineParts* parts) {
  HeaderText w[WORD_MAX];
  const int count = split_words(line, length, w);
  if (count != WORD_GOOD || !text_is(w[0], WORD_DEFINE) || w[1].length < MACRO_PREFIX_LENGTH ||
      std::memcmp(w[1].text, MACRO_PREFIX, MACRO_PREFIX_LENGTH) != 0 || !text_is(w[3], WORD_COMMENT_OPEN) ||
      !text_is(w[5], WORD_COMMENT_CLOSE))
    return false;
  const HeaderText name = {w[1].text + MACRO_PREFIX_LENGTH, w[1].length - MACRO_PREFIX_LENGTH};
  *parts = HeaderLineParts{name, w[2], w[4], 0, false};
  return form != HEADER_EXACT || exact_parts(line, length, w, parts);
}

// Terminates a run of the line buffer in place, for a message; its text.
const char* terminated(const HeaderText& t) {
  hfile.line[t.text - hfile.line + t.length] = '\0';
  return t.text;
}

// Bytes of the number of a header line: a sign and what num_to_decimal
// writes.
constexpr int NUMBER_SIZE = 1 + NUM_DECIMAL_SIZE;

// Writes the number of a header line as the formatter's %d gives it, the
// value taken as 16 bits, with its sign, zero-terminated, to digits
// (NUMBER_SIZE bytes); its length.
inline int number_text(char* digits, int value) {
  const int16_t number = static_cast<int16_t>(value);
  const int sign = number < 0 ? 1 : 0;
  if (sign != 0) digits[0] = '-';
  const uint32_t magnitude = static_cast<uint32_t>(number < 0 ? -static_cast<int32_t>(number) : number);
  return sign + num_to_decimal(digits + sign, magnitude);
}

// Writes the header line of a label to the new header file.
bool header_write_line(const char* name, int value, const char* kind) {
  char line[HEADER_LINE_MAX + 1];
  int length = header_format_line(line, sizeof line, name, value, kind);
  if (hfile.memory != nullptr) {
    if (hfile.memory_length + length > hfile.memory_size) {
      src_write_error("write error on header file.\n");
      return false;
    }
    std::memcpy(hfile.memory + hfile.memory_length, line, static_cast<size_t>(length));
    hfile.memory_length += length;
    return true;
  }
  if (!hfile.writing || outfile_write(hfile.header_handle, line, length) != length) {
    src_write_error("write error on header file.\n");
    return false;
  }
  return true;
}

// Compares the next line of the existing header file with a label.
bool header_verify_line(const char* name, int value, const char* kind) {
  HeaderLineParts parts = {};
  if (header_read_line(&hfile.reader, HEADER_WORDS, hfile.line, &hfile.header_lineno, &parts) != HEADER_READ_LINE) {
    diag_at_line(DIAG_ERROR, settings().header_name, hfile.header_lineno,
                 "header file is misformatted, use -new to rebuild.\n");
    return false;
  }
  char number[NUMBER_SIZE];
  number_text(number, value);
  if (text_is(parts.name, name) && text_is(parts.number, number) && text_is(parts.kind, kind)) return true;
  const char* header_name = terminated(parts.name);
  const char* header_number = terminated(parts.number);
  const char* header_kind = terminated(parts.kind);
  diag_at_line(DIAG_ERROR, settings().header_name, hfile.header_lineno,
               "header file has %s %s %s and label is %s %s %s\n", header_name, header_number, header_kind, name,
               number, kind);
  return false;
}

}  // namespace

void header_reset() {
  header_close();
  hfile.header_lineno = 0;
  hfile.memory_length = 0;
}

bool header_open() {
  // A header file left open by an earlier compile is ours to close.
  header_reset();
  const char* name = settings().header_name;
  if (settings().new_header && hfile.memory != nullptr) return true;
  if (settings().new_header) {
    hfile.header_handle = outfile_create(name);
    hfile.writing = hfile.header_handle >= 0;
    if (!hfile.writing) {
      diag_error("Cannot create header file '%s'.\n", name);
      return false;
    }
    return true;
  }
  if (text_equal_nocase(name, "")) {
    text_stream_stdin(&hfile.reader);
    return true;
  }
  if (!text_stream_open(&hfile.reader, name)) {
    hfile.reader.fp = nullptr;
    diag_error("Cannot open header file '%s'.\n", name);
    return false;
  }
  // The dependency file names the header as it was found on disk.
  deps_note_header(file_opened_name());
  return true;
}

void header_warn_rest() {
  if (!settings().warn || settings().new_header || hfile.reader.fp == nullptr) return;
  HeaderLineParts parts = {};
  if (header_read_line(&hfile.reader, HEADER_WORDS, hfile.line, &hfile.header_lineno, &parts) == HEADER_READ_END)
    return;
  // Shown without the carriage return of its line end.
  size_t length = std::strlen(hfile.line);
  while (length > 0 && hfile.line[length - 1] == '\r') hfile.line[--length] = '\0';
  warn_header_rest(settings().header_name, hfile.header_lineno, hfile.line);
}

void header_close() {
  if (hfile.writing) outfile_close(hfile.header_handle);
  hfile.writing = false;
  if (hfile.reader.fp != nullptr) text_stream_close(&hfile.reader);
  hfile.reader.fp = nullptr;
}

bool header_line(const char* name, int value, const char* kind) {
  if (settings().new_header) return header_write_line(name, value, kind);
  return header_verify_line(name, value, kind);
}

void header_set_memory(char* buffer, int size) {
  hfile.memory = buffer;
  hfile.memory_size = buffer != nullptr ? size : 0;
}

int header_memory_length() { return hfile.memory_length; }

int header_format_line(char* out, int size, const char* name, int value, const char* kind) {
  if (size <= 0) return 0;
  char number[NUMBER_SIZE];
  const size_t number_length = static_cast<size_t>(number_text(number, value));

  // A line that fits whole, as every line of a compile does, is copied in
  // pieces; one that must be cut is built word by word below.
  using Chars = std::char_traits<char>;
  constexpr size_t DEFINE_LENGTH = Chars::length(WORD_DEFINE);
  constexpr size_t PREFIX_LENGTH = Chars::length(MACRO_PREFIX);
  constexpr size_t OPEN_LENGTH = Chars::length(WORD_COMMENT_OPEN);
  constexpr size_t CLOSE_LENGTH = Chars::length(WORD_COMMENT_CLOSE);
  constexpr size_t FIXED = DEFINE_LENGTH + PREFIX_LENGTH + OPEN_LENGTH + CLOSE_LENGTH + (WORD_GOOD - 1) + 2;
  const size_t name_length = std::strlen(name);
  const size_t kind_length = std::strlen(kind);
  if (FIXED + name_length + number_length + kind_length < static_cast<size_t>(size)) {
    char* at = out;
    auto put = [&at](const char* text, size_t n) {
      std::memcpy(at, text, n);
      at += n;
    };
    put(WORD_DEFINE, DEFINE_LENGTH);
    *at++ = WORD_SEPARATORS[0];
    put(MACRO_PREFIX, PREFIX_LENGTH);
    put(name, name_length);
    *at++ = WORD_SEPARATORS[1];
    put(number, number_length);
    *at++ = WORD_SEPARATORS[2];
    put(WORD_COMMENT_OPEN, OPEN_LENGTH);
    *at++ = WORD_SEPARATORS[3];
    put(kind, kind_length);
    *at++ = WORD_SEPARATORS[4];
    put(WORD_COMMENT_CLOSE, CLOSE_LENGTH);
    *at++ = '\r';
    *at++ = '\n';
    *at = '\0';
    return static_cast<int>(at - out);
  }

  LineOut o = {out, size, 0};
  line_put(&o, WORD_DEFINE);
  line_put_char(&o, WORD_SEPARATORS[0]);
  line_put(&o, MACRO_PREFIX);
  line_put(&o, name);
  line_put_char(&o, WORD_SEPARATORS[1]);
  line_put(&o, number);
  line_put_char(&o, WORD_SEPARATORS[2]);
  line_put(&o, WORD_COMMENT_OPEN);
  line_put_char(&o, WORD_SEPARATORS[3]);
  line_put(&o, kind);
  line_put_char(&o, WORD_SEPARATORS[4]);
  line_put(&o, WORD_COMMENT_CLOSE);
  line_put(&o, "\r\n");
  out[o.length] = '\0';
  return o.length;
}

HeaderRead header_read_line(TextStream* stream, HeaderForm form, char* line, int* lineno,
                            HeaderLineParts* parts) {
  const bool exact = form == HEADER_EXACT;
  for (;;) {
    if (stream->fp == nullptr) return HEADER_READ_END;
    ++*lineno;
    // Once the end has been met, reading again would only meet it again.
    int n = -1;
    if (!stream->at_end)
      n = exact ? text_stream_read_line(stream, line, HEADER_LINE_MAX + 1)
                : text_stream_read_raw_line(stream, line, HEADER_LINE_MAX + 1);
    if (n < 0) {
      text_stream_close(stream);
      return HEADER_READ_END;
    }
    const bool ends = line[n - 1] == '\n';
    const bool cut = !ends && !stream->at_end;
    if (cut) drop_rest(stream);
    if (ends) line[--n] = '\0';
    if (exact && cut) return HEADER_READ_MISFORMED;
    if (line_blank(line, n)) continue;
    return parse_line(line, n, form, parts) ? HEADER_READ_LINE : HEADER_READ_MISFORMED;
  }
}
