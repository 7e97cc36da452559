// The header file of "#define" lines that gives each label its number:
// written line by line with -new, otherwise read back and compared label by
// label, so that a change of names, order, numbers or kinds stops the
// compile.
#include "header.h"

#include <cstring>

#include "diag.h"
#include "fmt.h"
#include "output.h"
#include "position.h"
#include "settings.h"
#include "sys.h"
#include "text.h"

namespace {

// Bytes of a formatted header line.
constexpr int HEADER_LINE_SIZE = 768;
// Longest header line read, carriage returns counted like every other
// character (they separate words); longer lines are cut and their rest
// dropped.
constexpr int READ_LINE_MAX = 1024;
// Words looked at on a header line; one more than a good line has.
constexpr int WORD_MAX = 7;
// Words of a well-formed header line.
constexpr int WORD_GOOD = 6;
// The text of the prefix that every macro name begins with.
constexpr const char* MACRO_PREFIX = "RES_";
constexpr int MACRO_PREFIX_LENGTH = 4;

// One word of a header line, terminated in place in the line buffer.
struct Word {
  char* text;  // first character of the word
  int length;  // characters of the word (it may hold a zero byte)
};

struct HeaderState {
  int header_handle;             // the header file being written (-new), or -1
  TextStream reader;             // the header file being verified
  int header_lineno;             // number of the header line last read
  char line[READ_LINE_MAX + 1];  // the header line last read
  int line_length;               // characters in line
  Word words[WORD_MAX];          // the words of line
  int word_count;                // how many of words are set
  char* memory;                  // -new writes its lines here instead of a file, or nullptr
  int memory_size;               // bytes memory holds
  int memory_length;             // bytes of memory filled by this compile
};

HeaderState H = {-1, {nullptr, false}, 0, {}, 0, {}, 0, nullptr, 0, 0};

// True for the characters that separate the words of a header line.
bool is_separator(char c) { return c == '\t' || c == ' ' || c == '\r' || c == '\n' || c == '\f'; }

// True for the characters a blank header line may hold before its line feed.
bool is_blank_char(char c) { return c == '\t' || c == ' ' || c == '\r' || c == '\f'; }

// Reads and drops the rest of a line that did not fit the line buffer, up
// to and including its line feed or up to the end of the file.
void header_drop_rest() {
  char rest[128];
  for (;;) {
    int n = text_stream_read_raw_line(&H.reader, rest, sizeof rest);
    if (n < 0 || rest[n - 1] == '\n' || H.reader.at_end) return;
  }
}

// Reads one line into the line buffer and counts it. False at the end of
// the file, which closes the reader.
bool header_read_raw() {
  H.header_lineno++;
  // Once the end has been met, reading again would only meet it again.
  int n = H.reader.at_end ? -1 : text_stream_read_raw_line(&H.reader, H.line, sizeof H.line);
  if (n < 0) {
    text_stream_close(&H.reader);
    return false;
  }
  H.line_length = n;
  if (H.line[n - 1] != '\n' && !H.reader.at_end) header_drop_rest();
  return true;
}

// True when the line buffer holds nothing but blanks before its line feed.
bool header_line_blank() {
  for (int i = 0; i < H.line_length; i++) {
    if (H.line[i] == '\n') return true;
    if (!is_blank_char(H.line[i])) return false;
  }
  return true;
}

// Splits the line buffer into words, at most WORD_MAX, each terminated in
// place.
void header_split() {
  H.word_count = 0;
  int i = 0;
  while (i < H.line_length && H.word_count < WORD_MAX) {
    if (is_separator(H.line[i])) {
      i++;
      continue;
    }
    int start = i;
    while (i < H.line_length && !is_separator(H.line[i])) i++;
    H.words[H.word_count].text = H.line + start;
    H.words[H.word_count].length = i - start;
    H.word_count++;
    // The separator after the word, or the terminator after the buffer's
    // last character, becomes the word's end.
    H.line[i] = '\0';
    if (i < H.line_length) i++;
  }
}

// Reads the next non-blank header line and splits it into words; no words
// once the end of the file has been met.
void header_next_words() {
  H.word_count = 0;
  while (H.reader.fp != nullptr) {
    if (!header_read_raw()) return;
    if (!header_line_blank()) {
      header_split();
      return;
    }
  }
}

// True when the word is exactly the text.
bool word_is(const Word& w, const char* text) {
  return static_cast<size_t>(w.length) == std::strlen(text) && std::memcmp(w.text, text, w.length) == 0;
}

// Writes the header line of a label to the new header file.
bool header_write_line(const char* name, int value, const char* kind) {
  char line[HEADER_LINE_SIZE];
  msg_format(line, sizeof line, "#define\tRES_%s\t%d\t/* %s */\n", name, value, kind);
  int length = static_cast<int>(std::strlen(line));
  if (H.memory != nullptr) {
    if (H.memory_length + length > H.memory_size) {
      src_write_error("write error on header file.\n");
      return false;
    }
    std::memcpy(H.memory + H.memory_length, line, static_cast<size_t>(length));
    H.memory_length += length;
    return true;
  }
  if (output_write(H.header_handle, line, length) != length) {
    src_write_error("write error on header file.\n");
    return false;
  }
  return true;
}

// Compares the next line of the existing header file with a label.
bool header_verify_line(const char* name, int value, const char* kind) {
  header_next_words();
  const Word* w = H.words;
  if (H.word_count != WORD_GOOD || !word_is(w[0], "#define") || w[1].length < MACRO_PREFIX_LENGTH ||
      std::memcmp(w[1].text, MACRO_PREFIX, MACRO_PREFIX_LENGTH) != 0 || !word_is(w[3], "/*") ||
      !word_is(w[5], "*/")) {
    diag_at_line(DIAG_ERROR, settings().header_name, H.header_lineno,
                 "header file is misformatted, use -new to rebuild.\n");
    return false;
  }
  char number[16];
  msg_format(number, sizeof number, "%d", value);
  Word macro = {w[1].text + MACRO_PREFIX_LENGTH, w[1].length - MACRO_PREFIX_LENGTH};
  if (word_is(macro, name) && word_is(w[2], number) && word_is(w[4], kind)) return true;
  diag_at_line(DIAG_ERROR, settings().header_name, H.header_lineno, "header file has %s %s %s and label is %s %s %s\n",
               macro.text, w[2].text, w[4].text, name, number, kind);
  return false;
}


}  // namespace

void header_reset() {
  header_close();
  H.header_lineno = 0;
  H.line_length = 0;
  H.word_count = 0;
  H.memory_length = 0;
}

bool header_open() {
  // A header file left open by an earlier compile is ours to close.
  header_reset();
  const char* name = settings().header_name;
  if (settings().new_header && H.memory != nullptr) return true;
  if (settings().new_header) {
    H.header_handle = output_create(name);
    if (H.header_handle < 0) {
      H.header_handle = -1;
      diag_error("Cannot create header file '%s'.\n", name);
      return false;
    }
    return true;
  }
  if (text_equal_nocase(name, "")) {
    text_stream_stdin(&H.reader);
    return true;
  }
  if (!text_stream_open(&H.reader, name)) {
    H.reader.fp = nullptr;
    diag_error("Cannot open header file '%s'.\n", name);
    return false;
  }
  return true;
}

void header_close() {
  if (H.header_handle >= 0) output_close(H.header_handle);
  H.header_handle = -1;
  if (H.reader.fp != nullptr) text_stream_close(&H.reader);
  H.reader.fp = nullptr;
}

bool header_line(const char* name, int value, const char* kind) {
  if (settings().new_header) return header_write_line(name, value, kind);
  return header_verify_line(name, value, kind);
}

void header_set_memory(char* buffer, int size) {
  H.memory = buffer;
  H.memory_size = buffer != nullptr ? size : 0;
}

int header_memory_length() { return H.memory_length; }
