// File names: the header and resource file names derived from the source
// name or given on the command line, the check that a name can be used
// whole, and the copy of a name that messages show. Every file name of
// tabforge passes through here.
//
// Operations: name_derive, name_check, name_keep, name_is_standard.
#pragma once

#include "settings.h"

// Fills field (NAME_MAX_LENGTH + 1 bytes) with given unchanged, or, when
// given is nullptr, with source and the extension ext. A name that does not
// fit is refused with a message before anything is written to the field.
bool name_derive(char* field, const char* given, const char* source, const char* ext);
// True when name has at most NAME_MAX_LENGTH characters; otherwise it is
// refused with the message of a name that does not fit.
bool name_check(const char* name);
// Copies name whole into field (NAME_MAX_LENGTH + 1 bytes); a longer name,
// which no open can have succeeded with, keeps its first NAME_MAX_LENGTH
// characters.
void name_keep(char* field, const char* name);
// True for "-", the name that stands for standard input where a file is
// read and for standard output where one is written.
bool name_is_standard(const char* name);
