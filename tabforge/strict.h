// Strict mode (-strict): a compile that had a warning ends as a failed one.
// The warnings are printed where they are found, as without -strict, and
// counted by the diagnostics module (diag.h) as they are reported; only a
// quoted string still open at the end of the source is reported here, and
// only under -strict.
//
// Operations: strict_string_unclosed, strict_passed.
#pragma once

#include "diag.h"

// The quoted string being read, the item read last (position.h), met the
// end of the source: reported at the file and line where it began under
// -strict, nothing without it. close, when given, is where its closing
// quote, the byte quote, mends it: a fix-it of the report.
void strict_string_unclosed(const DiagPlace* close, int quote);
// True unless -strict is on and a warning was reported in this compile.
bool strict_passed();
