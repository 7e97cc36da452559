// Platform layer: process exit, the buffered standard output and error
// streams, the read of standard input, and the two questions the coloured
// diagnostics ask of their surroundings.
//
// Operations: sys_standard_handles, sys_exit, sys_set_exit_hook,
// sys_out_write, sys_out_flush, sys_out_complete, sys_in_read,
// sys_is_terminal, sys_environment.
//
// Standard output and standard error each collect their bytes in a buffer
// of their own. A stream is written out before the other one takes bytes,
// and both are written out before standard input is read and at the end of
// the process (sys_exit, or a return from main), so each stream's bytes, and
// their order when both go to one file or pipe, are those of one write per
// call.
#pragma once

// The first call of every program: opens /dev/null on each of handles 0, 1
// and 2 that is closed, so that no file the program opens becomes its
// standard input, output or error. Ends the process with status 1 when
// /dev/null cannot be opened in the place of one.
void sys_standard_handles();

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

// Writes out both standard streams, then reads up to count bytes of
// standard input as file_read does; the bytes read.
int sys_in_read(void* buffer, int count);

// True when handle is open on a terminal.
bool sys_is_terminal(int handle);
// The value of the environment variable name, or nullptr when it is not
// set. Only the colours of the gnu shape of the diagnostics look at the
// environment; the rest of both programs reads none.
const char* sys_environment(const char* name);
