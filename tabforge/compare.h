// tabforge -compare: what changed between two resource files, table by
// table and entry by entry, each named by the labels of its own file's
// header and shown in the forms of -decompile, one line per change; then
// how the labels of the two headers changed, the numbers that C code is
// compiled with.
//
// Operations: compare_run, compare_summary.
#pragma once

// How a comparison ended: the exit status of the run.
enum CompareResult {
  COMPARE_SAME = 0,       // nothing that was compared differs
  COMPARE_DIFFERENT = 1,  // a line was printed for each difference
  COMPARE_TROUBLE = 2,    // a file could not be read, is damaged, or has a header that does not describe it (reported)
};

// Compares the old resource file (the -compare value) with the new one (the
// source argument), each with the labels of its own header file (the old
// one's named by -oldh or its name with .h, the new one's by -h or its
// name with .h; a missing one is no trouble unless it was named, or
// -compare-labels needs it), and prints the lines of the blocks that the
// settings ask for: one for each table or entry added, removed or changed,
// then one for each label renumbered, added or removed and each table or
// entry kept under another label.
CompareResult compare_run();
// Prints the summary line of the comparison that compare_run made, on
// standard error: how many lines of each kind it printed, or "no
// differences"; nothing with -q.
void compare_summary();
