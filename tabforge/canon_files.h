// -format on the files of the command line: each source is read whole, laid
// out and proven (canon.h), and then printed on standard output as it is
// laid out, written back in place of the file (-w), or only checked
// (-check, which prints the name of a file that is not laid out). Each file
// is a run of its own: an include statement is not followed, and an include
// file given by its name is laid out as a text of its own. The name "-" is
// standard input, read whole, printed or checked under that name; it is not
// written back (the driver refuses -w with it).
//
// A user's file is never harmed: only a regular file is read by its name (a
// name that is a directory, a pipe or a device is refused before it is
// opened); a new text goes to a temporary file beside the file and takes
// its place by a rename, so the file holds the old text or the new one,
// whole; a symbolic link stays and leads to the new file, whose permission
// bits are the old one's; a file already laid out, or refused, is not
// touched.
//
// Operations: cfile_format.
#pragma once

// What to do with a laid-out source.
enum CfileMode : unsigned char {
  CFILE_PRINT,  // print it on standard output
  CFILE_WRITE,  // put it in place of the file (-w)
  CFILE_CHECK,  // print the file's name when it is not laid out (-check)
};

// Lays out the source file name as mode asks; true when that was done (for
// CFILE_CHECK, when the file is laid out already), false after its message
// or, for CFILE_CHECK, after its name was printed.
bool cfile_format(const char* name, CfileMode mode);
