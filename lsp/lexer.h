// The items of a source text as the compile's reader cuts them, with the
// byte span each takes in the text: for finding the item under the cursor
// and the end of an item whose start the compile told, without compiling.
// The character classes, comments at the start of a token, quoted strings
// with backslash escapes and the length limits are the reader's.
//
// Operations: lex_next, lex_item_end.
#pragma once

#include <cstddef>
#include <string>

// One item: its kind (token.h: TOKEN_STRING or TOKEN_WORD) and byte span.
struct LexItem {
  int kind;      // TOKEN_STRING or TOKEN_WORD
  size_t begin;  // offset of its first byte (the quote of a string)
  size_t end;    // offset just past its last byte (the closing quote)
};

// The next item of text at or after *at, moving *at past it; false at the
// end of the text.
bool lex_next(const std::string& text, size_t* at, LexItem* item);
// The end of the item that begins at offset.
size_t lex_item_end(const std::string& text, size_t offset);
