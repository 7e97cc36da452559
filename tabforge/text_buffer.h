// The source text that -decompile builds: a fixed, bounded buffer that the
// writers append to, and that is compiled in memory before it is printed.
// -compare builds each of its lines in it, one at a time.
//
// Operations: dout_reset, dout_text, dout_text_lf, dout_char, dout_number,
// dout_format, dout_data, dout_length, dout_full.
#pragma once

#include "fmt.h"

// Bytes the source text may have. A file of 16384 bytes gives at most
// about 23 characters of source for each of its bytes (a glyph block of 67
// characters for the 3 bytes of a glyph, the line of an empty entry, some
// 45 characters, for its 2 directory bytes), so under 400 KiB.
constexpr int DOUT_SIZE = 1 << 20;

// Empties the buffer.
void dout_reset();
// Appends a text.
void dout_text(const char* text);
// Appends a text, leaving out its carriage returns.
void dout_text_lf(const char* text);
// Appends one character.
void dout_char(char c);
// Appends a number in decimal, with a minus sign when it is negative: the
// numbers of lists and values, many to a file, without the formatter.
void dout_number(int value);
// Appends a text formatted by msg_format (at most 255 characters), without
// the carriage returns that the formatter puts before line feeds: the text
// has bare line feeds, and printing it puts them back.
template <class... A>
void dout_format(const char* format, const A&... args) {
  char piece[256];
  msg_format(piece, sizeof piece, format, args...);
  dout_text_lf(piece);
}
// The text built so far, zero-terminated.
const char* dout_data();
// Its length in bytes.
int dout_length();
// True when something did not fit: the text is then incomplete.
bool dout_full();
