// Process exit and line-by-line reading of text files.
#include "sys.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "path.h"

namespace {

struct SysState {
  void (*exit_hook)(int status);  // called by sys_exit in place of ending the process
};

SysState S = {nullptr};

}  // namespace

void sys_exit(int status) {
  if (S.exit_hook != nullptr) S.exit_hook(status);
  // Our output is unbuffered, so nothing needs flushing on the way out.
  std::exit(status);
}

void sys_set_exit_hook(void (*hook)(int status)) { S.exit_hook = hook; }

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

int text_stream_read_line(TextStream* s, char* buffer, int size) {
  if (size <= 0) return -1;
  int n = 0;
  bool met_end = s->fp == nullptr;
  while (!met_end && n < size - 1) {
    int c = std::getc(s->fp);
    if (c == EOF) {
      met_end = true;
      break;
    }
    if (c == '\r') continue;  // carriage returns are neither stored nor counted
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  if (met_end) s->at_end = true;
  return (met_end && n == 0) ? -1 : n;
}

void text_stream_close(TextStream* s) {
  if (s->fp != nullptr && s->fp != stdin) std::fclose(s->fp);
  s->fp = nullptr;
}
