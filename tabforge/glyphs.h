// Glyph definitions (the 4 x 6 font map and the glyph aliases), list8 and
// list16 elements, and the "?" and "!" selectors of lists and glyphs.
//
// Operations: glyph_reset, glyph_step, glyph_row, list_begin, list_value,
// list_is_end, list_is_fontmap, glyph_font_map, glyph_alias,
// glyph_alias_lookup.
#pragma once

// Bytes of one glyph in the font map: six 4-bit rows, two to a byte.
constexpr int GLYPH_BYTES = 3;
// Glyphs of the font map, one for each code 0 to 255.
constexpr int GLYPH_COUNT = 256;
// Bytes of the font map.
constexpr int FONT_MAP_SIZE = GLYPH_COUNT * GLYPH_BYTES;

// Empties the font map, the aliases and the list state for a new compile.
void glyph_reset();
// Handles one item of a glyph definition; step is 1 to 8 (state - 9), kind
// the item's kind from the reader. 0 to go on, with *next_state set to the
// state that comes next when it is another one; 2 after an error.
int glyph_step(int step, int kind, char* text, int* next_state);
// The 4-bit row of a glyph line; -1 after reporting a bad length (a step of
// glyph_step; public for tests).
int glyph_row(const char* text);
// The element that ends a list, and the one that stores the font map.
constexpr const char* LIST_END = ".";
constexpr const char* LIST_FONTMAP = "fontmap";
// True when a list element is LIST_END.
bool list_is_end(const char* token);
// True when a list element is LIST_FONTMAP, which is matched in any letter
// case.
bool list_is_fontmap(const char* token);
// Marks the start of a list: its first element begins the entry.
void list_begin();
// Handles one token of a list8 (width 1) or list16 (width 2); 0, with
// *next_state set when the list has ended, or 2.
int list_value(int width, char* token, int* next_state);
// The font map, 768 bytes (for tests; a "fontmap" list element copies it).
const unsigned char* glyph_font_map();
// The two alias characters of glyph code (both zero for none).
const char* glyph_alias(int code);
// The highest glyph code whose alias is c1 c2, or -1 (the step of ^/ and ^?;
// public for tests).
int glyph_alias_lookup(int c1, int c2);
