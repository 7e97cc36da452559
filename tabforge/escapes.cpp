// Caret escapes in quoted strings, resolved at compile time, and the
// encoding of key sequences into (code, kind) pairs.
#include "escapes.h"

#include <cstdint>
#include <cstring>

#include "charset.h"
#include "events.h"
#include "fmt.h"
#include "glyphs.h"
#include "labels.h"
#include "position.h"
#include "reader.h"
#include "settings.h"
#include "text.h"
#include "token.h"
#include "warn.h"

namespace {

// A string never grows past this many characters by a code page or
// language insertion: only 768 - L characters go in for a string of L, so
// a string stays within the longest the reader accepts.
constexpr int EXPAND_LIMIT = TOKEN_MAX + 1;

// Room of the key work area: two bytes for every character a string can
// hold, and a little for the digits of a label value at the very end.
constexpr int KEY_WORK_SIZE = 2 * STRING_ROOM + 16;

// The most bytes an encoded key sequence may have: it is copied back over
// the string, whose room is STRING_ROOM bytes; kept even, like every pair run.
constexpr int KEY_MAX_BYTES = (STRING_ROOM / 2) * 2;

// Kinds of a key sequence pair.
constexpr unsigned char KEY_CHAR = 0;     // the code byte is a character
constexpr unsigned char KEY_NUMBER = 1;   // the code byte is a decimal code

// State of the escapes: the key sequence encoder's pairs, the text of -c or
// -l as the code page of -charset stores it, and while an observer listens
// where each byte of the string expanded last came from and the place of
// the ^! label being looked up.
struct KeyState {
  unsigned char work[KEY_WORK_SIZE];  // the pairs built so far
  int length;                         // bytes of work in use
  bool overflow;                      // a pair did not fit in KEY_MAX_BYTES
  char option_text[EXPAND_LIMIT + 1]; // a -c or -l text in the code page, as much as an insertion can use
  bool mapped;                        // an observer listens, or notes are kept: from is kept
  int16_t from[STRING_ROOM + 1];      // each byte's index in the string as read, or -1 for one an escape made
  KeyLabelPlace label;                // the ^! label being looked up
  uint32_t label_offset;              // the file offset of its first character, when spelled out
  int label_start;                    // its first character's index in the expanded string
  int label_length;                   // and its length
};

KeyState keyseq;

// Notes, while the bytes' origins are kept, that removed bytes at pos of a
// string that ends at end gave way to inserted bytes that an escape made.
void map_edit(int pos, int removed, int inserted, int end) {
  if (!keyseq.mapped) return;
  std::memmove(keyseq.from + pos + inserted, keyseq.from + pos + removed,
               static_cast<size_t>(end - (pos + removed) + 1) * sizeof keyseq.from[0]);
  for (int i = pos; i < pos + inserted; i++) keyseq.from[i] = -1;
}

// Removes count characters at pos of a string whose (tracked) end is *end;
// the terminator moves along.
void text_cut(char* text, int* end, int pos, int count) {
  map_edit(pos, count, 0, *end);
  std::memmove(text + pos, text + pos + count, static_cast<size_t>(*end - (pos + count) + 1));
  *end -= count;
}

// Replaces the two escape characters at pos by the start of insert, cut so
// that the string stays within EXPAND_LIMIT; the position behind it.
int text_insert_cut(char* text, int* end, int pos, const char* insert) {
  int room = EXPAND_LIMIT - *end;
  if (room < 0) room = 0;
  int n = static_cast<int>(std::strlen(insert));
  if (n > room) n = room;
  // Never more than the buffer holds, whatever length the caller handed in.
  if (*end - 2 + n > STRING_ROOM - 1) n = STRING_ROOM - 1 - (*end - 2);
  if (n < 0) n = 0;
  map_edit(pos, 2, n, *end);
  std::memmove(text + pos + n, text + pos + 2, static_cast<size_t>(*end - (pos + 2) + 1));
  std::memcpy(text + pos, insert, static_cast<size_t>(n));
  *end += n - 2;
  return pos + n;
}

// Replaces the four characters of an alias escape at *pos (caret, mark and
// the two alias characters) by the code of the glyph with that alias and
// steps past it; false, with nothing changed, when no glyph has the alias.
bool text_put_glyph(char* text, int* end, int* pos) {
  int code = glyph_alias_lookup(static_cast<unsigned char>(text[*pos + 2]),
                                static_cast<unsigned char>(text[*pos + 3]));
  if (code < 0) return false;
  map_edit(*pos, 1, 1, *end);
  text[*pos] = static_cast<char>(code);
  text_cut(text, end, *pos + 1, 3);
  (*pos)++;
  return true;
}

// Appends one pair to the key work area; false once it is full.
bool key_put(int code, unsigned char kind) {
  if (keyseq.length + 2 > KEY_MAX_BYTES) {
    keyseq.overflow = true;
    return false;
  }
  keyseq.work[keyseq.length++] = static_cast<unsigned char>(code & 0xFF);
  keyseq.work[keyseq.length++] = kind;
  return true;
}

// Appends a label value in decimal, one (digit, 0) pair per digit, with a
// leading '-' pair for a negative value.
void key_put_decimal(int16_t value) {
  int32_t v = value;
  if (v < 0) {
    key_put('-', KEY_CHAR);
    v = -v;
  }
  char digits[NUM_DECIMAL_SIZE];
  num_to_decimal(digits, static_cast<uint32_t>(v));
  for (const char* d = digits; *d != '\0'; d++) key_put(*d, KEY_CHAR);
}

// The text of -c or -l (named option) as a string of the target takes it:
// with -charset in the code page; otherwise value itself. nullptr after the
// report of a character the page cannot store.
const char* target_text(const char* value, const char* option, bool target) {
  const CharsetPage* page = settings().charset;
  if (!target || page == nullptr) return value;
  uint32_t unstorable = 0;
  char* room = keyseq.option_text;
  if (charset_encode_text(page, value, room, sizeof keyseq.option_text, &unstorable) >= 0) return room;
  char shown[CHARSET_DESCRIBE_SIZE];
  charset_describe(unstorable, shown);
  src_error("character %s of the %s text cannot be stored in code page %s.\n", shown, option, charset_name(page));
  return nullptr;
}

// Where the name of a ^! label, the bytes [start, stop) of the string that
// key_encode reads, stands in the source: spelled out when each of its
// characters is one source byte, one after the other in the file of the
// string, the first at *offset.
KeyLabelPlace name_place(int start, int stop, uint32_t* offset) {
  if (!keyseq.mapped || stop <= start) return KEY_LABEL_HIDDEN;
  uint32_t first = 0;
  for (int k = start; k < stop; k++) {
    const uint32_t at = keyseq.from[k] < 0 ? SOURCE_NO_PLACE : source_string_place(keyseq.from[k]);
    if (at == SOURCE_NO_PLACE || (k > start && at != first + static_cast<uint32_t>(k - start))) return KEY_LABEL_HIDDEN;
    if (k == start) first = at;
  }
  *offset = first;
  return KEY_LABEL_SPELLED;
}

// The place of the ^! label being looked up, for a fix-it: when it is
// spelled out on the first line of the key string (no byte of the string
// before it was dropped, or made of two, by the reader), its bytes there.
bool label_fix_place(DiagPlace* at) {
  if (keyseq.label != KEY_LABEL_SPELLED) return false;
  const DiagPlace& string = src_item_place();
  const int index = keyseq.from[keyseq.label_start];
  const int64_t quote = static_cast<int64_t>(string.line_offset) + string.column - 1;
  if (string.line_offset < 0 || index < 0 || keyseq.label_offset != quote + 1 + index) return false;
  *at = DiagPlace{string.file, string.line, static_cast<int>(keyseq.label_offset - string.line_offset + 1),
                  keyseq.label_length, string.line_offset};
  return true;
}

// The notes of a ^! label not found: the nearest label, and where the name
// is spelled out the fix-it that puts that label there.
[[gnu::cold]] void key_label_notes(const char* name) {
  DiagPlace at = {};
  label_suggest(name, label_fix_place(&at) ? &at : nullptr);
}

// True for the characters behind a caret that give their code XOR 0x40.
bool key_is_control_mark(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || c == '@' || c == '[' || c == '\\' || c == ']' ||
         c == '^' || c == '_';
}

}  // namespace

bool string_expand(char* text, bool target) {
  const Settings& s = settings();
  // The end is tracked rather than measured: a glyph code 0 put into the
  // string ends it for later use, but the scan goes on to the old end.
  int end = static_cast<int>(std::strlen(text));
  keyseq.mapped = events_listening() || diag_notes_wanted(DIAG_ERROR);
  if (keyseq.mapped)
    for (int k = 0; k <= end; k++) keyseq.from[k] = static_cast<int16_t>(k);
  int i = 0;
  while (i < end) {
    // Straight to the next caret; one in the last place escapes nothing.
    const void* caret = std::memchr(text + i, '^', static_cast<size_t>(end - i));
    if (caret == nullptr) break;
    i = static_cast<int>(static_cast<const char*>(caret) - text);
    if (i + 1 >= end) break;
    switch (text[i + 1]) {
      case '$':
        if (s.code_page == nullptr) {
          src_error("^$ but no -c option.\n");
          return false;
        }
        {
          const char* insert = target_text(s.code_page, "-c", target);
          if (insert == nullptr) return false;
          i = text_insert_cut(text, &end, i, insert);
        }
        break;
      case '%':
        if (s.language == nullptr) {
          src_error("^%% but no -l option.\n");
          return false;
        }
        {
          const char* insert = target_text(s.language, "-l", target);
          if (insert == nullptr) return false;
          i = text_insert_cut(text, &end, i, insert);
        }
        break;
      case '&':
        map_edit(i, 1, 1, end);
        text[i] = s.config_char;
        text_cut(text, &end, i + 1, 1);
        i++;
        break;
      case '/': {
        if (end - (i + 2) < 2) {
          src_error("missing alias for ^/.\n");
          return false;
        }
        if (!text_put_glyph(text, &end, &i)) {
          // Only the ^/ goes; the two characters stay and are not rescanned.
          text_cut(text, &end, i, 2);
          i += 2;
        }
        break;
      }
      case '?': {
        if (end - (i + 2) < 2) {
          // "aliase" is misspelt on purpose: the message reads as it always has.
          src_error("missing aliase for ^?.\n");
          return false;
        }
        if (!text_put_glyph(text, &end, &i)) text_cut(text, &end, i, 4);
        break;
      }
      default:
        // Any other escape stays as it is, and so does the character behind.
        i += 2;
        break;
    }
  }
  return true;
}

KeyLabelPlace key_label_place(uint32_t* offset) {
  if (keyseq.label == KEY_LABEL_SPELLED) *offset = keyseq.label_offset;
  return keyseq.label;
}

int key_encode(char* text) {
  keyseq.length = 0;
  keyseq.overflow = false;
  int i = 0;
  while (text[i] != 0 && !keyseq.overflow) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c != '^') {
      key_put(c, KEY_CHAR);
      i++;
      continue;
    }
    unsigned char n = static_cast<unsigned char>(text[i + 1]);
    if (n == 0) break;  // a caret at the end gives nothing
    if (ch_is_digit(n)) {
      // The longest digit run; its value modulo 256, digit by digit.
      int value = 0;
      int j = i + 1;
      while (ch_is_digit(static_cast<unsigned char>(text[j]))) {
        value = (value * 10 + (text[j] - '0')) & 0xFF;
        j++;
      }
      // The escape is shown on its own, its end held off for the while.
      const char held = text[j];
      text[j] = 0;
      warn_key_code(text + i, value);
      text[j] = held;
      key_put(value, KEY_NUMBER);
      i = j;
    } else if (key_is_control_mark(n)) {
      key_put(n ^ 0x40, KEY_CHAR);
      i += 2;
    } else if (n == 0x7F) {
      key_put(0x3F, KEY_CHAR);
      i += 2;
    } else if (n == '=') {
      key_put('^', KEY_CHAR);
      i += 2;
    } else if (n == ':') {
      key_put(1, KEY_NUMBER);
      i += 2;
    } else if (n == '!') {
      // The label name runs to the next backquote or the end; it is looked
      // up in place, the backquote held off by a terminator for the while.
      int start = i + 2;
      int stop = start;
      while (text[stop] != 0 && text[stop] != '`') stop++;
      char held = text[stop];
      text[stop] = 0;
      int16_t value = 0;
      keyseq.label = name_place(start, stop, &keyseq.label_offset);
      keyseq.label_start = start;
      keyseq.label_length = stop - start;
      bool found = label_lookup(text + start, &value, nullptr, key_label_notes);
      keyseq.label = KEY_LABEL_NONE;
      text[stop] = held;
      if (!found) return -1;
      key_put_decimal(value);
      i = held != 0 ? stop + 1 : stop;
    } else {
      // Any other escape, lower-case letters included, is dropped.
      i += 2;
    }
  }
  if (keyseq.overflow) {
    src_error("key sequence too long.\n");
    return -1;
  }
  std::memcpy(text, keyseq.work, static_cast<size_t>(keyseq.length));
  return keyseq.length;
}

int string_escape_length(const char* text, int length, int at, bool key) {
  if (at < 0 || at + 1 >= length || text[at] != '^') return 0;
  const unsigned char n = static_cast<unsigned char>(text[at + 1]);
  switch (n) {
    case '$':
    case '%':
    case '&':
      return 2;
    case '/':
    case '?':
      return length - at < 4 ? length - at : 4;
    default:
      break;
  }
  if (!key) return 0;
  if (ch_is_digit(n)) {
    int j = at + 1;
    while (j < length && ch_is_digit(static_cast<unsigned char>(text[j]))) j++;
    return j - at;
  }
  if (n == '!') {
    int stop = at + 2;
    while (stop < length && text[stop] != '`') stop++;
    return (stop < length ? stop + 1 : stop) - at;
  }
  return n == 0 ? 0 : 2;
}
