// Value forms for -decompile and -compare, and what makes each one rebuild
// its bytes:
//
// - a quoted string stores its characters and a zero byte. The characters
//   must hold no zero byte and be at most 766 (a longer string draws the
//   tokenizer's report), and no caret may start one of the string escapes
//   ^$ ^% ^& ^/ ^?, which every quoted string passes through. Characters
//   that are not printable, the quote and the backslash are written with
//   backslash escapes, which the tokenizer turns back into the byte. With
//   -charset a byte from 0x80 up that the code page shows as a printable
//   character is that character in UTF-8, which the compile with the same
//   -charset stores as the byte again; it counts as printable.
// - a number of automatic width: one byte for 0 to 127, two bytes for every
//   other 16-bit value.
// - a key sequence: pairs of a code and a kind byte 0 or 1. A character
//   pair is written as the character, or as the caret escape of its code
//   (^@ to ^_ for the codes below 32, ^= for the caret); a pair of kind 1
//   as ^ and its code in decimal, or ^: for code 1. A digit character right
//   after a decimal code would join its digit run, so such bytes are not a
//   key unless the code is 1.
// - list16 and list8: any words, any bytes; list8 takes every value of at
//   least one byte, and key "" the value of no bytes, so every entry has a
//   form. The file does not say which of them an entry was, nor whether it
//   was a string or a key: the form is the reading that looks most like
//   what a source writes. Words are taken when half of them are numbers
//   from -256 to 255 (a high byte of 00 or FF), or all of them numbers
//   near 0 (a high byte near 00 or FF under a low byte that is not small),
//   written signed as a source writes -1; else bytes.
#include "value_forms.h"

#include <cstdint>

#include "charset.h"
#include "settings.h"
#include "text_buffer.h"
#include "token.h"

namespace {

// Longest string or key text that the tokenizer takes without a report.
constexpr int TEXT_MAX = TOKEN_LIMIT_SHOWN;
static_assert(TEXT_MAX == 766, "the longest text the reader takes whole");
// Elements of a list written on one line.
constexpr int LIST_LINE = 16;

// Printable ASCII, the space included; with -charset also a byte that the
// code page shows as a printable character.
bool printable(unsigned char c) {
  if (c >= 0x20 && c <= 0x7E) return true;
  const CharsetPage* page = settings().charset;
  return c >= 0x80 && page != nullptr && charset_shows(page, c);
}

// Printable, or a tab, line feed or carriage return.
bool texty(unsigned char c) { return printable(c) || c == '\t' || c == '\n' || c == '\r'; }

// True when the characters (no zero among them) pass the string escapes
// unchanged: the scan takes a caret and the character after it together.
bool survives_escapes(const unsigned char* text, int length) {
  for (int i = 0; i + 1 < length;) {
    if (text[i] != '^') {
      i++;
      continue;
    }
    unsigned char next = text[i + 1];
    if (next == '$' || next == '%' || next == '&' || next == '/' || next == '?') return false;
    i += 2;
  }
  return true;
}

// True when a quoted string stores exactly these bytes.
bool is_string(const unsigned char* bytes, int length) {
  if (length < 1 || length - 1 > TEXT_MAX || bytes[length - 1] != 0) return false;
  for (int i = 0; i < length - 1; i++)
    if (bytes[i] == 0) return false;
  return survives_escapes(bytes, length - 1);
}

// True when a number of automatic width stores exactly these bytes.
bool is_number(const unsigned char* bytes, int length) {
  if (length == 1) return bytes[0] <= 127;
  if (length != 2) return false;
  int value = bytes[0] | (bytes[1] << 8);
  return value > 127;
}

// True when the pair after the one at i is a digit character, which would
// join the digit run of a decimal code at i.
bool digit_after(const unsigned char* bytes, int length, int i) {
  return i + 2 < length && bytes[i + 3] == 0 && bytes[i + 2] >= '0' && bytes[i + 2] <= '9';
}

// Characters of the key text for the pair at i (after the tokenizer), or -1
// when the pairs from i cannot be written so.
int key_pair_chars(const unsigned char* bytes, int length, int i) {
  unsigned char code = bytes[i];
  unsigned char kind = bytes[i + 1];
  if (kind > 1) return -1;
  if (kind == 0) return (code < 0x20 || code == '^') ? 2 : 1;
  if (code == 1) return 2;  // ^1, or ^: before a digit
  if (digit_after(bytes, length, i)) return -1;
  return code >= 100 ? 4 : code >= 10 ? 3 : 2;
}

// True when the bytes are a key sequence that reads as one: a single
// control letter (^A to ^Z), or at least half of the pairs printable
// characters or key codes.
bool is_key(const unsigned char* bytes, int length) {
  if (length < 2 || length % 2 != 0) return false;
  int chars = 0;
  int readable = 0;
  for (int i = 0; i < length; i += 2) {
    int n = key_pair_chars(bytes, length, i);
    if (n < 0) return false;
    chars += n;
    if (bytes[i + 1] == 1 || printable(bytes[i])) readable++;
  }
  if (length == 2 && bytes[1] == 0 && bytes[0] >= 1 && bytes[0] <= 26) return true;
  return chars <= TEXT_MAX && 2 * readable >= length / 2;
}

// Largest distance of a word's high byte from 00 or FF for the word to
// read as a number a source would write in a list16: from -4096 to 4095.
constexpr int WORD_HIGH_NEAR = 0x0F;
// Smallest low byte, other than 0, of such a word whose high byte is not 00
// or FF.
constexpr int WORD_LOW_FAR = 0x10;

// True when the word of low byte low and high byte high reads as a number
// of a list16 rather than as two bytes of a list8: a high byte of 00 or FF
// (a number from -256 to 255), or one near them under a low byte that is
// 0 or not small. Two small bytes (list8 1 2) read as bytes, while 1000 (E8
// 03), 300 (2C 01), 512 (00 02) and -300 (D4 FE) read as words.
bool word_like(unsigned char low, unsigned char high) {
  const int near = high < 0x80 ? high : 0xFF - high;
  if (near == 0) return true;
  return near <= WORD_HIGH_NEAR && (low == 0 || low >= WORD_LOW_FAR);
}

// True when the bytes read as the words of a list16: an even number of
// them, and at least half of the words with a high byte of 00 or FF, or
// every word word_like.
bool is_words(const unsigned char* bytes, int length) {
  if (length % 2 != 0) return false;
  const int count = length / 2;
  if (count == 1) return true;
  int small = 0;
  int near = 0;
  for (int i = 0; i < length; i += 2) {
    if (bytes[i + 1] == 0x00 || bytes[i + 1] == 0xFF) small++;
    if (word_like(bytes[i], bytes[i + 1])) near++;
  }
  return 2 * small >= count || near == count;
}

// A byte as a hexadecimal escape of two digits.
void put_hex(unsigned char c) { tbuf_format("\\x%02X", static_cast<int>(c)); }

// A character of a quoted string, escaped where the tokenizer needs it.
void put_string_char(unsigned char c) {
  if (c == '"' || c == '\\') {
    tbuf_char('\\');
    tbuf_char(static_cast<char>(c));
  } else if (c >= 0x20 && c <= 0x7E) {
    tbuf_char(static_cast<char>(c));
  } else if (printable(c)) {
    char character[4];
    const int n = charset_utf8_encode(charset_to_unicode(settings().charset, c), character);
    for (int i = 0; i < n; i++) tbuf_char(character[i]);
  } else if (c == '\t') {
    tbuf_text("\\t");
  } else if (c == '\n') {
    tbuf_text("\\n");
  } else if (c == '\r') {
    tbuf_text("\\r");
  } else {
    put_hex(c);
  }
}

// A key sequence as key and its quoted string.
void write_key(const unsigned char* bytes, int length) {
  tbuf_text("key \"");
  for (int i = 0; i < length; i += 2) {
    unsigned char code = bytes[i];
    if (bytes[i + 1] == 1) {
      if (code == 1 && digit_after(bytes, length, i)) {
        tbuf_text("^:");
      } else {
        tbuf_char('^');
        tbuf_number(code);
      }
    } else if (code == '^') {
      tbuf_text("^=");
    } else if (code < 0x20) {
      tbuf_char('^');
      put_string_char(static_cast<unsigned char>(code ^ 0x40));
    } else {
      put_string_char(code);
    }
  }
  tbuf_char('"');
}

// A list16 of words or a list8 of bytes, up to its "." and the comment; on
// one line when it has few elements or one_line asks for it.
void write_list(bool words, const unsigned char* bytes, int length, const char* comment, bool one_line) {
  const int step = words ? 2 : 1;
  const int count = length / step;
  tbuf_text(words ? "list16" : "list8");
  one_line = one_line || count <= LIST_LINE;
  if (!one_line) {
    tbuf_text(comment);
    tbuf_char('\n');
  }
  for (int k = 0; k < count; k++) {
    if (!one_line && k % LIST_LINE == 0) {
      if (k > 0) tbuf_char('\n');
      tbuf_text("    ");
    } else {
      tbuf_char(' ');
    }
    if (words)
      tbuf_number(static_cast<int16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8)));
    else
      tbuf_number(bytes[k]);
  }
  tbuf_text(" .");
  if (one_line) tbuf_text(comment);
}

}  // namespace

// In order of preference: a string of printable characters; a number; a
// string of which at least half the characters are printable, tabs, line
// feeds or carriage returns; a key sequence that reads as one; words; bytes.
FormKind form_choose(const unsigned char* bytes, int length) {
  if (length == 0) return FORM_EMPTY;
  const bool string = is_string(bytes, length);
  int plain = 0;
  int text = 0;
  for (int i = 0; i < length - 1; i++) {
    if (printable(bytes[i])) plain++;
    if (texty(bytes[i])) text++;
  }
  const int chars = length - 1;
  if (string && chars >= 1 && plain == chars) return FORM_STRING;
  if (is_number(bytes, length)) return FORM_NUMBER;
  if (string && chars >= 1 && 2 * text >= chars) return FORM_STRING;
  if (is_key(bytes, length)) return FORM_KEY;
  if (is_words(bytes, length)) return FORM_LIST16;
  return FORM_LIST8;
}

namespace {

// The value in the form chosen, then the comment; lists on one line when
// one_line asks for it.
void write_value(FormKind form, const unsigned char* bytes, int length, const char* comment, bool one_line) {
  switch (form) {
    case FORM_EMPTY:
      tbuf_text("key \"\"");
      break;
    case FORM_STRING:
      tbuf_char('"');
      for (int i = 0; i < length - 1; i++) put_string_char(bytes[i]);
      tbuf_char('"');
      break;
    case FORM_NUMBER:
      if (length == 1)
        tbuf_number(bytes[0]);
      else
        tbuf_number(static_cast<int16_t>(bytes[0] | (bytes[1] << 8)));
      break;
    case FORM_KEY:
      write_key(bytes, length);
      break;
    case FORM_LIST16:
    case FORM_LIST8:
      write_list(form == FORM_LIST16, bytes, length, comment, one_line);
      return;
  }
  tbuf_text(comment);
}

// Row line (0 to 5) of a glyph's bitmap as a quoted string of X and blanks.
void put_glyph_row(const unsigned char* bitmap, int line) {
  int row = form_glyph_row(bitmap, line);
  tbuf_char('"');
  for (int bit = 3; bit >= 0; bit--) tbuf_char((row >> bit) & 1 ? 'X' : ' ');
  tbuf_char('"');
}

}  // namespace

void form_write(FormKind form, const unsigned char* bytes, int length, const char* comment) {
  write_value(form, bytes, length, comment, false);
}

void form_write_line(FormKind form, const unsigned char* bytes, int length) {
  write_value(form, bytes, length, "", true);
}

int form_glyph_row(const unsigned char* bitmap, int line) {
  return (line % 2 == 0) ? bitmap[line / 2] >> 4 : bitmap[line / 2] & 0x0F;
}

void form_glyph(int code, const unsigned char* bitmap) {
  tbuf_text("glyph ");
  tbuf_number(code);
  tbuf_text(" \"\"\n");
  for (int line = 0; line < FORM_GLYPH_ROWS; line++) {
    tbuf_text("  ");
    put_glyph_row(bitmap, line);
    tbuf_char('\n');
  }
}

void form_glyph_rows(const unsigned char* bitmap) {
  for (int line = 0; line < FORM_GLYPH_ROWS; line++) {
    if (line > 0) tbuf_char(' ');
    put_glyph_row(bitmap, line);
  }
}
