// The source text that -decompile builds: a fixed, bounded buffer that the
// writers append to, and that is compiled in memory before it is printed.
// -compare builds each of its lines in it, one at a time.
//
// Operations: tbuf_reset, tbuf_text, tbuf_text_lf, tbuf_char, tbuf_number,
// tbuf_format, tbuf_data, tbuf_length, tbuf_full.
#pragma once

#include "fmt.h"

// Bytes the source text may have. A file of 16384 bytes gives at most
// about 23 characters of source for each of its bytes (a glyph block of 67
// characters for the 3 bytes of a glyph, the line of an empty entry, some
// 45 characters, for its 2 directory bytes), so under 400 KiB.
constexpr int TBUF_SIZE = 1 << 20;

// Empties the buffer.
void tbuf_reset();
// Appends a text.
void tbuf_text(const char* text);
// Appends a text, leaving out its carriage returns.
void tbuf_text_lf(const char* text);
// Appends one character.
void tbuf_char(char c);
// Appends a number in decimal, with a minus sign when it is negative: the
// numbers of lists and values, many to a file, without the formatter.
void tbuf_number(int value);
// Appends a text formatted by msg_format (at most 255 characters), without
// the carriage returns that the formatter puts before line feeds: the text
// has bare line feeds, and printing it puts them back.
template <class... A>
void tbuf_format(const char* format, const A&... args) {
  char piece[256];
  msg_format(piece, sizeof piece, format, args...);
  tbuf_text_lf(piece);
}
// The text built so far, zero-terminated.
const char* tbuf_data();
// Its length in bytes.
int tbuf_length();
// True when something did not fit: the text is then incomplete.
bool tbuf_full();
