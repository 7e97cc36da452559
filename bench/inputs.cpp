// Generators of the benchmark inputs. The maximal source is laid out so that
// its resource file comes to exactly 16384 bytes; the byte counts below are
// worked out from the resource file layout and checked by the summary line.
#include "inputs.h"

#include <cstdio>

namespace {

constexpr int RESOURCE_LIMIT = 16384;
constexpr int FILE_HEADER = 134;        // significator, version, count, 65 slots
constexpr int BIG_TABLE_ENTRIES = 256;  // tables 0 and 1
constexpr int FILLER_FIRST = 3;         // tables 3 to 63 hold strings only
constexpr int TABLES = 64;
constexpr int FILLER_STRINGS = 4;       // string entries per filler table
constexpr int FILLER_LENGTH = 53;       // characters of every filler string but the last
constexpr int GLYPHS = 16;              // glyphs 128 to 143, aliases q0 to qf

// Table 2: the font map (768), key sequences ^59 (2), ^S (2), ^:^!A010`
// (2 + two digits, 6) and abc^[ (8), list16 1 2 3 (6) and the string ^/q0X
// (glyph byte, X, zero: 3); 7 entries and a 9-word directory.
constexpr int TABLE2_ENTRIES = 7;
constexpr int TABLE2_BYTES = 768 + 2 + 2 + 6 + 8 + 6 + 3 + 2 * (TABLE2_ENTRIES + 2);

// Bytes of a table of n one-byte entries or of given data, with its directory.
constexpr int table_bytes(int entries, int data) { return data + 2 * (entries + 2); }

constexpr int FIXED_BYTES = FILE_HEADER + 2 * table_bytes(BIG_TABLE_ENTRIES, BIG_TABLE_ENTRIES) +
                            TABLE2_BYTES;
constexpr int FILLER_TABLES = TABLES - FILLER_FIRST;
constexpr int FILLER_ENTRIES = FILLER_TABLES * FILLER_STRINGS;
// Characters left for the filler strings once every zero byte and
// directory is counted; the last string takes what the others leave.
constexpr int FILLER_CHARS =
    RESOURCE_LIMIT - FIXED_BYTES - FILLER_TABLES * 2 * (FILLER_STRINGS + 2) - FILLER_ENTRIES;
constexpr int LAST_LENGTH = FILLER_CHARS - (FILLER_ENTRIES - 1) * FILLER_LENGTH;
static_assert(LAST_LENGTH > 0 && LAST_LENGTH <= 766, "the filler must fit one string");

std::string number_name(char prefix, int n, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%0*d", prefix, digits, n);
  return buf;
}

std::string filler_text(int n, int length) {
  static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789.";
  std::string s;
  for (int i = 0; i < length; i++) s += ALPHABET[(n * 7 + i) % (sizeof ALPHABET - 1)];
  return s;
}

void append_glyphs(std::string& src) {
  static const char* const ROWS[] = {"X  X", " XX ", "XXXX", "X   ", "   X", "    ", "XX  ", "  XX"};
  src += "# The glyphs of the box-drawing set, known as q0 to qf.\n";
  for (int g = 0; g < GLYPHS; g++) {
    char head[64];
    std::snprintf(head, sizeof head, "glyph %d \"q%x\"\n", 128 + g, g);
    src += head;
    for (int line = 0; line < 6; line++) {
      src += "  \"";
      src += ROWS[(g + line) % 8];
      src += "\"\n";
    }
  }
}

void append_big_tables(std::string& src) {
  // Table 0: 256 labelled one-byte numbers, every eighth chosen among
  // alternatives.
  src += "\n# Codes of the first page.\ntable T00\n";
  for (int i = 0; i < BIG_TABLE_ENTRIES; i++) {
    src += "  " + number_name('A', i, 3);
    if (i % 8 == 0)
      src += "  _b 99 _a " + std::to_string(i % 128) + "\n";
    else
      src += "  " + std::to_string(i % 128) + "\n";
  }
  // Table 1: 192 labelled entries, then 64 without labels, all naming
  // labels of table 0 whose values fit one byte.
  src += "\n# The second page refers to the first.\nmenu T01\n";
  for (int i = 0; i < BIG_TABLE_ENTRIES; i++) {
    std::string name = i < 192 ? number_name('B', i, 3) : std::string("-");
    src += "  " + name + "  " + number_name('A', i % 128, 3) + "\n";
  }
}

void append_table2(std::string& src) {
  src += "\n# Font, keys and mixed lists.\ntable T02\n";
  src += "  -  list8 fontmap .\n";
  src += "  -  key \"^59\"\n";
  src += "  -  key \"^S\"\n";
  src += "  -  key \"^:^!A010`\"\n";
  src += "  -  key \"abc^[\"\n";
  src += "  -  list16 1 2 ?b 9 3 .\n";
  src += "  -  \"^/q0X\"\n";
}

void append_filler(std::string& src) {
  int n = 0;
  for (int t = FILLER_FIRST; t < TABLES; t++) {
    src += "\ntable " + number_name('T', t, 2) + "    # messages\n";
    for (int e = 0; e < FILLER_STRINGS; e++, n++) {
      int length = n == FILLER_ENTRIES - 1 ? LAST_LENGTH : FILLER_LENGTH;
      src += "  -  \"" + filler_text(n, length) + "\"\n";
    }
  }
}

// Words of the entry directories: the summary's largest and total.
constexpr int LARGEST_WORDS = BIG_TABLE_ENTRIES + 2;
constexpr int TOTAL_WORDS = 2 * (BIG_TABLE_ENTRIES + 2) + (TABLE2_ENTRIES + 2) +
                            FILLER_TABLES * (FILLER_STRINGS + 2);
constexpr int LABELS = TABLES + BIG_TABLE_ENTRIES + 192;
static_assert(LABELS == 512, "the label table is to be full");

// Relocation-table position and size of the header for n fixups.
constexpr int EXM_RELOC_TABLE = 28;
constexpr int header_bytes(int fixups) { return (EXM_RELOC_TABLE + 4 * fixups + 15) / 16 * 16; }
constexpr int CALL_BYTES = 5;

void put_word(std::string& s, size_t at, int value) {
  s[at] = static_cast<char>(value & 0xFF);
  s[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

}  // namespace

std::string bench_max_source() {
  std::string src = "# The largest resource file that the compiler can build.\n";
  append_glyphs(src);
  append_big_tables(src);
  append_table2(src);
  append_filler(src);
  return src;
}

std::string bench_max_summary() {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%d tables, largest has %d entries, %d entries, %d labels, %d bytes\r\n",
                TABLES, LARGEST_WORDS, TOTAL_WORDS, LABELS, RESOURCE_LIMIT);
  return buf;
}

std::string bench_token_source(size_t size) {
  std::string src;
  src.reserve(size + 256);
  for (int n = 0; src.size() < size; n++) {
    src += "# a comment that runs to the end of its line, with \"quotes\" and , inside\n";
    src += "table NAME_" + std::to_string(n) + " ENTRY_" + std::to_string(n) +
           " \"text with \\t\\x41\\101 escapes and 'other' quotes\" , 12345 _ab\n";
    src += "  key '^S^59' list8 1 2 3 ?b 4 . -  \"a\\\nb\"\t0x7F\n";
  }
  return src;
}

int bench_max_fixups() {
  int n = 0;
  while (header_bytes(n + 1) + CALL_BYTES * (n + 1) <= BENCH_EXM_SIZE) n++;
  return n;
}

std::string bench_exm(int fixups) {
  std::string exm(BENCH_EXM_SIZE, '\x90');  // the code between the calls
  int header = header_bytes(fixups);
  for (int i = 0; i < header; i++) exm[i] = 0;
  exm[0] = 'M';
  exm[1] = 'Z';
  put_word(exm, 2, BENCH_EXM_SIZE % 512);
  put_word(exm, 4, (BENCH_EXM_SIZE + 511) / 512);
  put_word(exm, 6, fixups);
  put_word(exm, 8, header / 16);
  put_word(exm, 24, EXM_RELOC_TABLE);
  for (int k = 0; k < fixups; k++) {
    int call = CALL_BYTES * k;  // load-image offset of the far call
    put_word(exm, EXM_RELOC_TABLE + 4 * k, call + 3);
    put_word(exm, EXM_RELOC_TABLE + 4 * k + 2, 0);
    size_t at = static_cast<size_t>(header + call);
    exm[at] = '\x9A';
    put_word(exm, at + 1, 0x1000 + 16 * (k % 256));
    put_word(exm, at + 3, 0);
  }
  return exm;
}

std::string bench_map() {
  std::string map =
      "\n"
      " Start  Stop   Length Name               Class\n"
      "\n"
      " 00000H 0125FH 01260H _TEXT              CODE\n"
      " 01260H 0165FH 00400H _DATA              DATA\n"
      " 01660H 0166FH 00010H _BSS               BSS\n"
      "\n"
      "  Address         Publics by Name\n"
      "\n";
  char line[64];
  for (int i = 0; i < 40; i++) {
    std::snprintf(line, sizeof line, " 0000:%04X       _routine%02d\n", 0x0100 + 0x20 * i, i);
    map += line;
  }
  std::snprintf(line, sizeof line, " 0000:%04X       _nearfar\n", BENCH_NEARFAR);
  map += line;
  for (int i = 0; i < 40; i++) {
    std::snprintf(line, sizeof line, " 0126:%04X       _table%02d\n", 0x10 * i, i);
    map += line;
  }
  map += "\nProgram entry point at 0000:0000\n";
  return map;
}
