// The EXM file operations: counting the fixups of a file, stamping an
// executable with the EXM signature and its data segment, and rewriting its
// far calls into near calls through the program's _nearfar routine.
//
// Operations: exm_report_fixups, exm_stamp, exm_patch; for tests,
// exm_patch_call and exm_image.
#pragma once

#include <cstdint>

#include "step.h"

// Size of the image buffer that exm_patch reads the front of a file into.
constexpr int EXM_IMAGE_SIZE = 46080;

// Prints the fixup count of the file named exactly as given, or reports why
// it cannot (a file that is not a DOS executable among them); a failure
// here never stops the run.
void exm_report_fixups(const char* name);
// Writes the signature and data segment into the header of the EXM file and
// sets fixups to the header's fixup count; a file that is not a regular
// file (refused before it is opened) or does not begin "MZ", "ZM" or "DL"
// is refused. FAILED after its message; the file then changed only if the
// write-back itself fell short.
StepResult exm_stamp(const char* exm_arg, uint16_t data_segment, uint16_t* fixups);
// Stamps the EXM file and patches every fixed-up far call through _nearfar;
// sets fixups_left to the fixups left (0). FAILED as exm_stamp.
StepResult exm_patch(const char* exm_arg, uint16_t data_segment, uint16_t nearfar, uint16_t* fixups_left);

// Public for tests only (exm_patch calls it for each fixup): rewrites the
// far call whose segment word lies at fixup in segment 0000 of the image
// buffer; FAILED after its message when there is none to rewrite.
StepResult exm_patch_call(int bytes_read, uint16_t fixup, uint16_t nearfar, int32_t header_bytes);
// Public for tests only: the image buffer (EXM_IMAGE_SIZE bytes), to fill it.
unsigned char* exm_image();
