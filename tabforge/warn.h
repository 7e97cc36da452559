// The warnings of -warn: mistakes that the language lets compile, without a
// word, into data other than the writer meant. Each is reported at the item
// it is about, as the other warnings are, and counted for -strict; none
// changes a byte of any output. Without -warn every check does nothing.
//
// Operations: warn_reset, warn_label_long, warn_label_number, warn_number,
// warn_key_code, warn_glyph_code, warn_string, warn_selector,
// warn_passed_over, warn_entry_defined, warn_entry_end, warn_compile_end,
// warn_header_rest.
#pragma once

#include <cstdint>

// Forgets the entry and the selectors of an earlier compile.
void warn_reset();
// A label longer than the longest a label can be, before it is cut: what
// it is cut to.
void warn_label_long(const char* name, int longest);
// A label that reads as a number, so that a value naming it is the number.
void warn_label_number(const char* name);
// A number that num_parse has read from text, for a place bits wide (8 or
// 16): one that wraps or is cut, and one without a digit, which reads as 0.
void warn_number(const char* text, int bits);
// A numbered key code of a key sequence, escape the caret and its run of
// digits: one past 255, which the sequence holds cut to 8 bits as stored.
void warn_key_code(const char* escape, int stored);
// A glyph code below 256 (one of 256 or more has a warning of its own):
// one below -128, cut to the glyph 8 bits give it, code.
void warn_glyph_code(const char* text, int value, int code);
// A quoted string as the reader gave it: a UTF-8 sequence in it, without
// -charset (which the warning names).
void warn_string(const char* text);
// A skip selector of the source: the configurations it names (bit c - 'a'
// for each letter c, selector_letters).
void warn_selector(uint32_t letters);
// An entry label was registered for the entry about to begin.
void warn_entry_defined(const char* name);
// The entry of the label registered last is over (a label, a table or the
// end follows): a label that got no value.
void warn_entry_end();
// The source was read to its end: the last entry, and a configuration that
// no selector of a source with selectors names.
void warn_compile_end();
// The source was read to its end, and the header file checked (header, as
// named for messages) holds text after the line of the last label, which
// no check reads: its first line that is not blank, text at line.
void warn_header_rest(const char* header, int line, const char* text);
