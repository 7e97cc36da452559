// The -dump listing of a resource file. It checks every directory and
// entry against the loaded bytes (the loader's checks) before it uses it,
// so that a damaged or foreign file stops the listing with a message
// instead of showing bytes that are not there.
#include "dump.h"

#include <cstdint>
#include <cstring>

#include "fmt.h"
#include "loader.h"
#include "resformat.h"
#include "settings.h"
#include "text.h"

namespace {

// Characters of an entry line printed at a time, at most.
constexpr int PIECE_CHARS = 480;

void print_header() {
  const unsigned char* d = resfile_data();
  msg_print("%d: %02x significator\n", 0, d[0]);
  msg_print("%d: %02x version\n", 1, d[1]);
  msg_print("%d: %02x %02x\t%d num tables\n", RESFILE_COUNT_OFFSET, d[2], d[3], resfile_word(RESFILE_COUNT_OFFSET));
  for (int table = 0; table < RESFILE_SLOTS; table++) {
    const int offset = resfile_slot_offset(table);
    msg_print("%d / table %d: %02x %02x\t%d\n", offset, table, d[offset], d[offset + 1], resfile_word(offset));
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
    std::memcpy(line + used, HEX.text[resfile_data()[k]], 4);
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
    int value = static_cast<int16_t>(static_cast<uint16_t>(resfile_word(start)));
    msg_print("entry %d of %d  start %4d  length   2  %02x %02x  #%d\n", entry, count, start,
              resfile_data()[start], resfile_data()[start + 1], value);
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

void resfile_dump() {
  const char* name = settings().output_name;
  if (resfile_load(name) < 0) return;
  if (settings().verbose) print_header();

  int tables = resfile_check_count();
  if (tables < 0) return;
  for (int table = 0; table < tables; table++) {
    if (!print_table(table, tables)) return;
  }
}
