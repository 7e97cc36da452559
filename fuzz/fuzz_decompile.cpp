// -decompile: the input is a resource file, followed, after the last
// "#HDR" in it, by a header file. Whatever the bytes, the run must end
// with a printed source or a message; a refusal because the source built
// from the file did not rebuild it means a form was chosen wrongly, and
// stops the fuzzer. Each input is decompiled twice: as it is, and with
// -charset, the page chosen by its first byte, which writes the bytes the
// page shows as characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common.h"
#include "fmt.h"

namespace {

// Pages for -charset, one of each kind of layout.
const char* const PAGES[] = {"437", "852", "864", "866", "869", "iso-8859-15"};
constexpr size_t PAGE_COUNT = sizeof PAGES / sizeof PAGES[0];

// The refusal that only a wrong form can cause, as a line of its own (a
// header line quoted in a message has no line feed in it).
constexpr char WRONG_FORM[] = "Resource file in.ri cannot be recreated: its source";

struct ErrorCapture {
  char text[4096];  // the start of what reached standard error
  size_t length;    // bytes of text in use
};

ErrorCapture E = {};

int keep_errors(int handle, const void* buffer, int count) {
  if (handle == 2 && count > 0) {
    size_t n = static_cast<size_t>(count);
    if (n > sizeof E.text - 1 - E.length) n = sizeof E.text - 1 - E.length;
    std::memcpy(E.text + E.length, buffer, n);
    E.length += n;
    E.text[E.length] = '\0';
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_scratch("fuzz_decompile");
  msg_set_writer(keep_errors);
  fuzz_note_handles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzz_split_at_mark(data, size, "#HDR", "in.ri", "in.h")) fuzz_remove("in.h");
  const char* page = PAGES[(size > 0 ? data[0] : 0) % PAGE_COUNT];
  for (int pass = 0; pass < 2; pass++) {
    E.length = 0;
    E.text[0] = '\0';
    const char* plain[] = {"tabforge", "-decompile", "in.src"};
    const char* paged[] = {"tabforge", "-decompile", "-charset", page, "in.src"};
    if (pass == 0)
      fuzz_tabforge(plain, 3);
    else
      fuzz_tabforge(paged, 5);
    for (const char* line = E.text; line != nullptr; line = std::strchr(line, '\n')) {
      if (*line == '\n') line++;
      if (std::strncmp(line, WRONG_FORM, sizeof WRONG_FORM - 1) == 0) std::abort();
    }
  }
  return 0;
}
