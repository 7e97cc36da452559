// A whole tabforge compile of the input. The first four bytes choose the
// options; the rest is the source, and with the include bit set its tail
// becomes the include file "inc" (which the source names itself).
//
//   byte 0: bit 0 -v, bit 1 -gc, bit 2 -gl, bit 3 verify an existing header
//           (made by a -new compile of the same input first), bit 4 damage
//           that header, bit 5 include file, bit 6 give -c, bit 7 give -l
//   byte 1: the -f value's character (0 gives an empty -f value)
//   byte 2: low nibble picks the -c text, high nibble the -l text
//   byte 3: where the source ends and the include file begins (in 256ths),
//           or where the header is damaged
//
// Each input is then compiled once more with -new, -warn and -diagnostics,
// gnu or json by the low bit of byte 3, which reads every source line a
// diagnostic names; with bit 1 of byte 3 set also with -charset, the page
// chosen by the bits above it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common.h"

namespace {

// Values for -c and -l: empty, short, with escapes that a replacement
// brings in, and longer than any string can take.
char LONG_TEXT[901];
const char* const TEXTS[] = {"", "437", "de", "^=^:^13", "^!A`x", "^$^%^&", "^", LONG_TEXT};
constexpr int TEXT_COUNT = sizeof TEXTS / sizeof TEXTS[0];
// Pages for -charset, one of each kind of layout.
const char* const PAGES[] = {"437", "850", "852", "862", "864", "866", "869", "iso-8859-15"};
constexpr int PAGE_COUNT = sizeof PAGES / sizeof PAGES[0];

// Damages the header file: the byte at a place chosen by where becomes
// what, or the file is cut there.
void damage_header(unsigned where, unsigned what) {
  unsigned char buf[8192];
  FILE* f = std::fopen("in.h", "rb");
  if (f == nullptr) return;
  size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  if (n == 0) return;
  size_t at = (n * where) / 256;
  if (what & 1) {
    n = at;  // cut the file
  } else {
    buf[at] = static_cast<unsigned char>(what);
  }
  fuzz_write_file("in.h", buf, n);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::memset(LONG_TEXT, 'C', sizeof LONG_TEXT - 1);
  fuzz_enter_scratch("fuzz_compile");
  fuzz_silence();
  fuzz_note_handles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const unsigned flags = data[0];
  const char config[2] = {static_cast<char>(data[1]), 0};
  const char* code_page = TEXTS[(data[2] & 15) % TEXT_COUNT];
  const char* language = TEXTS[(data[2] >> 4) % TEXT_COUNT];
  const uint8_t* text = data + 4;
  size_t length = size - 4;
  size_t source_length = length;
  if (flags & 32) source_length = (length * data[3]) / 256;

  fuzz_write_file("in.src", text, source_length);
  if (flags & 32)
    fuzz_write_file("inc", text + source_length, length - source_length);
  else
    fuzz_remove("inc");
  fuzz_remove("in.h");
  fuzz_remove("in.ri");

  const char* args[20];
  int n = 0;
  args[n++] = "tabforge";
  args[n++] = "-f";
  args[n++] = config;
  if (flags & 1) args[n++] = "-v";
  if (flags & 2) args[n++] = "-gc";
  if (flags & 4) args[n++] = "-gl";
  if (flags & 64) {
    args[n++] = "-c";
    args[n++] = code_page;
  }
  if (flags & 128) {
    args[n++] = "-l";
    args[n++] = language;
  }
  args[n++] = "in.src";

  if (flags & 8) {
    // Verification: a -new compile makes the header, which the second
    // compile checks, damaged or not.
    args[n] = "-new";
    fuzz_tabforge(args, n + 1);
    if (flags & 16) damage_header(data[3], data[2]);
    fuzz_tabforge(args, n);
  } else {
    args[n++] = "-new";
    fuzz_tabforge(args, n);
  }
  // The same compile with the warnings and the diagnostics of build tools.
  n = 0;
  while (std::strcmp(args[n], "in.src") != 0) n++;
  args[n++] = "-warn";
  args[n++] = "-diagnostics";
  args[n++] = (data[3] & 1) ? "json" : "gnu";
  if (data[3] & 2) {
    args[n++] = "-charset";
    args[n++] = PAGES[(data[3] >> 2) % PAGE_COUNT];
  }
  args[n++] = "-new";
  args[n++] = "in.src";
  fuzz_tabforge(args, n);
  return 0;
}
