// Text files read line by line, for the header file that is checked and
// the map file. A stream opens its file through file_open, so it finds a
// file by the target system's rules as every other read does and
// file_opened_name tells the path it opened; reading standard input first
// writes out the standard streams (sys_out_flush).
//
// Operations: text_stream_open, text_stream_stdin, text_stream_read_line,
// text_stream_read_raw_line, text_stream_close.
#pragma once

#include <cstdio>

// A text file read line by line.
struct TextStream {
  FILE* fp;      // the open stream, or nullptr when closed
  bool at_end;   // the end of the file was met
};

// Opens a named file for reading as text, as file_open finds it; false if
// it cannot be opened (a directory cannot).
bool text_stream_open(TextStream* s, const char* name);
// Makes the stream read standard input.
void text_stream_stdin(TextStream* s);
// Reads up to size - 1 characters, up to and including a line feed, with
// carriage returns dropped; zero-terminates. Returns the number of
// characters stored, or -1 when the end of the file came before any.
// Reading standard input writes out the standard streams first.
int text_stream_read_line(TextStream* s, char* buffer, int size);
// Reads like text_stream_read_line, but keeps carriage returns: they are
// stored and counted like every other character.
int text_stream_read_raw_line(TextStream* s, char* buffer, int size);
// Closes the stream (standard input is left open).
void text_stream_close(TextStream* s);
