// The bounded buffer of the source text that -decompile builds, and of each
// line of -compare. What does not fit is dropped and remembered, so that the
// caller refuses the text rather than printing a part of it.
#include "text_buffer.h"

#include <cstdint>

#include "text.h"

namespace {

struct OutState {
  char text[TBUF_SIZE + 1];  // the source text built so far, and room for its terminator
  int length;                // bytes of text in use
  bool full;                 // something was dropped for want of room
};

OutState out_text = {{}, 0, false};

}  // namespace

void tbuf_reset() {
  out_text.length = 0;
  out_text.full = false;
}

void tbuf_char(char c) {
  if (out_text.length >= TBUF_SIZE) {
    out_text.full = true;
    return;
  }
  out_text.text[out_text.length++] = c;
}

void tbuf_text(const char* text) {
  for (; *text != '\0'; text++) tbuf_char(*text);
}

void tbuf_text_lf(const char* text) {
  for (; *text != '\0'; text++)
    if (*text != '\r') tbuf_char(*text);
}

void tbuf_number(int value) {
  char digits[NUM_DECIMAL_SIZE];
  num_to_decimal(digits, value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value));
  if (value < 0) tbuf_char('-');
  tbuf_text(digits);
}

const char* tbuf_data() {
  out_text.text[out_text.length] = '\0';
  return out_text.text;
}

int tbuf_length() { return out_text.length; }

bool tbuf_full() { return out_text.full; }
