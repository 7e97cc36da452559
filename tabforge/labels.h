// Labels of tables and entries: registered as the source defines them, each
// with its line in the header file (header.h), and looked up by the values
// that name them.
//
// A label not found is reported with the nearest label defined so far as a
// note, "did you mean", when one is within two edits or a third of the
// name's length (label_suggest); the caller may give notes of its own in
// its place, and the message that restates the error after it.
//
// Operations: label_reset, label_define_entry, label_define_table,
// label_lookup, label_suggest, label_suggest_at_item, label_suggest_keyword,
// label_not_found_name, label_count, label_name, label_index_slot,
// label_name_valid.
#pragma once

#include <cstdint>

#include "diag.h"
#include "label_limits.h"

// Adds a caller's notes and fix-its (diag_note, diag_fixit) for an error
// about the label name, just before the error is reported.
using LabelNotesFn = void (*)(const char* name);

// Slots of a hashed index of label names: a power of two, twice the most
// labels, so a search soon meets an empty slot and always ends.
constexpr int LABEL_INDEX_SLOTS = 2 * LABEL_MAX;
static_assert((LABEL_INDEX_SLOTS & (LABEL_INDEX_SLOTS - 1)) == 0, "the slot mask needs a power of two");

// Empties the label table for a new compile.
void label_reset();
// Registers an entry label with the number of the entry about to begin;
// notes, when given, adds its notes to an error about the name (invalid or
// duplicate).
bool label_define_entry(char* name, LabelNotesFn notes = nullptr);
// Closes the open table, opens the next and registers its label.
bool label_define_table(char* name, const char* kind);
// Finds a label defined earlier. False after reporting "label '...' not
// found." with the notes of notes, or without them the nearest label as a
// note (label_suggest, no fix-it); then, when follow_on is given, that
// message (a format of the name), which restates the error
// (diag_followed_by).
bool label_lookup(const char* name, int16_t* value, const char* follow_on = nullptr, LabelNotesFn notes = nullptr);
// Adds to the diagnostic reported next "did you mean" the label defined so
// far nearest to name (edits counted ignoring letter case; the first
// defined of equally near ones), when it is within two edits, or a third
// of the name's length, and fewer than the name has characters; with fix,
// also the fix-it that puts the label in place of the bytes at fix. True
// when there was one.
bool label_suggest(const char* name, const DiagPlace* fix);
// label_suggest with the fix-it at the item read last, which is the name.
void label_suggest_at_item(const char* name);
// Adds to the diagnostic reported next "did you mean" the first of the
// count keywords in words that written misspells (one edit away, or the
// same but for letter case), and the fix-it that puts it in place of the
// item read last, which is written. True when there was one.
bool label_suggest_keyword(const char* written, const char* const* words, int count);
// True when text is the message of a label not found as a diagnostics sink
// gets it (diag.h), with the name it names in name (size bytes, the
// terminator included); false for any other text, and for a name that
// does not fit. For the quick fixes of a language server.
bool label_not_found_name(const char* text, char* name, int size);
// Number of labels registered.
int label_count();
// The name of the label registered index-th (from 0; below label_count).
const char* label_name(int index);
// True when name is a label that a compile takes whole: a letter, then
// capitals, digits and "_", at most LABEL_LENGTH characters.
bool label_name_valid(const char* name);
// The slot of an index of LABEL_INDEX_SLOTS at which the search for name
// begins; the label table and the header labels of -decompile use it.
int label_index_slot(const char* name);
