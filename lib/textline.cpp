// Lines of a text stream read with every character kept, carriage returns
// included (the header file check of tabforge counts them in its lines).
#include "sys.h"

int text_stream_read_raw_line(TextStream* s, char* buffer, int size) {
  if (size <= 0) return -1;
  int n = 0;
  bool met_end = s->fp == nullptr;
  while (!met_end && n < size - 1) {
    int c = std::getc(s->fp);
    if (c == EOF) {
      met_end = true;
      break;
    }
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  if (met_end) s->at_end = true;
  return (met_end && n == 0) ? -1 : n;
}
