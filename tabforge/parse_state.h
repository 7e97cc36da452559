// The states of the statement parser and the results of its handlers. The
// parser (parser.h) owns the state machine; the handlers it hands items to
// in other modules say which state comes next.
#pragma once

// The parser states; the verbose trace prints their names.
enum ParserState {
  EXPTABLE = 0,      // a statement keyword
  EXPTABNAME = 1,    // a table name
  EXPENTNAME = 2,    // an entry name, an alternative or a keyword
  EXPENTVAL = 3,     // an entry value or an alternative
  EXPENTKEYVAL = 4,  // the quoted string of a key sequence
  EXPENTLIST8 = 5,   // list8 elements up to "."
  EXPENTLIST16 = 6,  // list16 elements up to "."
  SKIPENTVAL = 7,    // an entry value to be dropped
  SKIPLIST = 8,      // list elements to be dropped, up to "."
  EXPINCLUDE = 9,    // the file name of an include
  EXPGLYPH1 = 10,    // the code of a glyph
  EXPGLYPH2 = 11,    // the alias of a glyph
  EXPGLYPH3 = 12,    // glyph lines 1 to 6: EXPGLYPH3 to EXPGLYPH8
  EXPGLYPH4 = 13,
  EXPGLYPH5 = 14,
  EXPGLYPH6 = 15,
  EXPGLYPH7 = 16,
  EXPGLYPH8 = 17,
  PARSER_STATE_COUNT,  // not a state: how many there are, new ones go before it
};

// Results of the handlers.
constexpr int PARSE_GO_ON = 0;
// Not a handler result: what the compile loop holds once the source ended.
constexpr int PARSE_END = 1;
constexpr int PARSE_ERROR = 2;
