// The items of a source as a compile reads them, for the canonical layout
// (canon_layout.h): where each one stands in the text (its bytes, after any
// ignored characters before it), its kind, what its text is (a statement
// keyword, a list keyword, a selector, white space), and the parser state
// before it, which tells what the item is to its statement. They come from
// the compile's observer (events.h), with the places the reader gives its
// items, so the reader is the one lexer. A later compile can be
// checked against them: the same items, kind and text, in the same order.
//
// Only the items of the text compiled count: those of its include files,
// and one that begins in an include file and runs on past its end, are
// passed over.
//
// Operations: citem_collect, citem_check, citem_stop, citem_count,
// citem_at, citem_overflowed, citem_ran_on, citem_same,
// citem_starts_statement.
#pragma once

#include <cstdint>

// Items kept at the most; a source with more is not laid out.
constexpr int CITEM_MAX = 1 << 18;

// What an item's text is, as far as its layout cares.
enum CitemTag : unsigned char {
  CITEM_PLAIN,        // anything else: a name, a number, a label, a string
  CITEM_TABLE,        // the token "table" or "menu"
  CITEM_STATEMENT,    // the token "glyph" or "include"
  CITEM_LIST,         // the token "list8" or "list16"
  CITEM_ALTERNATIVE,  // a token that begins with "_"
  CITEM_SELECTOR,     // a token that begins with "?" or "!"
  CITEM_BLANK,        // a token of white space (after ignored characters)
};

// One item of the text.
struct Citem {
  int32_t begin;          // offset of its first byte
  int32_t end;            // offset just past its last byte
  uint32_t digest;        // of its kind and text, for citem_check
  unsigned char state;    // the parser state before it (ParserState)
  unsigned char kind;     // TOKEN_STRING or TOKEN_WORD
  unsigned char tag;      // CitemTag
};

// The compiles that follow collect their items afresh.
void citem_collect();
// The compiles that follow are checked against the items collected.
void citem_check();
// No compile is observed any more (the observer is unset).
void citem_stop();
// The items collected.
int citem_count();
// Item i of those collected, 0 <= i < citem_count().
const Citem& citem_at(int i);
// True when the compile collected had more than CITEM_MAX items.
bool citem_overflowed();
// True when an item of an include file ran on past its end into the text
// of the compile collected: bytes of the text that no item of its own
// accounts for.
bool citem_ran_on();
// True when the compile checked last read exactly the items collected.
bool citem_same();
// True when item i begins a statement: a "table", "menu", "glyph" or
// "include" keyword where the parser takes one.
bool citem_starts_statement(int i);
