// The tables and entries of the resource file that -decompile reads back:
// loaded and checked as the listing checks them, then against the layout
// that a compile lays down, so that only a file a source can rebuild goes
// on to be written as one.
//
// Operations: layout_read, layout_tables, layout_entries, layout_entry,
// layout_size, layout_refuse.
#pragma once

// Loads the resource file name and checks it: false after reporting why it
// cannot be read, is damaged, or cannot be rebuilt by any source.
bool layout_read(const char* name);
// Number of tables of the file read.
int layout_tables();
// Number of entries of a table.
int layout_entries(int table);
// The bytes of an entry, their offset in the file and their number.
const unsigned char* layout_entry(int table, int entry, int* offset, int* length);
// Size of the file in bytes.
int layout_size();
// Reports that the file read cannot be recreated, why given by format with
// up to three numbers (%d takes 16 bits, so a larger one needs %l); false.
bool layout_refuse(const char* format, int a, int b, int c);
