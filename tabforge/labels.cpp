// STUB
#include "labels.h"
bool header_open() { return false; }
void header_close() {}
bool header_line(const char*, int, const char*) { return false; }
bool label_define_entry(char*) { return false; }
bool label_define_table(char*, const char*) { return false; }
bool label_lookup(const char*, int16_t*) { return false; }
int label_count() { return 0; }
