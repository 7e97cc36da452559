// File services: thin, unbuffered calls on numbered handles. Every result
// but file_seek's is negative on failure and 0..32767 on success; a single
// read or write moves at most 32767 bytes. A file opened for reading that
// has no file of its exact name is looked for as the target system would
// find it (path.h); a created file keeps its name as given.
//
// Operations: file_create, file_open, file_opened_name, file_read,
// file_write, file_close, file_delete, file_seek, file_size, file_truncate,
// file_current_dir.
#pragma once

#include <cstdint>

constexpr int FILE_READ_ONLY = 0;
constexpr int FILE_READ_WRITE = 2;
constexpr int FILE_SEEK_START = 0;
constexpr int FILE_MAX_COUNT = 32767;

// Creates (or empties) a file of exactly that name for writing; its handle.
int file_create(const char* name);
// Opens an existing file read-only or read-write, by its exact name or else
// by the target system's spelling rules; its handle.
int file_open(const char* name, int mode);
// The name under which the last file_open that succeeded found its file:
// the name as given, or its spelling on disk; empty before any.
const char* file_opened_name();
// Reads up to count bytes; fewer only at the end of the file, 0 at its end.
// Reading handle 0 (standard input) first writes out what waits for
// standard output and standard error (sys_out_flush).
int file_read(int handle, void* buffer, int count);
// Writes count bytes; fewer when the disk is full.
int file_write(int handle, const void* buffer, int count);
// Closes a handle.
int file_close(int handle);
// Removes a file.
int file_delete(const char* name);
// Moves to position (only origin FILE_SEEK_START); the new position.
int32_t file_seek(int handle, int32_t position, int origin);
// The size in bytes of an open regular file; negative for anything else
// (a terminal, a pipe, a device) and for a size past 32 bits.
int32_t file_size(int handle);
// Cuts or extends an open file to size bytes; 0, or negative on failure.
int file_truncate(int handle, int32_t size);
// Stores the absolute name of the working directory, zero-terminated, in
// buffer of size bytes; its length, or negative when it does not fit or is
// not known.
int file_current_dir(char* buffer, int size);
