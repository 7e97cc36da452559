// STUB
#include "escapes.h"
bool string_expand(char*) { return true; }
int key_encode(char*) { return 0; }
int glyph_alias_lookup(int, int) { return -1; }
