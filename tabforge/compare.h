// tabforge -compare: what changed between two resource files, table by
// table and entry by entry, named by the labels of the newer file's header
// and shown in the forms of -decompile, one line per change.
//
// Operations: compare_run.
#pragma once

// How a comparison ended: the exit status of the run.
enum CompareResult {
  COMPARE_SAME = 0,       // the files hold the same bytes
  COMPARE_DIFFERENT = 1,  // a line was printed for each change
  COMPARE_TROUBLE = 2,    // a file could not be read or is damaged (reported)
};

// Compares the old resource file (the -compare value) with the new one (the
// source argument), labels from the header file of the settings (its
// absence is no trouble unless -h names it), and prints a line for each
// table or entry added, removed or changed.
CompareResult compare_run();
