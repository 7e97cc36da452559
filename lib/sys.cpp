// Process exit, the buffers of standard output and standard error, and
// line-by-line reading of text files.
#include "sys.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "file.h"

#include "path.h"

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

SysState S = {};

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

void sys_exit(int status) {
  sys_out_flush();
  if (S.exit_hook != nullptr) S.exit_hook(status);
  std::exit(status);
}

void sys_set_exit_hook(void (*hook)(int status)) { S.exit_hook = hook; }

int sys_out_write(int handle, const void* buffer, int count) {
  if (handle != 1 && handle != 2) return file_write(handle, buffer, count);
  OutStream& own = S.out[handle - 1];
  OutStream& other = S.out[2 - handle];
  // Only one stream holds bytes at any time: the other one goes out first,
  // so that the two keep their order in a file or pipe they share.
  if (other.fill > 0) write_out(other, 3 - handle);
  if (!S.flush_registered) {
    S.flush_registered = true;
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
  write_out(S.out[0], 1);
  write_out(S.out[1], 2);
  return S.out[0].failure < 0 ? S.out[0].failure : S.out[1].failure;
}

bool sys_out_complete() {
  sys_out_flush();
  return S.out[0].failure == 0;
}

bool text_stream_open(TextStream* s, const char* name) {
  s->fp = std::fopen(name, "rb");
  if (s->fp == nullptr) {
    // A name written on the target system may be spelled differently here.
    const char* on_disk = path_retry_name(name, errno);
    if (on_disk != nullptr) s->fp = std::fopen(on_disk, "rb");
  }
  s->at_end = false;
  // A directory opens as a stream here but holds no lines: refuse it.
  struct stat info;
  if (s->fp != nullptr && fstat(fileno(s->fp), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(s->fp);
    s->fp = nullptr;
  }
  return s->fp != nullptr;
}

void text_stream_stdin(TextStream* s) {
  s->fp = stdin;
  s->at_end = false;
}

namespace {

// Reads one line into buffer as text_stream_read_line and
// text_stream_read_raw_line describe; carriage returns are stored only when
// keep_returns is set.
int read_line(TextStream* s, char* buffer, int size, bool keep_returns) {
  if (size <= 0) return -1;
  // What the program has said goes out before it waits for its input.
  if (s->fp == stdin) sys_out_flush();
  int n = 0;
  bool met_end = s->fp == nullptr;
  while (!met_end && n < size - 1) {
    int c = std::getc(s->fp);
    if (c == EOF) {
      met_end = true;
      break;
    }
    if (c == '\r' && !keep_returns) continue;  // neither stored nor counted
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  if (met_end) s->at_end = true;
  return (met_end && n == 0) ? -1 : n;
}

}  // namespace

int text_stream_read_line(TextStream* s, char* buffer, int size) { return read_line(s, buffer, size, false); }

int text_stream_read_raw_line(TextStream* s, char* buffer, int size) { return read_line(s, buffer, size, true); }

void text_stream_close(TextStream* s) {
  if (s->fp != nullptr && s->fp != stdin) std::fclose(s->fp);
  s->fp = nullptr;
}
