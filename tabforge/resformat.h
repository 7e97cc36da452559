// The resource file format: written by the image (image.h), read by the
// loader and the listing (dump.h), and by any later tool that reads the
// files. Every word is 16 bits, little-endian; every offset counts bytes
// from the start of the file.
//
//   offset 0    significator, RESFILE_SIGNIFICATOR
//   offset 1    version, RESFILE_VERSION
//   offset 2    table count word, 0 to RESFILE_MAX_TABLES
//   offset 4    table directory: RESFILE_SLOTS words; slot t holds the offset
//               of table t's entry directory; the last slot and the slots of
//               tables that do not exist hold 0
//   offset 134  the table bodies, in the order the tables were defined
//
// A table body is the data of its entries, packed, then its entry directory:
// the count word (entries + 1, or 0 for a table without entries), the offset
// of each entry and the end offset (just past the last entry's data). The
// length of an entry is the next offset minus its own.
#pragma once

// Byte 0 of every resource file.
constexpr int RESFILE_SIGNIFICATOR = 0xFA;
// Byte 1 of every resource file.
constexpr int RESFILE_VERSION = 1;
// Offset of the table count word, which is also the table directory's count.
constexpr int RESFILE_COUNT_OFFSET = 2;
// Offset of the first table directory slot.
constexpr int RESFILE_SLOT_BASE = 4;
// Most tables a file holds.
constexpr int RESFILE_MAX_TABLES = 64;
// Slots of the table directory: one per table and one more, always 0.
constexpr int RESFILE_SLOTS = RESFILE_MAX_TABLES + 1;
// Bytes before the first table body.
constexpr int RESFILE_HEADER_SIZE = RESFILE_SLOT_BASE + 2 * RESFILE_SLOTS;
static_assert(RESFILE_HEADER_SIZE == 134, "the header is 134 bytes");
// Most entries a table holds.
constexpr int RESFILE_MAX_ENTRIES = 256;
// Largest count word of an entry directory: the entry offsets and the end.
constexpr int RESFILE_MAX_COUNT_WORD = RESFILE_MAX_ENTRIES + 1;
// Words of the largest entry directory: the count word and its offsets.
constexpr int RESFILE_MAX_DIRECTORY_WORDS = RESFILE_MAX_COUNT_WORD + 1;
// Largest resource file, in bytes.
constexpr int RESFILE_MAX_SIZE = 16384;

// Offset of the directory slot of table t.
constexpr int resfile_slot_offset(int table) { return RESFILE_SLOT_BASE + 2 * table; }
