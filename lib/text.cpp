// STUB
#include "text.h"
bool fname_set_ext(char*, const char*, bool) { return false; }
size_t fname_ext_length(const char*, const char*, bool) { return 0; }
bool num_parse(const char*, uint16_t*) { return false; }
bool num_convert(const char*, uint16_t*, int) { return false; }
bool text_equal_nocase(const char*, const char*) { return false; }
bool text_equal_nocase_n(const char*, const char*, int) { return false; }
const char* text_skip_set(const char* t, const char*) { return t; }
char* text_skip_set(char* t, const char*) { return t; }
const char* text_find_char(const char* t, int) { return t; }
char* text_find_char(char* t, int) { return t; }
void text_copy(char*, const char*) {}
bool text_copy_bounded(char*, size_t, const char*) { return false; }
bool ch_is_alpha(int) { return false; }
bool ch_is_digit(int) { return false; }
bool ch_is_xdigit(int) { return false; }
bool ch_is_lower(int) { return false; }
bool ch_is_upper(int) { return false; }
bool ch_is_space(int) { return false; }
bool ch_is_blank(int) { return false; }
int ch_to_lower(int c) { return c; }
int ch_to_upper(int c) { return c; }
