// Platform layer: process exit, the buffered standard output and error
// streams, and line-by-line text streams.
//
// Operations: sys_exit, sys_set_exit_hook, sys_out_write, sys_out_flush,
// sys_out_complete, text_stream_open, text_stream_stdin,
// text_stream_read_line, text_stream_read_raw_line, text_stream_close.
//
// Standard output and standard error each collect their bytes in a buffer
// of their own. A stream is written out before the other one takes bytes,
// and both are written out before standard input is read and at the end of
// the process (sys_exit, or a return from main), so each stream's bytes, and
// their order when both go to one file or pipe, are those of one write per
// call.
#pragma once

#include <cstdio>

// Writes out both standard streams, then ends the process with status, or
// calls the hook set for tests.
[[noreturn]] void sys_exit(int status);
// Sets a function that sys_exit calls instead of ending the process; it must
// not return (a test throws from it). nullptr restores the real exit.
void sys_set_exit_hook(void (*hook)(int status));

// Hands count bytes (at most 32767) to the buffer of handle 1 or 2; any other
// handle is written at once. The count, or a negative result once a write
// of that stream has failed or fallen short.
int sys_out_write(int handle, const void* buffer, int count);
// Writes out what waits for standard output and standard error; 0, or a
// negative result when either stream has lost bytes.
int sys_out_flush();
// Writes out both standard streams; true when every byte handed to
// standard output so far has been written.
bool sys_out_complete();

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
// Reading standard input writes out the standard streams first.
int text_stream_read_line(TextStream* s, char* buffer, int size);
// Reads like text_stream_read_line, but keeps carriage returns: they are
// stored and counted like every other character.
int text_stream_read_raw_line(TextStream* s, char* buffer, int size);
// Closes the stream (standard input is left open).
void text_stream_close(TextStream* s);
