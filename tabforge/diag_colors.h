// The colours of the gnu shape of the diagnostics: whether the surroundings
// want them (standard error a terminal, and NO_COLOR not set), and the
// escape sequence of each part of a message, as C compilers colour theirs
// or as TABFORGE_COLORS sets it, in the form
// "error=01;31:warning=01;35:note=01;36:caret=01;32:locus=01". A part
// named with an empty value is not coloured; a value of anything but digits
// and ";", or longer than 15 characters, and a name of no part are passed
// over; TABFORGE_COLORS set but empty turns the colours off.
//
// Operations: colors_terminal_wants, colors_load, colors_sgr.
#pragma once

// The parts of a message that are coloured.
enum ColorPart : unsigned char {
  COLOR_ERROR,    // the word "error:"
  COLOR_WARNING,  // the word "warning:"
  COLOR_NOTE,     // the word "note:"
  COLOR_CARET,    // the caret line's "^~~"
  COLOR_LOCUS,    // "FILE:LINE:COL:", or "tabforge:"
  COLOR_PARTS,    // not a part: how many there are
};

// True when standard error is a terminal and NO_COLOR is not set to a
// value: what -diagnostics-color auto asks.
bool colors_terminal_wants();
// Takes the colours of the parts, the defaults and then TABFORGE_COLORS;
// false when TABFORGE_COLORS is set and empty: then nothing is coloured.
bool colors_load();
// The parameters of the escape sequence of part (as "01;31"), after
// colors_load; "" for a part that is not coloured.
const char* colors_sgr(ColorPart part);
