// The resource file loader: the bytes of a resource file (of two, for
// -compare) and the checks that -dump, -decompile and -compare make before
// they use what it says. It reads the format of resformat.h.
//
// Operations: resfile_select, resfile_load, resfile_size, resfile_longer, resfile_data,
// resfile_word, resfile_dir_word, resfile_locate, resfile_value,
// resfile_check_count, resfile_check_table, resfile_check_entry,
// resfile_check_all.
#pragma once

// Files the loader holds at once.
constexpr int RESFILE_LOADED = 2;

// Makes file 0 or 1 the one that every other operation loads and reads;
// file 0 until another is selected.
void resfile_select(int file);

// Loads the first 16384 bytes of a resource file, or of standard input for
// the name "-"; 0, or -1 after "Unable to load resource file" when it
// cannot be read or is not a resource file.
int resfile_load(const char* name);
// Number of bytes the last load read (0 when the file could not be read).
int resfile_size();
// True when the file of the last load goes on past the 16384 bytes loaded;
// asked once after a load (of standard input, it reads on).
bool resfile_longer();
// The loaded bytes.
const unsigned char* resfile_data();
// The little-endian word at offset, or 0 outside the loaded bytes.
int resfile_word(int offset);
// Word index of the directory at offset (index clamped to -1 .. count - 1).
int resfile_dir_word(int offset, int index);
// Offset (or count, for entry -1) of an entry, and its length in bytes.
int resfile_locate(int table, int entry, int* length);
// The value of an entry (a byte for length 1, else a word).
int resfile_value(int table, int entry);
// The checks of a loaded file that -dump, -decompile and -compare make
// before they use what it says: each reports a damaged file on standard error
// ("Resource file %s is damaged: ...", named as it was loaded).
// The table count, or -1 after the report when it is past 64.
int resfile_check_count();
// False after the report when the entry directory of table lies outside the
// loaded bytes or is too large; call it for each table below the count.
bool resfile_check_table(int table);
// False after the report when the bytes of an entry of a checked table lie
// outside the loaded bytes or end before they start.
bool resfile_check_entry(int table, int entry);
// Every check of the whole file, in the listing's order: the count, then
// each table and its entries. The table count, or -1 after the report of
// the first check that fails. (-dump makes them one by one, as it lists.)
int resfile_check_all();
