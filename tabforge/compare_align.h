// The alignment of -compare: which items of an old and a new sequence (the
// tables of two resource files, or the entries of two tables) stayed the
// same, which changed, and which were removed or added. The caller names
// the pairs of equal items; the alignment keeps a longest run of them in
// order (a longest common subsequence), and between two kept pairs it takes
// the old and the new items left over side by side as changed, the rest of
// the longer side as removed or added.
//
// Operations: align_reset, align_equal, align_steps.
#pragma once

// Most items of a sequence: the entries of a table.
constexpr int ALIGN_MAX = 256;

// What an aligned step says of its items.
enum AlignKind : unsigned char {
  ALIGN_SAME,     // an old item kept as a new one
  ALIGN_CHANGED,  // an old item that became a new one
  ALIGN_REMOVED,  // an old item without a new one
  ALIGN_ADDED,    // a new item without an old one
};

// One step of an alignment.
struct AlignStep {
  AlignKind kind;  // what it says
  int old_item;    // the old item, or -1 for ALIGN_ADDED
  int new_item;    // the new item, or -1 for ALIGN_REMOVED
};

// Starts an alignment of old_count and new_count items (each 0 to
// ALIGN_MAX; more are cut to ALIGN_MAX), with no pair equal yet.
void align_reset(int old_count, int new_count);
// Notes that old item i equals new item j.
void align_equal(int i, int j);
// Aligns the items; fills steps, which has room for old_count + new_count,
// in order of both sequences, and returns the number of steps.
int align_steps(AlignStep* steps);
