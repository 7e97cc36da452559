// Labels of tables and entries, and the header file of "#define" lines that
// is written with -new or verified without it.
//
// Operations: header_open, header_close, header_line, label_define_entry,
// label_define_table, label_lookup, label_count.
#pragma once

#include <cstdint>

constexpr int LABEL_MAX = 512;
constexpr int LABEL_LENGTH = 16;

// Creates (-new) or opens for verification the header file; empties the
// label table. False after reporting.
bool header_open();
// Closes the header file.
void header_close();
// Writes (-new) or verifies the header line of one label.
bool header_line(const char* name, int value, const char* kind);
// Registers an entry label with the number of the entry about to begin.
bool label_define_entry(char* name);
// Closes the open table, opens the next and registers its label.
bool label_define_table(char* name, const char* kind);
// Finds a label defined earlier; false after reporting "not found".
bool label_lookup(const char* name, int16_t* value);
// Number of labels registered.
int label_count();
