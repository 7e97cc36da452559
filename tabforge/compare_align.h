// The alignment of -compare: which items of an old and a new sequence (the
// tables of two resource files, or the entries of two tables) stayed the
// same, which changed, and which were removed or added.
//
// The caller names the pairs of equal items; the alignment keeps a longest
// run of them in order (a longest common subsequence), and of the runs as
// long the one that leaves the fewest lines to show. The items left
// between two kept pairs, or before the first or after the last, form a
// gap. The caller then says how alike the old and new items of each gap
// are, and in each gap the alignment pairs items in order as changed so
// that the pairs are as many and as alike as can be: each pair counts one
// and its likeness. Items of a gap left unpaired are removed or added.
//
// Operations: align_reset, align_equal, align_keep, align_in_gap,
// align_alike, align_steps.
#pragma once

// Most items of a sequence: the entries of a table.
constexpr int ALIGN_MAX = 256;
// Largest likeness counted.
constexpr int ALIGN_ALIKE_MAX = 65535;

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
// ALIGN_MAX; more are cut to ALIGN_MAX), with no pair equal or alike yet.
void align_reset(int old_count, int new_count);
// Notes that old item i equals new item j.
void align_equal(int i, int j);
// Keeps the longest run of equal pairs; the gaps are known after it.
void align_keep();
// True when old item i and new item j lie in the same gap.
bool align_in_gap(int i, int j);
// Notes how alike old item i and new item j of a gap are (0 or more; cut
// to ALIGN_ALIKE_MAX).
void align_alike(int i, int j, int likeness);
// The steps of the alignment, in order of both sequences, into steps, which
// has room for old_count + new_count; returns their number.
int align_steps(AlignStep* steps);
