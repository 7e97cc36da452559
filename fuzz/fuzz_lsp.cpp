// The language server's protocol layer on arbitrary bytes: the input is a
// stream of frames as a client would send them, cut into bodies by the
// frame reader (fed in two pieces, at a place the first byte chooses) and
// handed to a fresh server, which must answer each or refuse it, whatever
// the headers, the JSON, the methods and the documents are. The input as a
// whole is also handed over as one body.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common.h"
#include "framing.h"
#include "server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool entered = false;
  if (!entered) {
    fuzz_enter_scratch("fuzz_lsp");
    fuzz_silence();
    entered = true;
  }
  fuzz_note_handles();
  const char* bytes = reinterpret_cast<const char*>(data);
  size_t cut = size == 0 ? 0 : (size * data[0]) / 256;
  Server server;
  FrameReader reader;
  std::string text;
  auto drain = [&] {
    for (FrameResult r; !server.exited() && (r = reader.next(&text)) != FRAME_NEED_MORE;) {
      if (r == FRAME_BAD)
        server.bad_frame(text);
      else
        server.handle(text);
    }
  };
  reader.feed(bytes, cut);
  drain();
  reader.feed(bytes + cut, size - cut);
  drain();
  Server whole;
  whole.handle(std::string(bytes, size));
  fuzz_close_stray();
  return 0;
}
