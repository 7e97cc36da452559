// tabforge-lsp: the language server over standard input and output. It
// ends when the client sends exit or closes its input.
#include <csignal>
#include <cerrno>
#include <unistd.h>

#include "framing.h"
#include "server.h"
#include "sys.h"

namespace {

// Writes a whole frame to standard output; false when the client is gone.
bool send(const std::string& body) {
  std::string frame = frame_encode(body);
  size_t done = 0;
  while (done < frame.size()) {
    ssize_t n = write(1, frame.data() + done, frame.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main() {
  sys_standard_handles();
  std::signal(SIGPIPE, SIG_IGN);
  Server server;
  FrameReader reader;
  static char buffer[1 << 16];
  for (;;) {
    ssize_t n = read(0, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    reader.feed(buffer, static_cast<size_t>(n));
    std::string text;
    for (FrameResult r; (r = reader.next(&text)) != FRAME_NEED_MORE;) {
      if (r == FRAME_BAD) {
        if (!send(server.bad_frame(text))) return 1;
        continue;
      }
      for (const std::string& reply : server.handle(text))
        if (!send(reply)) return 1;
      if (server.exited()) return server.exit_code();
    }
  }
  return server.exit_code();
}
