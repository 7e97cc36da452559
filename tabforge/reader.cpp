// STUB
#include "reader.h"
bool source_open(const char*) { return false; }
bool source_include(const char*) { return false; }
bool source_in_include() { return false; }
void source_set_comment(int) {}
int token_next(char* r) { r[0] = TOKEN_END; r[1] = 0; return TOKEN_END; }
void source_close() {}
const char* src_file_name() { return ""; }
int src_line() { return 0; }
