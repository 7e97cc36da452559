// The bytes of EXM files for the callmend tests: a bare executable header,
// its words by offset, and what a stamp writes into it. Every word is
// little-endian; the offsets are those of the executable header.
//
// Operations: exm_header_bytes, exm_put_word, exm_stamped, exm_two_calls;
// the map text NEARFAR_MAP.
#pragma once

#include <cstddef>
#include <string>

// A 28-byte header: 'MZ' and the fixup count at 6; every other byte 0.
std::string exm_header_bytes(int fixups);
// Sets the word at offset at of file (which must hold it) to value.
void exm_put_word(std::string& file, size_t at, int value);
// file as a stamp leaves it: 'DL' at 0 and the data segment at 26.
std::string exm_stamped(std::string file, int data_segment);
// The EXM file of the fault tests, 80 bytes: a header of 3 paragraphs (48
// bytes) claiming fixups, its relocation table at table, whose bytes at 28
// name the far calls at 0x10 and 0x18 of the load image (their segment
// words at 0x13 and 0x1B).
std::string exm_two_calls(int fixups, int table);

// A map file as the linker writes it, with line feeds: _TEXT from 0, _DATA
// from 0x1260 (data segment 0x126), and the public _nearfar at 0000:0040.
extern const char* const NEARFAR_MAP;
