// Shared pieces of the fuzz targets: a scratch directory per process, a
// writer that discards the programs' output, whole-file writes, the split of
// an input into two files at a mark, and the release of file handles that a
// run leaves open.
#pragma once

#include <cstddef>

// Makes a fresh scratch directory and enters it, so that the targets can
// use short fixed file names; ends the process if that fails.
void fuzz_enter_scratch(const char* target);
// Makes the formatter's buffered sinks discard everything.
void fuzz_silence();
// Writes size bytes to name, replacing the file.
void fuzz_write_file(const char* name, const unsigned char* data, size_t size);
// Removes name if it exists.
void fuzz_remove(const char* name);
// The offset of the last mark in the input, or size when it has none.
size_t fuzz_last_mark(const unsigned char* data, size_t size, const char* mark);
// Writes what comes before the last mark in the input to first and what
// comes after it to second; true. Without a mark, false, and only first is
// written, with the whole input.
bool fuzz_split_at_mark(const unsigned char* data, size_t size, const char* mark, const char* first,
                        const char* second);
// Notes the file handles open now; fuzz_close_stray closes any others.
void fuzz_note_handles();
// Closes the handles opened since fuzz_note_handles. A real run ends the
// process after an early stop, which closes what it left open; one process
// running many inputs has to do that itself.
void fuzz_close_stray();
// Runs tabforge's entry on a vector of arguments (the program name first).
int fuzz_tabforge(const char* const* args, int count);
