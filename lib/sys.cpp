// Process exit, the buffers of standard output and standard error, and
// the read of standard input that writes them out first.
#include "sys.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "file.h"

namespace {

// Bytes each standard stream holds: as many as one write moves at most.
constexpr int OUT_BUFFER_SIZE = FILE_MAX_COUNT;

// One buffered standard stream.
struct OutStream {
  char data[OUT_BUFFER_SIZE];  // bytes waiting to be written
  int fill;                    // how many bytes wait in data
  int failure;                 // 0, or the negative result since a write of it lost bytes
};

struct SysState {
  void (*exit_hook)(int status);  // called by sys_exit in place of ending the process
  OutStream out[2];               // standard output (handle 1) and standard error (handle 2)
  bool flush_registered;          // the write-out at the end of the process is registered
};

SysState streams = {};

// Writes what waits in stream s to handle with one write and empties it. A
// failed or short write loses those bytes, as an unbuffered write would,
// and marks the stream.
void write_out(OutStream& s, int handle) {
  if (s.fill == 0) return;
  int n = file_write(handle, s.data, s.fill);
  if (n != s.fill && s.failure == 0) s.failure = n < 0 ? n : -EIO;
  s.fill = 0;
}

// Takes count bytes into stream s of handle when they do not fit in what is
// left of its buffer: each full buffer goes out as it fills.
void take_in_pieces(OutStream& s, int handle, const char* from, int count) {
  while (count > 0) {
    int take = OUT_BUFFER_SIZE - s.fill < count ? OUT_BUFFER_SIZE - s.fill : count;
    std::memcpy(s.data + s.fill, from, static_cast<size_t>(take));
    s.fill += take;
    from += take;
    count -= take;
    if (s.fill == OUT_BUFFER_SIZE) write_out(s, handle);
  }
}

// The write-out at the end of the process, when main returns or exit is
// called by anyone.
void flush_at_exit() { sys_out_flush(); }

}  // namespace

void sys_standard_handles() {
  for (int handle = 0; handle <= 2; handle++) {
    if (fcntl(handle, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest handle free, and so the one open gives, is this one, as
    // the ones below it are open.
    const int null = open("/dev/null", O_RDWR);
    if (null == handle) continue;
    const bool moved = null >= 0 && dup2(null, handle) == handle;
    if (null >= 0) close(null);
    if (!moved) std::_Exit(1);
  }
}

void sys_exit(int status) {
  sys_out_flush();
  if (streams.exit_hook != nullptr) streams.exit_hook(status);
  std::exit(status);
}

void sys_set_exit_hook(void (*hook)(int status)) { streams.exit_hook = hook; }

int sys_out_write(int handle, const void* buffer, int count) {
  if (handle != 1 && handle != 2) return file_write(handle, buffer, count);
  OutStream& own = streams.out[handle - 1];
  OutStream& other = streams.out[2 - handle];
  // Only one stream holds bytes at any time: the other one goes out first,
  // so that the two keep their order in a file or pipe they share.
  if (other.fill > 0) write_out(other, 3 - handle);
  if (!streams.flush_registered) {
    streams.flush_registered = true;
    std::atexit(flush_at_exit);
  }
  int total = count < 0 ? 0 : (count > FILE_MAX_COUNT ? FILE_MAX_COUNT : count);
  if (total < OUT_BUFFER_SIZE - own.fill) {
    // The common case: a message that fits with room to spare.
    std::memcpy(own.data + own.fill, buffer, static_cast<size_t>(total));
    own.fill += total;
  } else {
    take_in_pieces(own, handle, static_cast<const char*>(buffer), total);
  }
  return own.failure < 0 ? own.failure : total;
}

int sys_out_flush() {
  write_out(streams.out[0], 1);
  write_out(streams.out[1], 2);
  return streams.out[0].failure < 0 ? streams.out[0].failure : streams.out[1].failure;
}

bool sys_out_complete() {
  sys_out_flush();
  return streams.out[0].failure == 0;
}

int sys_in_read(void* buffer, int count) {
  sys_out_flush();
  return file_read(0, buffer, count);
}

bool sys_is_terminal(int handle) { return isatty(handle) == 1; }

const char* sys_environment(const char* name) { return std::getenv(name); }
