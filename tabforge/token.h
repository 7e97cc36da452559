// The token record: what the reader hands the parser for each item of the
// source, and the sizes that follow from the longest item.
#pragma once

// Kinds of item (the record's kind byte).
constexpr int TOKEN_END = 1;     // the top-level file has ended; no text
constexpr int TOKEN_STRING = 2;  // a quoted string, escapes replaced
constexpr int TOKEN_WORD = 3;    // a token: a run of one class, or ","

// Longest text the reader gives a string or a token.
constexpr int TOKEN_MAX = 767;
// The length the reader's too-long reports name: the longest accepted.
constexpr int TOKEN_LIMIT_SHOWN = TOKEN_MAX - 1;
// Bytes of the record: the kind byte and the room of the text.
constexpr int TOKEN_RECORD_SIZE = 2304;
// Room for text behind the kind byte; the handlers edit the text in place.
constexpr int STRING_ROOM = TOKEN_RECORD_SIZE - 1;

// The reader needs the kind, the longest text and its terminator.
static_assert(TOKEN_MAX + 2 <= TOKEN_RECORD_SIZE, "the longest item fits the record");
// A key sequence takes two bytes per character of its string, which comes
// from the reader with at most TOKEN_MAX characters.
static_assert(2 * TOKEN_MAX + 1 <= STRING_ROOM, "the longest key sequence fits the record");

// One item: its kind and its zero-terminated text.
struct TokenRecord {
  char kind;               // TOKEN_END, TOKEN_STRING or TOKEN_WORD
  char text[STRING_ROOM];  // the text, zero-terminated
};

static_assert(sizeof(TokenRecord) == TOKEN_RECORD_SIZE, "the record is its kind byte and its text");
