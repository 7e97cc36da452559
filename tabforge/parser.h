// Statement parser: one state machine that turns the items of the source
// into tables, entries and values of the resource image.
//
// Operations: parser_reset, parse_string, parse_token, parser_state; for
// tests, parser_set_state.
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
