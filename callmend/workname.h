// The working name: a bounded copy of a file name given its extension.
//
// Operations: workname_make.
#pragma once

#include <cstddef>

// Size of a working name with its terminator.
constexpr size_t WORKNAME_SIZE = 82;

// Copies name into dest (WORKNAME_SIZE bytes) and gives it the extension ext
// (replacing an existing one when replace is set). A name that would not fit
// is reported and ends the program with status 1.
void workname_make(char* dest, const char* name, const char* ext, bool replace);
