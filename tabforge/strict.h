// Strict mode (-strict): the compile's warnings are counted, and a compile
// that had any ends as a failed one. The warnings themselves are printed
// where they are found, as without -strict; only a quoted string still open
// at the end of the source is reported here, and only under -strict.
//
// Operations: strict_reset, strict_warning, strict_string_opened,
// strict_string_unclosed, strict_passed.
#pragma once

// Forgets the warnings of an earlier compile.
void strict_reset();
// Counts a warning that has just been reported.
void strict_warning();
// Notes where a quoted string begins: its file and line.
void strict_string_opened(const char* file, int line);
// The quoted string begun last met the end of the source: reported and
// counted under -strict, nothing without it.
void strict_string_unclosed();
// True unless -strict is on and a warning was counted.
bool strict_passed();
