// The working name: a bounded copy of a file name given its extension.
//
// Operations: workname_make.
#pragma once

#include <cstddef>

#include "path.h"
#include "step.h"

// Size of a working name with its terminator: a name is used whole up to the
// longest path the platform takes.
constexpr size_t WORKNAME_SIZE = PATH_SIZE;

// Copies name into dest (WORKNAME_SIZE bytes) and gives it the extension ext
// (replacing an existing one when replace is set). A name that would not fit
// is reported and FAILED, with dest left unchanged.
StepResult workname_make(char* dest, const char* name, const char* ext, bool replace);
