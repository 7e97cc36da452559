// tabforge-lsp: the language server over standard input and output. It
// ends when the client sends exit or closes its input. Alone, --help and
// --version print what the other programs print for theirs; any other
// argument gets the usage text and status 1.
#include <csignal>
#include <cerrno>
#include <unistd.h>

#include "fmt.h"
#include "framing.h"
#include "info.h"
#include "server.h"
#include "sys.h"
#include "version.h"

namespace {

// What --help prints, and the usage text after any other argument.
constexpr const char HELP[] =
    "Language server for tabforge resource sources\n"
    "usage: tabforge-lsp\n"
    "  (no argument)          serve an editor on standard input and output\n"
    "  --help                 this list\n"
    "  --version              the version\n"
    "%s";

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

// The run of a command line with arguments: --help or --version, 0 once
// printed; anything else, the usage text and 1.
int answer(int argc, char** argv) {
  const InfoRequest request = argc == 2 ? info_request(argv[1]) : INFO_NONE;
  if (request == INFO_NONE) {
    msg_print(HELP, VERSION_BLOCK);
    sys_out_complete();
    return 1;
  }
  if (info_print(request, HELP)) return 0;
  msg_error("Write error on standard output.\n");
  sys_out_complete();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  sys_standard_handles();
  if (argc > 1) return answer(argc, argv);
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
