// The bounded buffer of the source text that -decompile builds. What does
// not fit is dropped and remembered, so that the caller refuses the text
// rather than printing a part of it.
#include "text_buffer.h"

#include <cstdint>

#include "text.h"

namespace {

struct OutState {
  char text[DOUT_SIZE + 1];  // the source text built so far, and room for its terminator
  int length;                // bytes of text in use
  bool full;                 // something was dropped for want of room
};

OutState out_text = {{}, 0, false};

}  // namespace

void dout_reset() {
  out_text.length = 0;
  out_text.full = false;
}

void dout_char(char c) {
  if (out_text.length >= DOUT_SIZE) {
    out_text.full = true;
    return;
  }
  out_text.text[out_text.length++] = c;
}

void dout_text(const char* text) {
  for (; *text != '\0'; text++) dout_char(*text);
}

void dout_text_lf(const char* text) {
  for (; *text != '\0'; text++)
    if (*text != '\r') dout_char(*text);
}

void dout_number(int value) {
  char digits[NUM_DECIMAL_SIZE];
  num_to_decimal(digits, value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value));
  if (value < 0) dout_char('-');
  dout_text(digits);
}

const char* dout_data() {
  out_text.text[out_text.length] = '\0';
  return out_text.text;
}

int dout_length() { return out_text.length; }

bool dout_full() { return out_text.full; }
