// File services: thin, unbuffered calls on numbered handles. Every result
// but file_seek's is negative on failure and 0..32767 on success; a single
// read or write moves at most 32767 bytes. A file opened for reading that
// has no file of its exact name is looked for as the target system would
// find it (path.h): file_open is the one place that does this; a created
// file, and one opened with file_open_exact, keeps its name as given. Files
// are told apart by identity (FileId), so that a link or another spelling
// of a name counts as the file it leads to.
//
// Operations: file_create, file_open, file_open_exact, file_opened_name,
// file_read, file_write, file_close, file_delete, file_delete_regular,
// file_seek, file_size, file_truncate, file_current_dir, file_kind,
// file_identify, file_identify_handle, file_same.
#pragma once

#include <cstdint>

constexpr int FILE_READ_ONLY = 0;
constexpr int FILE_READ_WRITE = 2;
// Read-only, and only a regular file: anything else (a device, a pipe, a
// directory) is refused at once, without waiting for a writer.
constexpr int FILE_READ_REGULAR = 4;
constexpr int FILE_SEEK_START = 0;
constexpr int FILE_MAX_COUNT = 32767;
// Longest last part of a path that a directory entry can have, with its
// terminator.
constexpr int FILE_ENTRY_SIZE = 256;

// What a name designates, links followed.
enum FileKind { FILE_KIND_NONE, FILE_KIND_REGULAR, FILE_KIND_OTHER };

// Which file a name or handle designates: a file that exists by its device
// and inode; a name that no file has yet by the directory it would be made
// in and its last part, so that two spellings of one new file are the same.
struct FileId {
  uint64_t device;               // of the file, or of its directory for a new name
  uint64_t inode;                // likewise
  char entry[FILE_ENTRY_SIZE];   // "" for an existing file; the last part of a new name
  FileKind kind;                 // what the file is; FILE_KIND_NONE for a new name
};

// Creates (or empties) a file of exactly that name for writing; its handle.
int file_create(const char* name);
// Opens an existing file read-only, read-write or as a regular file only
// (FILE_READ_REGULAR), by its exact name or else by the target system's
// spelling rules; its handle.
int file_open(const char* name, int mode);
// Opens an existing file by exactly that name and no other spelling; its
// handle.
int file_open_exact(const char* name, int mode);
// The name under which the last file_open that succeeded found its file:
// the name as given, or its spelling on disk; empty before any.
const char* file_opened_name();
// Reads up to count bytes; fewer only at the end of the file, 0 at its end.
// Handle 0 (standard input) is read as any other; sys_in_read is the read
// of it that first writes out what waits for standard output and standard
// error.
int file_read(int handle, void* buffer, int count);
// Writes count bytes; fewer when the disk is full.
int file_write(int handle, const void* buffer, int count);
// Closes a handle.
int file_close(int handle);
// Removes a file.
int file_delete(const char* name);
// Removes name only when it is a regular file itself (not a link, a
// device, a pipe or a directory); 0, or negative when it was left.
int file_delete_regular(const char* name);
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
// What exactly name designates, links followed (a link that leads nowhere
// is FILE_KIND_OTHER).
FileKind file_kind(const char* name);
// Fills id for name: with as_read, the file that file_open would open
// (which must exist); otherwise the file or new name that file_create
// would make by exactly that name, a symbolic link that leads nowhere
// followed to the name at its end. False when there is none to tell.
bool file_identify(const char* name, bool as_read, FileId* id);
// Fills id for an open handle; false when it cannot be told.
bool file_identify_handle(int handle, FileId* id);
// True when the two identities are one file.
bool file_same(const FileId& a, const FileId& b);
