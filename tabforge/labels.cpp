// Labels of tables and entries, and the header file that gives each label
// its number: written line by line with -new, otherwise read back and
// compared label by label, so that a change of names, order, numbers or
// kinds stops the compile.
#include "labels.h"

#include <cstring>

#include "file.h"
#include "fmt.h"
#include "image.h"
#include "position.h"
#include "settings.h"
#include "sys.h"
#include "text.h"

namespace {

// Characters a label may hold; the first must also be a letter.
constexpr const char* LABEL_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
// Bytes of a formatted header line.
constexpr int HEADER_LINE_SIZE = 768;
// Longest header line read; longer lines are cut and their rest dropped.
constexpr int READ_LINE_MAX = 1024;
// Words looked at on a header line; one more than a good line has.
constexpr int WORD_MAX = 7;
// Words of a well-formed header line.
constexpr int WORD_GOOD = 6;
// The text of the prefix that every macro name begins with.
constexpr const char* MACRO_PREFIX = "RES_";
constexpr int MACRO_PREFIX_LENGTH = 4;
// Slots of the index that finds a label by its name: a power of two, twice
// the most labels, so a search soon meets an empty slot and always ends.
constexpr int INDEX_SLOTS = 2 * LABEL_MAX;
static_assert((INDEX_SLOTS & (INDEX_SLOTS - 1)) == 0, "the slot mask needs a power of two");

// One word of a header line, terminated in place in the line buffer.
struct Word {
  char* text;  // first character of the word
  int length;  // characters of the word (it may hold a zero byte)
};

struct LabelState {
  char names[LABEL_MAX][LABEL_LENGTH + 1];  // the registered names, in order of definition
  int16_t values[LABEL_MAX];                // the value of each registered name
  int16_t index[INDEX_SLOTS];               // label number + 1 in each used slot, 0 when empty
  int count;                                // labels registered
  int header_handle;                        // the header file being written (-new), or -1
  TextStream reader;                        // the header file being verified
  int header_lineno;                        // number of the header line last read
  char line[READ_LINE_MAX + 1];             // the header line last read
  int line_length;                          // characters in line
  Word words[WORD_MAX];                     // the words of line
  int word_count;                           // how many of words are set
};

LabelState L = {{}, {}, {}, 0, -1, {nullptr, false}, 0, {}, 0, {}, 0};

// Cuts the name to the longest a label can have, in place.
void cut_name(char* name) {
  for (int i = 0; i < LABEL_LENGTH; i++) {
    if (name[i] == '\0') return;
  }
  name[LABEL_LENGTH] = '\0';
}

// The slot of the index at which the search for name begins.
int label_slot(const char* name) {
  uint32_t h = 2166136261u;
  for (; *name != '\0'; name++) h = (h ^ static_cast<unsigned char>(*name)) * 16777619u;
  return static_cast<int>(h & (INDEX_SLOTS - 1));
}

// The number of the registered label called name, or -1. Names are unique,
// so this is also the first one in order of definition.
int label_find(const char* name) {
  for (int slot = label_slot(name);; slot = (slot + 1) & (INDEX_SLOTS - 1)) {
    int entry = L.index[slot];
    if (entry == 0) return -1;
    if (std::strcmp(L.names[entry - 1], name) == 0) return entry - 1;
  }
}

// The checks every new label passes before it is registered: its
// characters, its uniqueness and the room left. False after reporting.
bool label_check_new(char* name) {
  cut_name(name);
  if (!ch_is_alpha(static_cast<unsigned char>(name[0])) || *text_skip_set(name, LABEL_CHARS) != '\0') {
    src_error("label '%s' has invalid characters.\n", name);
    return false;
  }
  if (label_find(name) >= 0) {
    src_error("duplicate label '%s'.\n", name);
    return false;
  }
  if (L.count >= LABEL_MAX) {
    src_error("too many labels.\n");
    return false;
  }
  return true;
}

// Appends a checked label to the table.
void label_append(const char* name, int value) {
  text_copy(L.names[L.count], name);
  L.values[L.count] = static_cast<int16_t>(value);
  int slot = label_slot(name);
  while (L.index[slot] != 0) slot = (slot + 1) & (INDEX_SLOTS - 1);
  L.index[slot] = static_cast<int16_t>(L.count + 1);
  L.count++;
}

// True for the characters that separate the words of a header line.
bool is_separator(char c) { return c == '\t' || c == ' ' || c == '\r' || c == '\n' || c == '\f'; }

// True for the characters a blank header line may hold before its line feed.
bool is_blank_char(char c) { return c == '\t' || c == ' ' || c == '\r' || c == '\f'; }

// Reads and drops the rest of a line that did not fit the line buffer, up
// to and including its line feed or up to the end of the file.
void header_drop_rest() {
  char rest[128];
  for (;;) {
    int n = text_stream_read_line(&L.reader, rest, sizeof rest);
    if (n < 0 || rest[n - 1] == '\n' || L.reader.at_end) return;
  }
}

// Reads one line into the line buffer and counts it. False at the end of
// the file, which closes the reader.
bool header_read_raw() {
  L.header_lineno++;
  // Once the end has been met, reading again would only meet it again.
  int n = L.reader.at_end ? -1 : text_stream_read_line(&L.reader, L.line, sizeof L.line);
  if (n < 0) {
    text_stream_close(&L.reader);
    return false;
  }
  L.line_length = n;
  if (L.line[n - 1] != '\n' && !L.reader.at_end) header_drop_rest();
  return true;
}

// True when the line buffer holds nothing but blanks before its line feed.
bool header_line_blank() {
  for (int i = 0; i < L.line_length; i++) {
    if (L.line[i] == '\n') return true;
    if (!is_blank_char(L.line[i])) return false;
  }
  return true;
}

// Splits the line buffer into words, at most WORD_MAX, each terminated in
// place.
void header_split() {
  L.word_count = 0;
  int i = 0;
  while (i < L.line_length && L.word_count < WORD_MAX) {
    if (is_separator(L.line[i])) {
      i++;
      continue;
    }
    int start = i;
    while (i < L.line_length && !is_separator(L.line[i])) i++;
    L.words[L.word_count].text = L.line + start;
    L.words[L.word_count].length = i - start;
    L.word_count++;
    // The separator after the word, or the terminator after the buffer's
    // last character, becomes the word's end.
    L.line[i] = '\0';
    if (i < L.line_length) i++;
  }
}

// Reads the next non-blank header line and splits it into words; no words
// once the end of the file has been met.
void header_next_words() {
  L.word_count = 0;
  while (L.reader.fp != nullptr) {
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
  if (file_write(L.header_handle, line, length) != length) {
    src_error("write error on header file.\n");
    return false;
  }
  return true;
}

// Compares the next line of the existing header file with a label.
bool header_verify_line(const char* name, int value, const char* kind) {
  header_next_words();
  const Word* w = L.words;
  if (L.word_count != WORD_GOOD || !word_is(w[0], "#define") || w[1].length < MACRO_PREFIX_LENGTH ||
      std::memcmp(w[1].text, MACRO_PREFIX, MACRO_PREFIX_LENGTH) != 0 || !word_is(w[3], "/*") ||
      !word_is(w[5], "*/")) {
    msg_error("%s line %d: header file is misformatted, use -new to rebuild.\n", settings().header_name,
              L.header_lineno);
    return false;
  }
  char number[16];
  msg_format(number, sizeof number, "%d", value);
  Word macro = {w[1].text + MACRO_PREFIX_LENGTH, w[1].length - MACRO_PREFIX_LENGTH};
  if (word_is(macro, name) && word_is(w[2], number) && word_is(w[4], kind)) return true;
  msg_error("%s line %d: header file has %s %s %s and label is %s %s %s\n", settings().header_name,
            L.header_lineno, macro.text, w[2].text, w[4].text, name, number, kind);
  return false;
}

}  // namespace

bool header_open() {
  // A header file left open by an earlier compile is ours to close.
  header_close();
  L.count = 0;
  std::memset(L.index, 0, sizeof L.index);
  L.header_lineno = 0;
  L.line_length = 0;
  L.word_count = 0;
  const char* name = settings().header_name;
  if (settings().new_header) {
    L.header_handle = file_create(name);
    if (L.header_handle < 0) {
      L.header_handle = -1;
      msg_error("Cannot create header file '%s'.\n", name);
      return false;
    }
    return true;
  }
  if (text_equal_nocase(name, "")) {
    text_stream_stdin(&L.reader);
    return true;
  }
  if (!text_stream_open(&L.reader, name)) {
    L.reader.fp = nullptr;
    msg_error("Cannot open header file '%s'.\n", name);
    return false;
  }
  return true;
}

void header_close() {
  if (L.header_handle >= 0) file_close(L.header_handle);
  L.header_handle = -1;
  if (L.reader.fp != nullptr) text_stream_close(&L.reader);
  L.reader.fp = nullptr;
}

bool header_line(const char* name, int value, const char* kind) {
  if (settings().new_header) return header_write_line(name, value, kind);
  return header_verify_line(name, value, kind);
}

bool label_define_entry(char* name) {
  if (std::strcmp(name, "-") == 0) return true;
  if (!label_check_new(name)) return false;
  int value = image_entry_count();
  label_append(name, value);
  if (!header_line(name, value, "entry")) return false;
  if (settings().verbose) msg_print("registered entry '%s' value %d\n", name, value);
  return true;
}

bool label_define_table(char* name, const char* kind) {
  if (std::strcmp(name, "-") == 0) return image_close_table() >= 0;
  if (!label_check_new(name)) return false;
  int value = image_close_table();
  if (value < 0) return false;
  label_append(name, value);
  if (!header_line(name, value, kind)) return false;
  if (settings().verbose) msg_print("registered table '%s' value %d\n", name, value);
  return true;
}

bool label_lookup(const char* name, int16_t* value) {
  int i = label_find(name);
  if (i >= 0) {
    *value = L.values[i];
    return true;
  }
  src_error("label '%s' not found.\n", name);
  return false;
}

int label_count() { return L.count; }
