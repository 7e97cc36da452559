// The header file of "#define" lines that gives each label its number:
// written afresh with -new, verified line by line without it. The header
// line has its one home here: its form (header_format_line), its length
// limit, and its reading back (header_read_line), which both the check of
// a compile and the labels of -decompile read through.
//
// Operations: header_reset, header_open, header_warn_rest, header_close,
// header_line, header_set_memory, header_memory_length, header_format_line,
// header_read_line.
#pragma once

#include "label_limits.h"
#include "textstream.h"

// Characters of a header line at the most: a line is formatted into, and
// read into, a buffer of this many and a terminator. A longer line read is
// cut there and its rest dropped.
constexpr int HEADER_LINE_MAX = 1024;
// Bytes of the longest line that a compile writes: a name of LABEL_LENGTH
// characters, a number of 3 (an entry number is at most 255) and CR LF
// take 46, and two are spare.
constexpr int HEADER_WRITTEN_LINE_MAX = 48;
// Bytes that the header lines of a compile take at most.
constexpr int HEADER_MEMORY_SIZE = LABEL_MAX * HEADER_WRITTEN_LINE_MAX;
// The prefix of every macro name of a header line: a label's macro is it
// and the label.
constexpr const char* HEADER_MACRO_PREFIX = "RES_";

// Closes a header file an earlier compile left open and forgets its lines.
void header_reset();
// Creates (-new) or opens for verification the header file named in the
// settings; false after reporting.
bool header_open();
// The source was read to its end: with -warn, the first line of the header
// file checked after those its labels read, which nothing else reads, is
// warned of (warn_header_rest).
void header_warn_rest();
// Closes the header file.
void header_close();
// Writes (-new) or verifies the header line of one label.
bool header_line(const char* name, int value, const char* kind);
// With a buffer, the compiles that follow write the header lines of -new
// into it (size bytes) instead of a file; nullptr writes files again.
// compile_reset sets nullptr.
void header_set_memory(char* buffer, int size);
// Bytes of header lines that this compile put in the buffer of
// header_set_memory.
int header_memory_length();

// Formats the header line of a label into out (size bytes, zero-terminated,
// cut to fit) as a compile writes it: "#define", tab, RES_ and the name,
// tab, the value taken as 16 bits in decimal, tab, the kind between "/* "
// and " */", and the line end, which goes out as CR LF as every line feed
// of the formatter does. The number of characters stored.
int header_format_line(char* out, int size, const char* name, int value, const char* kind);

// A run of characters in a header line, not terminated.
struct HeaderText {
  const char* text;  // its first character
  int length;        // its characters (a zero byte among them included)
};

// The parts of a header line that header_read_line took apart.
struct HeaderLineParts {
  HeaderText name;    // the macro name after RES_
  HeaderText number;  // the number as written
  HeaderText kind;    // the kind word
  int value;          // the number (HEADER_EXACT only)
  bool is_table;      // the kind is "table", else "entry" (HEADER_EXACT only)
};

// How closely header_read_line holds a line to the form header_format_line
// writes. Both read a line of six words, separated by runs of tabs, spaces,
// carriage returns and form feeds: "#define", RES_ and the name, the
// number, "/*", the kind and "*/".
enum HeaderForm {
  // The check of a compile: carriage returns are read as separators, and a
  // line that was cut is judged by what was kept of it.
  HEADER_WORDS,
  // -decompile: carriage returns are dropped as the line is read, and only
  // a line exactly as header_format_line writes it is taken, its line end
  // left out: a name of a capital and then capitals, digits and '_', at most
  // LABEL_LENGTH; a number of at most 5 digits without a leading zero; the
  // kind "table" or "entry". A line that was cut is not taken, blank or not.
  HEADER_EXACT,
};

// What header_read_line found.
enum HeaderRead {
  HEADER_READ_END,        // the end of the file; the stream is closed
  HEADER_READ_LINE,       // a line of the form, its parts set
  HEADER_READ_MISFORMED,  // a line not of the form
};

// Reads from stream the next line that is not blank (nothing but tabs,
// spaces, carriage returns and form feeds) into line (HEADER_LINE_MAX + 1
// bytes; its line feed left out, zero-terminated) and takes it apart as
// form asks. Adds 1 to *lineno for every line read, blank ones and the
// read that meets the end of the file included; a closed stream gives the
// end and counts nothing.
HeaderRead header_read_line(TextStream* stream, HeaderForm form, char* line, int* lineno,
                            HeaderLineParts* parts);
