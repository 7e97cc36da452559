// The tables of the code pages that -charset knows, made when tabforge is
// built (charset_gen.cpp writes charset_tables.cpp into the build tree from
// the C library's iconv). Only charset.cpp reads them.
#pragma once

#include <cstdint>

// A byte that the page gives no character.
constexpr uint16_t CHARSET_PAGE_NONE = 0xFFFF;

// One code page: the character (a code point) of each byte.
struct CharsetPage {
  const char* key;           // what its spellings come to once charset.cpp has cut them
  const char* name;          // its name in messages: "437", "iso-8859-1"
  uint16_t to_unicode[256];  // the character of each byte, or CHARSET_PAGE_NONE
};

extern const CharsetPage CHARSET_PAGES[];
extern const int CHARSET_PAGE_COUNT;
// The names of the pages, in their order, set apart by ", ".
extern const char CHARSET_KNOWN[];
