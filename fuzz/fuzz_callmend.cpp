// callmend on an EXM file and a map file taken from the input: the first
// two bytes (little-endian) say how many of the following bytes form the
// EXM file; the rest is the map file. Each input is reported with -f,
// stamped, and patched with -p, each on fresh copies of the two files.
// callmend returns its errors to callmend_main, so one process runs many
// inputs.
#include <cstddef>
#include <cstdint>

#include "cmdline.h"
#include "common.h"

namespace {

int run(const char* const* args, int count) {
  char* argv[8];
  for (int i = 0; i < count; i++) argv[i] = const_cast<char*>(args[i]);
  argv[count] = nullptr;
  int status = callmend_main(count, argv);
  fuzz_close_stray();
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_scratch("fuzz_callmend");
  fuzz_silence();
  fuzz_note_handles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t split = data[0] | (data[1] << 8);
  const uint8_t* rest = data + 2;
  size_t length = size - 2;
  if (split > length) split = length;

  const char* report[] = {"callmend", "-f", "in.EXM", "in.MAP", "missing"};
  const char* stamp[] = {"callmend", "in"};
  const char* patch[] = {"callmend", "-p", "in.EXM", "in"};
  const char* const* runs[] = {report, stamp, patch};
  const int counts[] = {5, 2, 4};
  for (int r = 0; r < 3; r++) {
    fuzz_write_file("in.EXM", rest, split);
    fuzz_write_file("in.MAP", rest + split, length - split);
    run(runs[r], counts[r]);
  }
  return 0;
}
