// The compile's output files, the header file (-new) and the resource file.
// Without -ifchanged these are the plain file services. With it, an
// existing file is opened as it is and its bytes are compared with those
// the compile writes: the file is written from the first byte that differs
// and cut to the new length at its close, so a file whose bytes stay the
// same is never written and keeps its modification time, and every file
// ends up holding exactly what a run without -ifchanged leaves in it.
//
// Operations: output_create, output_write, output_close, output_reset.
#pragma once

// Creates (or empties) the output file name, or with -ifchanged opens it
// for comparison; its handle, negative when it cannot be created.
int output_create(const char* name);
// Writes count bytes at the file's position; the count that reached the
// file (that matched or was written), as file_write counts.
int output_write(int handle, const void* buffer, int count);
// Closes an output file, cutting a compared file to what was written.
int output_close(int handle);
// Starts afresh: closes every compared file an earlier compile left open,
// each cut to what was written, as the end of the process would leave it.
void output_reset();
