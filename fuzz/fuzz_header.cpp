// Header verification: the input is the existing header file, checked by a
// compile (without -new) of a fixed source with a few labels of both kinds.
#include <cstddef>
#include <cstdint>

#include "common.h"

namespace {

const char SOURCE[] =
    "table MAIN\n"
    "  GREETING \"Hello\"\n"
    "  COUNT 12\n"
    "  - \"unnamed\"\n"
    "  KEYS key \"^!COUNT`x\"\n"
    "menu COLORS\n"
    "  RED 1 BLUE _a 2 _* 3\n"
    "table -\n"
    "  A_VERY_LONG_LABEL_NAME 300\n"
    "table LAST\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_scratch("fuzz_header");
  fuzz_silence();
  fuzz_note_handles();
  fuzz_write_file("in.src", reinterpret_cast<const unsigned char*>(SOURCE), sizeof SOURCE - 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_write_file("in.h", data, size);
  const char* args[] = {"tabforge", "-f", "a", "in.src"};
  fuzz_tabforge(args, 4);
  const char* verbose[] = {"tabforge", "-v", "-f", "b", "-h", "in.h", "in.src"};
  fuzz_tabforge(verbose, 7);
  return 0;
}
