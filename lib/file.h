// File services: thin, unbuffered calls on numbered handles. Every result
// but file_seek's is negative on failure and 0..32767 on success; a single
// read or write moves at most 32767 bytes. A file opened for reading that
// has no file of its exact name is looked for as the target system would
// find it (path.h); a created file keeps its name as given.
//
// Operations: file_create, file_open, file_open_found, file_read,
// file_write, file_close, file_delete, file_seek.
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
// Opens as file_open does and writes into opened (PATH_SIZE bytes, path.h)
// the path that was opened: name itself, or its spelling on disk. opened is
// left empty on failure.
int file_open_found(char* opened, const char* name, int mode);
// Reads up to count bytes; fewer only at the end of the file, 0 at its end.
int file_read(int handle, void* buffer, int count);
// Writes count bytes; fewer when the disk is full.
int file_write(int handle, const void* buffer, int count);
// Closes a handle.
int file_close(int handle);
// Removes a file.
int file_delete(const char* name);
// Moves to position (only origin FILE_SEEK_START); the new position.
int32_t file_seek(int handle, int32_t position, int origin);
