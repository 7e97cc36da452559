// Glyph definitions for the 4 x 6 pixel font, their two-character aliases,
// the elements of list8 and list16 values, and the "?" and "!" selectors
// that make a list element or a glyph item depend on the configuration.
#include "glyphs.h"

#include <cstdint>
#include <cstring>

#include "diag.h"
#include "fmt.h"
#include "image.h"
#include "labels.h"
#include "parse_state.h"
#include "position.h"
#include "reader.h"
#include "selector.h"
#include "settings.h"
#include "text.h"
#include "warn.h"

namespace {

constexpr int ALIAS_PAIRS = 256 * 256;  // the two-character aliases there can be

struct GlyphRecord {
  unsigned char font_map[FONT_MAP_SIZE];   // glyph c at bytes 3c to 3c + 2
  char aliases[GLYPH_COUNT][2];            // alias of glyph c; zeros for none
  int cursor;                              // font-map byte the next line pair fills
  bool list_begun;                         // the list being read has begun its entry
  TokenRecord dropped;                     // record of an item a selector drops
  // Last, so that the pages of the fields above are the only ones a compile
  // without aliases touches.
  uint16_t alias_glyph[ALIAS_PAIRS];       // by alias: 1 + the highest glyph that has it, or 0
};

GlyphRecord glyphs = {};

// Returned by glyph_alias for a code outside 0 to 255: no alias.
const char NO_ALIAS[2] = {0, 0};

void report_wild_pointer() {
  src_error("INTERNAL ERROR: wild pointer %d\n", glyphs.cursor / GLYPH_BYTES);
}

// A "?" or "!" selector in a list or a glyph definition: either the next
// item is kept (handled as usual by the next call) or read here and dropped,
// unexamined, whatever its kind.
int skip_selector(const char* token) {
  bool not_selected = true;
  if (!selector_match(token, &not_selected)) return PARSE_ERROR;
  const bool drop = (token[0] == '?') ? not_selected : !not_selected;
  if (!drop) return PARSE_GO_ON;
  const int kind = token_next(&glyphs.dropped);
  if (kind == TOKEN_END) {
    src_error("missing data.\n");
    return PARSE_ERROR;
  }
  if (kind == TOKEN_WORD) selector_passed_over(glyphs.dropped.text);
  return PARSE_GO_ON;
}

bool is_selector(const char* text) { return text[0] == '?' || text[0] == '!'; }

// The index of an alias in alias_glyph; 0 for the zero pair, which is no
// alias.
int alias_pair(int c1, int c2) { return ((c1 & 0xFF) << 8) | (c2 & 0xFF); }

// The index of the alias of glyph code.
int alias_pair_of(int code) { return alias_pair(glyphs.aliases[code][0], glyphs.aliases[code][1]); }

// Gives glyph code the alias c1 c2 and keeps alias_glyph in step: the
// alias it had goes to the highest other glyph that has it, if any.
void alias_set(int code, char c1, char c2) {
  const int before = alias_pair_of(code);
  glyphs.aliases[code][0] = c1;
  glyphs.aliases[code][1] = c2;
  if (before != 0 && glyphs.alias_glyph[before] == code + 1) {
    glyphs.alias_glyph[before] = 0;
    for (int other = GLYPH_COUNT - 1; other >= 0; other--) {
      if (alias_pair_of(other) == before) {
        glyphs.alias_glyph[before] = static_cast<uint16_t>(other + 1);
        break;
      }
    }
  }
  const int after = alias_pair_of(code);
  if (after != 0 && glyphs.alias_glyph[after] < code + 1) glyphs.alias_glyph[after] = static_cast<uint16_t>(code + 1);
}

// A number, or else the value of a label defined earlier, for a place bits
// wide; false after both failed, reported by label_lookup with its notes,
// invalid (the message that restates it, of the text) after it.
bool number_or_label(const char* text, int bits, int16_t* value, const char* invalid, LabelNotesFn notes) {
  uint16_t number = 0;
  if (num_parse(text, &number)) {
    *value = static_cast<int16_t>(number);
    warn_number(text, bits);
    return true;
  }
  return label_lookup(text, value, invalid, notes);
}

// The words a list element may be besides a number, a label, a selector
// and LIST_END, for the note of a misspelt one.
constexpr const char* LIST_WORDS[] = {LIST_FONTMAP};

// The notes of a list element that is no label: the keyword it misspells,
// or else the nearest label.
void list_element_notes(const char* name) {
  if (!label_suggest_keyword(name, LIST_WORDS, 1)) label_suggest_at_item(name);
}

// Step 1: the glyph code; the cursor moves to its bitmap.
int glyph_code(const char* text, int* next_state) {
  int16_t value = 0;
  if (!number_or_label(text, 16, &value, "invalid value '%s':\nmust be number or symbol.\n", label_suggest_at_item))
    return PARSE_ERROR;
  if (settings().verbose) msg_print("value num %d\n", static_cast<int>(value));
  const int code = value & 0xff;
  // Negative codes wrap without a word.
  if (value >= GLYPH_COUNT) {
    src_warning("value '%d' is >= 256, %d used.\n", static_cast<int>(value), code);
  } else {
    warn_glyph_code(text, value, code);
  }
  glyphs.cursor = GLYPH_BYTES * code;
  *next_state = EXPGLYPH2;
  return PARSE_GO_ON;
}

// Step 2: the alias; an empty one keeps what the code had.
int glyph_alias_string(const char* text, int* next_state) {
  const size_t length = std::strlen(text);
  if (length != 0) {
    if (length != 2) {
      src_error("glyph abbrev '%s' is not 2 characters long.\n", text);
      return PARSE_ERROR;
    }
    const int code = glyphs.cursor / GLYPH_BYTES;
    if (glyphs.cursor < 0 || code >= GLYPH_COUNT) {
      report_wild_pointer();
      return PARSE_ERROR;
    }
    alias_set(code, text[0], text[1]);
  }
  *next_state = EXPGLYPH3;
  return PARSE_GO_ON;
}

// Steps 3 to 8: glyph lines 1 to 6. An odd line starts its byte afresh, an
// even line completes it and moves the cursor on.
int glyph_line(int step, const char* text, int* next_state) {
  const int row = glyph_row(text);
  if (row < 0) return PARSE_ERROR;
  // Only a caller that skips the code step can get here with the cursor
  // past the map; nothing is written there.
  if (glyphs.cursor < 0 || glyphs.cursor >= FONT_MAP_SIZE) {
    report_wild_pointer();
    return PARSE_ERROR;
  }
  unsigned char& byte = glyphs.font_map[glyphs.cursor];
  if (step % 2 == 1) {
    byte = static_cast<unsigned char>(row << 4);
  } else {
    byte = static_cast<unsigned char>((byte & 0xf0) | row);
    glyphs.cursor++;
  }
  *next_state = step == 8 ? EXPTABLE : EXPGLYPH1 + step;
  return PARSE_GO_ON;
}

// Appends one list element: the first begins the list's entry.
bool list_put(int width, int value) {
  if (!glyphs.list_begun) {
    glyphs.list_begun = true;
    return image_put_entry_value(width, value);
  }
  return image_put_value(width, value);
}

}  // namespace

void glyph_reset() {
  std::memset(glyphs.font_map, 0, sizeof glyphs.font_map);
  // Only the entries of the index that aliases set are cleared.
  for (int code = 0; code < GLYPH_COUNT; code++) glyphs.alias_glyph[alias_pair_of(code)] = 0;
  std::memset(glyphs.aliases, 0, sizeof glyphs.aliases);
  glyphs.cursor = 0;
  glyphs.list_begun = false;
  glyphs.dropped.kind = 0;
  glyphs.dropped.text[0] = 0;
}

int glyph_step(int step, int kind, char* text, int* next_state) {
  const bool token = (kind == TOKEN_WORD);
  if (token && is_selector(text)) return skip_selector(text);
  if (token) {
    if (step == 1) return glyph_code(text, next_state);
    src_error("got '%s' when expecting glyph abbrev or line.\n", text);
    return PARSE_ERROR;
  }
  if (step == 1) {
    src_error("got string when expecting number.\n");
    return PARSE_ERROR;
  }
  if (step == 2) return glyph_alias_string(text, next_state);
  if (step >= 3 && step <= 8) return glyph_line(step, text, next_state);
  return PARSE_ERROR;
}

int glyph_row(const char* text) {
  if (std::strlen(text) != 4) {
    src_error("glyph line '%s' is not 4 characters long.\n", text);
    return -1;
  }
  int row = 0;
  for (int i = 0; i < 4; i++) row = row * 2 + (text[i] == ' ' ? 0 : 1);
  return row;
}

void list_begin() { glyphs.list_begun = false; }

bool list_is_end(const char* token) { return std::strcmp(token, LIST_END) == 0; }

bool list_is_fontmap(const char* token) { return text_equal_nocase(token, LIST_FONTMAP); }

int list_value(int width, char* token, int* next_state) {
  if (list_is_end(token)) {
    *next_state = EXPENTNAME;
    return PARSE_GO_ON;
  }
  if (is_selector(token)) return skip_selector(token);
  if (list_is_fontmap(token)) {
    if (settings().verbose) msg_print("value fontmap\n");
    // Single bytes whatever the width of the list.
    for (int i = 0; i < FONT_MAP_SIZE; i++) {
      if (!list_put(WIDTH_BYTE, glyphs.font_map[i])) return PARSE_ERROR;
    }
    return PARSE_GO_ON;
  }
  int16_t value = 0;
  if (!number_or_label(token, width == WIDTH_BYTE ? 8 : 16, &value, "invalid value '%s':\nMust be number or label.\n",
                       list_element_notes))
    return PARSE_ERROR;
  if (settings().verbose) msg_print("value num %d\n", static_cast<int>(value));
  return list_put(width, value) ? PARSE_GO_ON : PARSE_ERROR;
}

const unsigned char* glyph_font_map() { return glyphs.font_map; }

const char* glyph_alias(int code) {
  if (code < 0 || code >= GLYPH_COUNT) return NO_ALIAS;
  return glyphs.aliases[code];
}

int glyph_alias_lookup(int c1, int c2) {
  const Settings& s = settings();
  // The zero pair is no alias and never matches; its entry stays 0.
  const int code = glyphs.alias_glyph[alias_pair(c1, c2)] - 1;
  if (code >= 0) {
    if (s.glyph_list) msg_print("alias %c%c encountered\n", c1 & 0xFF, c2 & 0xFF);
    return code;
  }
  if (s.glyph_check) {
    diag_report_list(DIAG_WARNING, diag_classic(DIAG_STDOUT), src_item_place(),
                     "alias %c%c encountered, but no glyph\n", msg_args(c1 & 0xFF, c2 & 0xFF).list());
  }
  return -1;
}
