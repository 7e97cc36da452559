// The resource file loader and listing: the input is the resource file,
// listed with -dump and with -dump -v.
#include <cstddef>
#include <cstdint>

#include "common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_scratch("fuzz_dump");
  fuzz_silence();
  fuzz_note_handles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_write_file("in.ri", data, size);
  const char* plain[] = {"tabforge", "-dump", "in.src"};
  fuzz_tabforge(plain, 3);
  const char* verbose[] = {"tabforge", "-dump", "-v", "-o", "in.ri", "x"};
  fuzz_tabforge(verbose, 6);
  return 0;
}
