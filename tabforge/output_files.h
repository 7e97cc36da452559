// The compile's output files: the header file (-new), the resource file and
// the dependency file (-deps).
// Without -ifchanged a new output is made by the plain file services; an
// existing regular file is written through a temporary file beside it
// (replace.h) that takes its place when the compile ends, so that an
// include file that turns out to be an output is still whole when it is
// refused, and then keeps its place. A failed compile leaves what it
// wrote, as though every output had been written in place, except over
// such an input. With -ifchanged, an output is replaced whole, and only when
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
// Operations: outfile_create, outfile_write, outfile_close, outfile_delete,
// outfile_keep_old, outfile_commit, outfile_abandon.
#pragma once

// Creates (or empties) the output file name, or with -ifchanged begins its
// replacement; its handle, negative when it cannot be created.
int outfile_create(const char* name);
// Writes count bytes at the file's position; the count that was written,
// as file_write counts.
int outfile_write(int handle, const void* buffer, int count);
// Closes an output file.
int outfile_close(int handle);
// Removes an output file that a failed write left, when it is a regular
// file (never a device, a pipe or a symbolic link) and no input of the
// compile; with -ifchanged its replacement leaves nothing to remove, and
// its old file stays.
void outfile_delete(const char* name);
// The old file of the output name turned out to be an input of the
// compile: it is never replaced (outfile_commit passes it over).
void outfile_keep_old(const char* name);
// Puts every replacement whose bytes changed in its file's place, once the
// compile has succeeded (and without -ifchanged also once it has failed),
// all but those of outfile_keep_old; false after "Cannot replace output
// file '%s'." when one could not be.
bool outfile_commit();
// Drops every replacement, closing what is still open: the old files stay
// as they were. Also the reset of a new compile.
void outfile_abandon();
