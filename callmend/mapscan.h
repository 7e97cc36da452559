// The scan of the linker's map file for the start of the data segment and
// the offset of the _nearfar routine.
//
// Operations: map_scan.
#pragma once

#include <cstdint>

#include "step.h"

// What the map file gave.
struct MapResult {
  uint16_t data_segment;  // paragraph at which the data segment starts
  uint16_t nearfar;       // offset of _nearfar in segment 0000 (when patching)
};

// Reads the map file named after map_arg with the extension MAP into
// result; with patching it also finds _nearfar. FAILED after its message
// when the name, the file or a value is missing.
StepResult map_scan(const char* map_arg, bool patching, MapResult* result);
