// Labels of tables and entries: registered as the source defines them, each
// with its line in the header file (header.h), and looked up by the values
// that name them.
//
// Operations: label_reset, label_define_entry, label_define_table,
// label_lookup, label_count, label_index_slot, label_name_valid.
#pragma once

#include <cstdint>

#include "label_limits.h"

// Slots of a hashed index of label names: a power of two, twice the most
// labels, so a search soon meets an empty slot and always ends.
constexpr int LABEL_INDEX_SLOTS = 2 * LABEL_MAX;
static_assert((LABEL_INDEX_SLOTS & (LABEL_INDEX_SLOTS - 1)) == 0, "the slot mask needs a power of two");

// Empties the label table for a new compile.
void label_reset();
// Registers an entry label with the number of the entry about to begin.
bool label_define_entry(char* name);
// Closes the open table, opens the next and registers its label.
bool label_define_table(char* name, const char* kind);
// Finds a label defined earlier; false after reporting "not found".
bool label_lookup(const char* name, int16_t* value);
// Number of labels registered.
int label_count();
// True when name is a label that a compile takes whole: a letter, then
// capitals, digits and "_", at most LABEL_LENGTH characters.
bool label_name_valid(const char* name);
// The slot of an index of LABEL_INDEX_SLOTS at which the search for name
// begins; the label table and the header labels of -decompile use it.
int label_index_slot(const char* name);
