// The resource image: the resource file being compiled, in memory, and its
// single write at the end.
//
// Operations: image_reset, image_create, image_begin_entry, image_put_value,
// image_put_entry_value, image_put_entry_bytes, image_close_table,
// image_write, image_set_memory, and the counters read by the summary line.
#pragma once

#include "resformat.h"

// Width selectors of the put operations.
constexpr int WIDTH_AUTO = 0;
constexpr int WIDTH_BYTE = 1;
constexpr int WIDTH_WORD = 2;

// Empties the image, closing a resource file an earlier compile left open.
void image_reset();
// Creates the resource file and an empty image; false after reporting.
bool image_create();
// Begins an entry of the open table; the new entry count, or -1 (the first
// step of the put-entry operations; public for tests).
int image_begin_entry();
// Appends a value of the given width; false when the image is full.
bool image_put_value(int width, int value);
// Begins an entry and appends a value.
bool image_put_entry_value(int width, int value);
// Begins an entry and appends length bytes.
bool image_put_entry_bytes(const unsigned char* bytes, int length);
// Closes the open table and opens the next; the number of the table now
// open, or -1.
int image_close_table();
// Closes the last table and writes the image in one write.
bool image_write();
// With on, the compiles that follow keep the image in memory only:
// image_create creates no file and image_write writes none. compile_reset
// turns it off.
void image_set_memory(bool on);

int image_open_table();       // number of the open table (-1 before the first)
int image_entry_count();      // entries begun in the open table
int image_largest();          // largest entry-directory size, in words
int image_total();            // sum of entry-directory sizes, in words
int image_position();         // write position: the file size at the end
const unsigned char* image_data();  // the image bytes (for tests)
