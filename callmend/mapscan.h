// The scan of the linker's map file for the start of the data segment and
// the offset of the _nearfar routine.
//
// Operations: map_scan.
#pragma once

#include <cstdint>

// What the map file gave.
struct MapResult {
  uint16_t data_segment;  // paragraph at which the data segment starts
  uint16_t nearfar;       // offset of _nearfar in segment 0000 (when patching)
};

// Reads the map file named after map_arg with the extension MAP; with
// patching it also finds _nearfar. Ends the program with status 1 after its
// message when the file or a value is missing.
MapResult map_scan(const char* map_arg, bool patching);
