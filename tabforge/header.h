// The header file of "#define" lines that gives each label its number:
// written afresh with -new, verified line by line without it.
//
// Operations: header_reset, header_open, header_close, header_line,
// header_set_memory, header_memory_length.
#pragma once

// Closes a header file an earlier compile left open and forgets its lines.
void header_reset();
// Creates (-new) or opens for verification the header file named in the
// settings; false after reporting.
bool header_open();
// Closes the header file.
void header_close();
// Writes (-new) or verifies the header line of one label.
bool header_line(const char* name, int value, const char* kind);
// Bytes that the header lines of a compile take at most: the longest line
// (a name of 16 characters, a number of 3, CR LF) for each of the 512
// labels.
constexpr int HEADER_MEMORY_SIZE = 512 * 48;
// With a buffer, the compiles that follow write the header lines of -new
// into it (size bytes) instead of a file; nullptr writes files again.
// compile_reset sets nullptr.
void header_set_memory(char* buffer, int size);
// Bytes of header lines that this compile put in the buffer of
// header_set_memory.
int header_memory_length();
