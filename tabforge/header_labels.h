// The labels that -decompile and -compare give tables and entries: read
// from a header file of "#define" lines and matched with the tables of the
// resource file read by layout_read, or of a file whose tables are given. A
// header that does not fit the file is, for -decompile, reported and left
// out whole; for -compare it is trouble. Two sets of labels are held at
// once, one for each file that -compare reads (as the loader holds two
// files); every operation works on the set selected.
//
// Operations: hlabel_select, hlabel_read, hlabel_match, hlabel_taken,
// hlabel_count, hlabel_find, hlabel_name, hlabel_is_table, hlabel_table,
// hlabel_sure, hlabel_last_table, hlabel_value.
#pragma once

// Sets of labels held at once.
constexpr int HLABEL_SETS = 2;

// Makes set 0 or 1 the one that every other operation fills and reads; set
// 0 until another is selected.
void hlabel_select(int set);
// Reads the header file name, when it exists, and matches its labels with
// the tables and entries of the file read; reports a header that does not
// fit, which then gives no labels. False after "Cannot open header file"
// when the file was named (given is set) and cannot be read.
bool hlabel_read(const char* name, bool given);
// The same for any resource file: its number of tables and the entries of
// each. With described, the name of that resource file, a header that does
// not fit is an error instead ("Header 'H' does not describe 'R': ..."),
// and the result false; so -compare reads the header of each of its files.
bool hlabel_match(const char* name, bool given, int tables, const int* entries, const char* described);
// True when a header file was read and fits (it may hold no labels).
bool hlabel_taken();
// Number of labels taken, in the order of the header file.
int hlabel_count();
// The label of that name, or -1.
int hlabel_find(const char* name);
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
// The last table that a way the labels fit the file gives label i; from
// hlabel_table to it, the tables it may be in.
int hlabel_last_table(int i);
// The number label i gives: its table's, or its entry's within the table.
int hlabel_value(int i);
