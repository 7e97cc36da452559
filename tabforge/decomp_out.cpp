// The bounded buffer of the source text that -decompile builds. What does
// not fit is dropped and remembered, so that the caller refuses the text
// rather than printing a part of it.
#include "decomp_out.h"

namespace {

struct OutState {
  char text[DOUT_SIZE + 1];  // the source text built so far, and room for its terminator
  int length;                // bytes of text in use
  bool full;                 // something was dropped for want of room
};

OutState O = {{}, 0, false};

}  // namespace

void dout_reset() {
  O.length = 0;
  O.full = false;
}

void dout_char(char c) {
  if (O.length >= DOUT_SIZE) {
    O.full = true;
    return;
  }
  O.text[O.length++] = c;
}

void dout_text(const char* text) {
  for (; *text != '\0'; text++) dout_char(*text);
}

void dout_text_lf(const char* text) {
  for (; *text != '\0'; text++)
    if (*text != '\r') dout_char(*text);
}

void dout_number(int value) {
  char digits[12];
  int n = 0;
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (value < 0) dout_char('-');
  while (n > 0) dout_char(digits[--n]);
}

const char* dout_data() {
  O.text[O.length] = '\0';
  return O.text;
}

int dout_length() { return O.length; }

bool dout_full() { return O.full; }
