// Line-by-line reading of text files, over the standard library's buffered
// streams; the file itself is opened by file_open.
#include "textstream.h"

#include "file.h"
#include "sys.h"

bool text_stream_open(TextStream* s, const char* name) {
  s->at_end = false;
  s->fp = nullptr;
  int handle = file_open(name, FILE_READ_ONLY);
  if (handle < 0) return false;
  s->fp = fdopen(handle, "rb");
  if (s->fp == nullptr) file_close(handle);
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
    // The programs have one thread: the stream's buffer is read without
    // its lock, straight from the buffer until it runs out.
    int c = getc_unlocked(s->fp);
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
