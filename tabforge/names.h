// File names: the header and resource file names derived from the source
// name or given on the command line, and the copy of a name that messages
// show. Every file name of tabforge passes through here.
//
// Operations: name_derive, name_keep.
#pragma once

#include "settings.h"

// Fills field (NAME_MAX_LENGTH + 1 bytes) with given unchanged, or, when
// given is nullptr, with source and the extension ext. A name that does not
// fit is refused with a message before anything is written to the field.
bool name_derive(char* field, const char* given, const char* source, const char* ext);
// Copies the first NAME_MAX_LENGTH characters of name into field
// (NAME_MAX_LENGTH + 1 bytes): what messages show of a file that was opened
// under its whole name.
void name_keep(char* field, const char* name);
