// The labels that -decompile and -compare give tables and entries: read
// from a header file of "#define" lines and matched with the tables of the
// resource file read by layout_read, or of a file whose tables are given. A
// header that does not fit the file is reported and left out whole.
//
// Operations: hlabel_read, hlabel_match, hlabel_taken, hlabel_count,
// hlabel_name, hlabel_is_table, hlabel_table, hlabel_sure, hlabel_value.
#pragma once

// Reads the header file name, when it exists, and matches its labels with
// the tables and entries of the file read; reports a header that does not
// fit, which then gives no labels. False after "Cannot open header file"
// when the file was named (given is set) and cannot be read.
bool hlabel_read(const char* name, bool given);
// The same for any resource file: its number of tables and the entries of
// each (-compare matches the header with the newer file so).
bool hlabel_match(const char* name, bool given, int tables, const int* entries);
// True when a header file was read and fits (it may hold no labels).
bool hlabel_taken();
// Number of labels taken, in the order of the header file.
int hlabel_count();
// The name of label i.
const char* hlabel_name(int i);
// True when label i names a table, false for an entry.
bool hlabel_is_table(int i);
// The table that label i names, or whose entry it names: of the tables the
// header leaves it, the first.
int hlabel_table(int i);
// True when the header leaves label i no other table than hlabel_table:
// every way its labels fit the file puts it there (a table label always).
bool hlabel_sure(int i);
// The number label i gives: its table's, or its entry's within the table.
int hlabel_value(int i);
