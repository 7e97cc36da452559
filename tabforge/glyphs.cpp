// STUB
#include "glyphs.h"
namespace { unsigned char map[FONT_MAP_SIZE]; char al[3]; }
void glyph_reset() {}
int glyph_step(int, int, char*) { return 0; }
int glyph_row(const char*) { return -1; }
void list_begin() {}
int list_value(int, char*) { return 0; }
const unsigned char* glyph_font_map() { return map; }
const char* glyph_alias(int) { return al; }
