// STUB
#include "parser.h"
void parser_reset() {}
int parse_string(char*) { return 0; }
int parse_token(char*) { return 0; }
bool selector_match(const char*, bool* n) { *n = true; return true; }
int parser_state() { return 0; }
void parser_set_state(int) {}
