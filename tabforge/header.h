// The header file of "#define" lines that gives each label its number:
// written afresh with -new, verified line by line without it.
//
// Operations: header_reset, header_open, header_close, header_line.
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
