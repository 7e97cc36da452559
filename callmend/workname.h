// The working name: a bounded copy of a file name given its extension.
//
// Operations: workname_make.
#pragma once

#include <cstddef>

#include "step.h"

// Size of a working name with its terminator.
constexpr size_t WORKNAME_SIZE = 82;

// Copies name into dest (WORKNAME_SIZE bytes) and gives it the extension ext
// (replacing an existing one when replace is set). A name that would not fit
// is reported and FAILED, with dest left unchanged.
StepResult workname_make(char* dest, const char* name, const char* ext, bool replace);
