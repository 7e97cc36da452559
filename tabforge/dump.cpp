// The resource file loader and the -dump listing.
//
// The loader keeps the first 16384 bytes of the file. The read operations
// never look past the bytes that were loaded: a word or byte outside them
// reads as 0. The listing checks every directory and entry against the
// loaded bytes before it uses it, so that a damaged or foreign file stops
// the listing with a message instead of showing bytes that are not there.
#include "dump.h"

#include <cstdint>
#include <cstring>

#include "file.h"
#include "fmt.h"
#include "resformat.h"
#include "settings.h"
#include "text.h"

namespace {

struct LoadState {
  unsigned char data[RESFILE_MAX_SIZE];  // the loaded bytes, zero past the end of the file
  int size;                        // how many bytes the read delivered
};

LoadState st = {{}, 0};

// Characters of an entry line printed at a time, at most.
constexpr int PIECE_CHARS = 480;

// The byte at offset, or 0 outside the loaded bytes.
int byte_at(int offset) {
  if (offset < 0 || offset >= st.size) return 0;
  return st.data[offset];
}

// True when the word at offset lies wholly inside the loaded bytes.
bool word_inside(int offset) { return offset >= 0 && offset + 2 <= st.size; }

// The little-endian word at offset, or 0 outside the loaded bytes.
int word_at(int offset) {
  if (!word_inside(offset)) return 0;
  return st.data[offset] | (st.data[offset + 1] << 8);
}

void report_damage(const char* format, int table, int entry) {
  char what[80];
  msg_format(what, sizeof what, format, table, entry);
  msg_error("Resource file %s is damaged: %s.\n", settings().output_name, what);
}

void print_header() {
  const unsigned char* d = st.data;
  msg_print("%d: %02x significator\n", 0, d[0]);
  msg_print("%d: %02x version\n", 1, d[1]);
  msg_print("%d: %02x %02x\t%d num tables\n", RESFILE_COUNT_OFFSET, d[2], d[3], word_at(RESFILE_COUNT_OFFSET));
  for (int table = 0; table < RESFILE_SLOTS; table++) {
    const int offset = resfile_slot_offset(table);
    msg_print("%d / table %d: %02x %02x\t%d\n", offset, table, d[offset], d[offset + 1], word_at(offset));
  }
}

// The text " %02x" prints for each byte value, with a terminator.
struct HexTable {
  char text[256][4];  // by byte value
};

constexpr HexTable make_hex_table() {
  constexpr char DIGITS[] = "0123456789abcdef";
  HexTable t{};
  for (int b = 0; b < 256; b++) {
    t.text[b][0] = ' ';
    t.text[b][1] = DIGITS[b >> 4];
    t.text[b][2] = DIGITS[b & 0xf];
    t.text[b][3] = '\0';
  }
  return t;
}

constexpr HexTable HEX = make_hex_table();

// Copies a text constant to line at used; returns the new count of
// characters.
template <size_t N>
int add_text(char* line, int used, const char (&text)[N]) {
  std::memcpy(line + used, text, N - 1);
  return used + static_cast<int>(N - 1);
}

// Writes value, not negative, to line at used in decimal right-aligned in
// width characters, as "%4d" prints it for width 4; returns the new count.
int add_number(char* line, int used, int value, int width) {
  char digits[NUM_DECIMAL_SIZE];
  int n = num_to_decimal(digits, static_cast<uint32_t>(value));
  for (int pad = width - n; pad > 0; pad--) line[used++] = ' ';
  std::memcpy(line + used, digits, static_cast<size_t>(n));
  return used + n;
}

// Prints the line of an entry whose bytes run from start to end: the text
// of "entry %d of %d  start %4d  length %3d ", then " %02x" for each byte,
// then a line feed. The text is made here and printed a few hundred
// characters at a time: a print per byte would cost far more than the
// listing's write.
void print_entry_line(int entry, int count, int start, int end) {
  // A piece, then room for the line feed and the terminator.
  char line[PIECE_CHARS + 2];
  // The head: four numbers below 65536, five digits at most each.
  int used = add_text(line, 0, "entry ");
  used = add_number(line, used, entry, 1);
  used = add_text(line, used, " of ");
  used = add_number(line, used, count, 1);
  used = add_text(line, used, "  start ");
  used = add_number(line, used, start, 4);
  used = add_text(line, used, "  length ");
  used = add_number(line, used, end - start, 3);
  line[used++] = ' ';
  for (int k = start; k < end; k++) {
    if (used + 3 > PIECE_CHARS) {
      line[used] = '\0';
      msg_print("%s", line);
      used = 0;
    }
    // Four characters, the last a terminator that the next text overwrites.
    std::memcpy(line + used, HEX.text[st.data[k]], 4);
    used += 3;
  }
  line[used++] = '\n';
  line[used] = '\0';
  msg_print("%s", line);
}

// Lists one entry after checking that its bytes were loaded; false when the
// entry is damaged (reported).
bool print_entry(int table, int entry, int count) {
  if (!resfile_check_entry(table, entry)) return false;
  int length = 0;
  int start = resfile_locate(table, entry, &length);
  int end = start + length;
  if (length == 2) {
    int value = static_cast<int16_t>(static_cast<uint16_t>(word_at(start)));
    msg_print("entry %d of %d  start %4d  length   2  %02x %02x  #%d\n", entry, count, start,
              st.data[start], st.data[start + 1], value);
    return true;
  }
  print_entry_line(entry, count, start, end);
  return true;
}

// Lists one table after checking its directory; false when the table is
// damaged (reported).
bool print_table(int table, int tables) {
  msg_print("\n========================================\ntable %d of %d:\n\n", table, tables);
  if (!resfile_check_table(table)) return false;
  int count = resfile_value(table, -1);
  for (int entry = 0; entry < count - 1; entry++) {
    if (!print_entry(table, entry, count)) return false;
  }
  return true;
}

}  // namespace

int resfile_load(const char* name) {
  st.size = 0;
  for (unsigned char& b : st.data) b = 0;
  int handle = file_open(name, FILE_READ_ONLY);
  if (handle < 0) return -1;
  int got = file_read(handle, st.data, RESFILE_MAX_SIZE);
  file_close(handle);
  if (got < 0) return -1;
  st.size = got;
  if (got <= RESFILE_HEADER_SIZE || st.data[0] != RESFILE_SIGNIFICATOR || st.data[1] != RESFILE_VERSION) return -1;
  return 0;
}

int resfile_size() { return st.size; }

int resfile_word(int offset) { return word_at(offset); }

const unsigned char* resfile_data() { return st.data; }

int resfile_dir_word(int offset, int index) {
  int count = word_at(offset);
  if (index > count - 1) index = count - 1;
  if (index < -1) index = -1;
  return word_at(offset + 2 * (index + 1));
}

int resfile_locate(int table, int entry, int* length) {
  int slot = resfile_dir_word(RESFILE_COUNT_OFFSET, table);
  if (table == -1) {
    *length = 2;
    return slot;
  }
  int start = resfile_dir_word(slot, entry);
  if (entry == -1) {
    *length = 2;
    return start;
  }
  *length = resfile_dir_word(slot, entry + 1) - start;
  return start;
}

int resfile_value(int table, int entry) {
  int length = 0;
  int offset = resfile_locate(table, entry, &length);
  if (entry == -1) return offset;
  if (length == 1) return byte_at(offset);
  return word_at(offset);
}

void resfile_dump() {
  const char* name = settings().output_name;
  if (resfile_load(name) < 0) {
    msg_error("Unable to load resource file %s\n", name);
    return;
  }
  if (settings().verbose) print_header();

  int tables = resfile_check_count();
  if (tables < 0) return;
  for (int table = 0; table < tables; table++) {
    if (!print_table(table, tables)) return;
  }
}

int resfile_check_count() {
  int tables = resfile_value(-1, -1);
  // A file holds at most 64 tables; their slots lie in the 135 bytes that
  // every loaded file has.
  if (tables > RESFILE_MAX_TABLES) {
    report_damage("the table count %u is too large", tables, 0);
    return -1;
  }
  return tables;
}

bool resfile_check_table(int table) {
  int directory = resfile_dir_word(RESFILE_COUNT_OFFSET, table);
  if (!word_inside(directory)) {
    report_damage("table %d lies outside the file", table, 0);
    return false;
  }
  int count = resfile_value(table, -1);
  // No table has more than 256 entries, and the count word, the offsets and
  // the end offset must all have been loaded.
  if (count > RESFILE_MAX_COUNT_WORD || (count > 0 && !word_inside(directory + 2 * count))) {
    report_damage("the entry directory of table %d is too large", table, 0);
    return false;
  }
  return true;
}

bool resfile_check_entry(int table, int entry) {
  int length = 0;
  int start = resfile_locate(table, entry, &length);
  if (start > st.size) {
    report_damage("table %d entry %d lies outside the file", table, entry);
    return false;
  }
  if (length < 0) {
    report_damage("table %d entry %d ends before it starts", table, entry);
    return false;
  }
  if (start + length > st.size) {
    report_damage("table %d entry %d lies outside the file", table, entry);
    return false;
  }
  return true;
}
