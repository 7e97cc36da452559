// -compare: the input is two resource files and their headers: the old
// file, "#NEW" and the new file, then optionally "#OLDH" and the old file's
// header and "#NEWH" and the new file's (with no "#NEW", the new file is
// the old one with its last byte dropped; a header left out is no file).
// Whatever the bytes, every run must end with a status of 0, 1 or 2;
// comparing a file with itself must never find a change; both orders of a
// pair must end with the same status; and with both headers there, the
// status of -compare must be what the statuses of -compare-values and
// -compare-labels make together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common.h"

namespace {

// tabforge with the arguments given after the program name.
template <class... A>
int tabforge(const A*... args) {
  const char* argv[] = {"tabforge", args...};
  return fuzz_tabforge(argv, static_cast<int>(sizeof argv / sizeof argv[0]));
}

// Writes the part of the input (size bytes) after the last mark to name,
// or removes name when there is no mark; true when there was one. The
// size of what comes before the mark is left in size.
bool split_off(const unsigned char* data, size_t* size, const char* mark, const char* name) {
  const size_t at = fuzz_last_mark(data, *size, mark);
  if (at == *size) {
    fuzz_remove(name);
    return false;
  }
  const size_t skip = at + std::strlen(mark);
  fuzz_write_file(name, data + skip, *size - skip);
  *size = at;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_scratch("fuzz_compare");
  fuzz_silence();
  fuzz_note_handles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool new_header = split_off(data, &size, "#NEWH", "new.h");
  const bool old_header = split_off(data, &size, "#OLDH", "old.h");
  if (!fuzz_split_at_mark(data, size, "#NEW", "old.ri", "new.ri"))
    fuzz_write_file("new.ri", data, size > 0 ? size - 1 : 0);
  const bool headers = old_header && new_header;
  const int forward = tabforge("-compare", "old.ri", "new.ri");
  // The headers beside the files by default, or named: the same files.
  const int backward = headers ? tabforge("-compare", "new.ri", "old.ri", "-oldh", "new.h", "-h", "old.h")
                               : tabforge("-compare", "new.ri", "old.ri");
  if (forward < 0 || forward > 2 || forward != backward) std::abort();
  if (tabforge("-compare", "old.ri", "old.ri") == 1 || tabforge("-compare", "new.ri", "new.ri") == 1) std::abort();
  if (headers) {
    const int values = tabforge("-compare-values", "old.ri", "new.ri");
    const int labels = tabforge("-compare-labels", "old.ri", "new.ri");
    const bool trouble = forward == 2;
    if ((values == 2) != trouble || (labels == 2) != trouble) std::abort();
    if (!trouble && forward != (values | labels)) std::abort();
  }
  return 0;
}
