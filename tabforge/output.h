// The compile's output files: the header file (-new), the resource file and
// the dependency file (-deps).
// Without -ifchanged these are the plain file services: a failed compile
// leaves what it wrote. With it, an output is replaced whole, and only when
// the compile succeeded: the new content is compared with the old file,
// opened by exactly the name given, and from the first byte that differs
// it goes, with the bytes before it, to a temporary file beside the old
// one (replace.h); when the compile succeeded, that file takes the old
// one's place, and an output whose bytes stay the same is never written
// and keeps its modification time. An output that is not a regular file
// (a pipe, a device) is never read: it is written as without -ifchanged.
// The name "-" is standard output, written as it is and never closed or
// removed (the driver refuses -ifchanged with it).
//
// Operations: output_create, output_write, output_close, output_delete,
// output_commit, output_abandon.
#pragma once

// Creates (or empties) the output file name, or with -ifchanged begins its
// replacement; its handle, negative when it cannot be created.
int output_create(const char* name);
// Writes count bytes at the file's position; the count that was written,
// as file_write counts.
int output_write(int handle, const void* buffer, int count);
// Closes an output file.
int output_close(int handle);
// Removes an output file that a failed write left, when it is a regular
// file (never a device, a pipe or a symbolic link); a replacement leaves
// nothing to remove, its old file stays.
void output_delete(const char* name);
// Puts every replacement whose bytes changed in its file's place, once the
// compile has succeeded; false after "Cannot replace output file '%s'."
// when one could not be.
bool output_commit();
// Drops every replacement, closing what is still open: the old files stay
// as they were. Also the reset of a new compile.
void output_abandon();
