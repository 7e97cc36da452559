// The EXM file operations: counting the fixups of a file, stamping an
// executable with the EXM signature and its data segment, and rewriting its
// far calls into near calls through the program's _nearfar routine.
//
// Operations: exm_report_fixups, exm_stamp, exm_patch, exm_patch_call,
// exm_image.
#pragma once

#include <cstdint>

// Size of the image buffer that exm_patch reads the front of a file into.
constexpr int EXM_IMAGE_SIZE = 46080;
// The two reads that fill it: one read moves at most 32767 bytes.
constexpr int EXM_FIRST_PIECE = 28672;
constexpr int EXM_SECOND_PIECE = 17408;
// Bytes of the header that every operation needs.
constexpr int EXM_HEADER_MIN = 28;

// Prints the fixup count of the file named exactly as given, or reports why
// it cannot; never ends the program.
void exm_report_fixups(const char* name);
// Writes the signature and data segment into the header of the EXM file;
// returns the header's fixup count, or ends the program with status 1.
uint16_t exm_stamp(const char* exm_arg, uint16_t data_segment);
// Stamps the EXM file and patches every fixed-up far call through _nearfar;
// returns the fixups left (0), or ends the program with status 1.
uint16_t exm_patch(const char* exm_arg, uint16_t data_segment, uint16_t nearfar);
// Rewrites the far call whose segment word lies at fixup in segment 0000 of
// the image buffer, or ends the program with status 1.
void exm_patch_call(int bytes_read, uint16_t fixup, uint16_t nearfar, int32_t header_bytes);
// The image buffer (EXM_IMAGE_SIZE bytes), so that tests can fill it.
unsigned char* exm_image();
