// Statement parser: one state machine that turns the items of the source
// into tables, entries and values of the resource image.
//
// Operations: parser_reset, parse_string, parse_token, parser_state; for
// tests, parser_set_state; for tools that offer what may stand in a state,
// parser_keyword and parser_is_keyword.
#pragma once

#include "parse_state.h"

// Starts a compile: state EXPTABLE, no entry value.
void parser_reset();
// Handles a quoted string (modifiable in its token record); 0 or 2.
int parse_string(char* text);
// Handles a token (modifiable in its token record); 0 or 2.
int parse_token(char* text);
// The current parser state (for tests).
int parser_state();
// Sets the parser state; only for tests that drive the handlers of one
// state directly.
void parser_set_state(int state);
// The i-th keyword (from 0) that the parser takes in state, as the source
// writes it, nullptr past the last: for tools that offer or mark what may
// stand where the parser is (the compile does not ask). A value or list
// that is dropped has the keywords of a stored one.
const char* parser_keyword(int state, int i);
// True when the parser takes text as a keyword in state, as it matches it
// (fontmap in any letter case), a dropped value or list as a stored one.
bool parser_is_keyword(int state, const char* text);
