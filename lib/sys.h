// Platform layer: process exit and line-by-line text streams.
//
// Operations: sys_exit, sys_set_exit_hook, text_stream_open,
// text_stream_stdin, text_stream_read_line, text_stream_read_raw_line,
// text_stream_close.
#pragma once

#include <cstdio>

// Ends the process with status, or calls the hook set for tests.
[[noreturn]] void sys_exit(int status);
// Sets a function that sys_exit calls instead of ending the process; it must
// not return (a test throws from it). nullptr restores the real exit.
void sys_set_exit_hook(void (*hook)(int status));

// A text file read line by line.
struct TextStream {
  FILE* fp;      // the open stream, or nullptr when closed
  bool at_end;   // the end of the file was met
};

// Opens a named file for reading as text; false if it cannot be opened.
bool text_stream_open(TextStream* s, const char* name);
// Makes the stream read standard input.
void text_stream_stdin(TextStream* s);
// Reads up to size - 1 characters, up to and including a line feed, with
// carriage returns dropped; zero-terminates. Returns the number of
// characters stored, or -1 when the end of the file came before any.
int text_stream_read_line(TextStream* s, char* buffer, int size);
// Reads like text_stream_read_line, but keeps carriage returns: they are
// stored and counted like every other character.
int text_stream_read_raw_line(TextStream* s, char* buffer, int size);
// Closes the stream (standard input is left open).
void text_stream_close(TextStream* s);
