// -compare: the input is two resource files, the old one before the last
// "#NEW" in it and the new one after (with no mark, the new one is the old
// one with its last byte dropped). Whatever the bytes, the run must end with
// a status of 0, 1 or 2; comparing a file with itself must never find a
// change, and both orders of a pair must end with the same status.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common.h"

namespace {

// tabforge -compare old new.
int compare(const char* old_name, const char* new_name) {
  const char* args[] = {"tabforge", "-compare", old_name, new_name};
  return fuzz_tabforge(args, 4);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_scratch("fuzz_compare");
  fuzz_silence();
  fuzz_note_handles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzz_split_at_mark(data, size, "#NEW", "old.ri", "new.ri"))
    fuzz_write_file("new.ri", data, size > 0 ? size - 1 : 0);
  const int forward = compare("old.ri", "new.ri");
  const int backward = compare("new.ri", "old.ri");
  if (forward < 0 || forward > 2 || forward != backward) std::abort();
  if (compare("old.ri", "old.ri") == 1 || compare("new.ri", "new.ri") == 1) std::abort();
  return 0;
}
