// The canonical layout (-format): the input is a source. Whatever the
// bytes, the layout either refuses because the source does not compile (or
// is too large) or gives a text that
//   - compiles, as a file, to the same resource and header files as the
//     source for configurations a and b,
//   - is its own layout,
// and a range of the input laid out gives an edit that turns the old text
// into the new one. A refusal that only a fault of the layout can cause
// (it would change what a configuration compiles, a token or a string, or
// leaves bytes its items do not account for) stops the fuzzer, and so does
// anything else above.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "canon.h"
#include "common.h"

namespace {

// Reasons that only a fault of the layout gives.
const char* const LAYOUT_FAULTS[] = {"the layout would change", "its items do not account"};

std::string read_back(const char* name) {
  std::string text;
  FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return "<none>";
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return text;
}

// The resource and header files of a compile of text for config.
std::string outputs(const std::string& text, const char* config) {
  fuzz_write_file("in.src", reinterpret_cast<const unsigned char*>(text.data()), text.size());
  fuzz_remove("in.ri");
  fuzz_remove("in.h");
  const char* args[] = {"tabforge", "-f", config, "-new", "in.src"};
  const int status = fuzz_tabforge(args, 5);
  return std::to_string(status) + "|" + read_back("in.ri") + "|" + read_back("in.h");
}

// Lays out text (a range of it when begin >= 0); false when refused.
bool lay_out(const std::string& text, int begin, int end, CanonResult* result) {
  const CanonRequest request = {"in.src", text.data(), static_cast<int>(text.size()), begin, end, nullptr, nullptr,
                                nullptr};
  if (canon_format(request, result)) return true;
  for (const char* fault : LAYOUT_FAULTS)
    if (std::strncmp(result->reason, fault, std::strlen(fault)) == 0) {
      std::fprintf(stderr, "layout refused: %s\n", result->reason);
      std::abort();
    }
  return false;
}

CanonResult result;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_scratch("fuzz_layout");
  fuzz_silence();
  fuzz_note_handles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string source(reinterpret_cast<const char*>(data), size);
  if (!lay_out(source, -1, -1, &result)) return 0;
  const std::string layout(result.text, static_cast<size_t>(result.length));
  if (!lay_out(layout, -1, -1, &result) || std::string(result.text, static_cast<size_t>(result.length)) != layout) {
    std::fprintf(stderr, "not its own layout\n");
    std::abort();
  }
  for (const char* config : {"a", "b"})
    if (outputs(source, config) != outputs(layout, config)) {
      std::fprintf(stderr, "configuration %s compiles otherwise\n", config);
      std::abort();
    }
  // A range: the middle third of the source.
  const int third = static_cast<int>(size / 3);
  if (lay_out(source, third, 2 * third, &result)) {
    const std::string laid(result.text, static_cast<size_t>(result.length));
    const size_t old_begin = static_cast<size_t>(result.old_begin);
    const size_t old_end = static_cast<size_t>(result.old_end);
    const size_t new_end = static_cast<size_t>(result.new_end);
    const std::string edited = source.substr(0, old_begin) + laid.substr(old_begin, new_end - old_begin) +
                               source.substr(old_end);
    if (old_begin > old_end || old_end > size || new_end > laid.size() || edited != laid) {
      std::fprintf(stderr, "the edit of a range is not the new text\n");
      std::abort();
    }
  }
  return 0;
}
