// Text, character and number utilities shared by both programs. They hold
// no state, print nothing and work in place on the caller's storage.
//
// Operations: fname_set_ext, fname_ext_length, fname_derive, num_parse, num_parse_info,
// num_convert, num_to_decimal, text_equal_nocase, text_equal_nocase_n,
// text_skip_set, text_find_char, text_copy, text_copy_bounded,
// text_copy_cut, text_utf8_length, text_edit_distance, and the ch_ tests and
// case maps.
#pragma once

#include <cstddef>
#include <cstdint>

// Gives a file name the extension ext (without its dot). Without replace an
// existing extension is kept. True when the extension was written. The name
// must have room for the longer name.
bool fname_set_ext(char* name, const char* ext, bool replace);
// Length fname_set_ext would give name with ext (what a caller checks first).
size_t fname_ext_length(const char* name, const char* ext, bool replace);
// Writes into dest of size bytes the name that fname_set_ext makes of name
// and ext, even when name itself is longer than dest; false (dest untouched)
// when that name and its terminator do not fit.
bool fname_derive(char* dest, size_t size, const char* name, const char* ext, bool replace);

// Reads a source-text number (prefixes 0 and 0x, suffixes B O Q D . H K),
// modulo 65536. True and *value set when the whole text is a number.
bool num_parse(const char* text, uint16_t* value);
// What a number read by num_parse was before it was taken modulo 65536.
struct NumInfo {
  int64_t exact;  // its value, held at plus or minus 2 to the power 40 when larger
  bool digits;    // it has a digit: a lone sign or suffix letter reads as 0 with none
};
// num_parse, and into *info what the number was (info may be nullptr).
bool num_parse_info(const char* text, uint16_t* value, NumInfo* info);
// Reads the digits of a number in base 2..36, modulo 65536, with an optional
// sign. True and *value set when every character is a digit of the base.
bool num_convert(const char* text, uint16_t* value, int base);
// The number of bytes of the UTF-8 sequence of two to four bytes that
// begins at text (a well-formed one: no overlong form, no surrogate, nothing
// above U+10FFFF); 0 when none begins there.
int text_utf8_length(const char* text);
// Bytes that num_to_decimal writes at the most: ten digits and a terminator.
constexpr int NUM_DECIMAL_SIZE = 11;
// Writes value in decimal, zero-terminated, to dest (NUM_DECIMAL_SIZE
// bytes); the number of digits. For the writers that make many numbers
// without the formatter.
int num_to_decimal(char* dest, uint32_t value);

// True if a and b have the same length and characters, ignoring letter case.
bool text_equal_nocase(const char* a, const char* b);
// True if the first n characters of a and b agree ignoring letter case.
bool text_equal_nocase_n(const char* a, const char* b, int n);
// The first character of text that is not in set (the terminator if none).
const char* text_skip_set(const char* text, const char* set);
char* text_skip_set(char* text, const char* set);
// The first occurrence of ch in text, or its terminator; never null.
const char* text_find_char(const char* text, int ch);
char* text_find_char(char* text, int ch);
// Copies src with its terminator to dest.
void text_copy(char* dest, const char* src);
// Copies src into dest of size bytes when it fits with its terminator; false
// (dest untouched) when it does not.
bool text_copy_bounded(char* dest, size_t size, const char* src);
// Copies src into dest of size bytes (size > 0), cut to its first size - 1
// characters when it is longer; always zero-terminates.
void text_copy_cut(char* dest, size_t size, const char* src);

// Longest text that text_edit_distance measures.
constexpr int TEXT_DISTANCE_LONGEST = 63;
// What text_edit_distance gives for a text longer than that.
constexpr int TEXT_DISTANCE_FAR = 1 << 14;
// The edits that make b of a: characters put in, taken out, replaced, or
// two neighbours swapped, each one edit, no character edited twice; with
// ignore_case, letters that differ only in case are equal. TEXT_DISTANCE_FAR
// when either text is longer than TEXT_DISTANCE_LONGEST.
int text_edit_distance(const char* a, const char* b, bool ignore_case);

bool ch_is_alpha(int c);   // A-Z, a-z
bool ch_is_digit(int c);   // 0-9
bool ch_is_xdigit(int c);  // 0-9, a-f, A-F
bool ch_is_lower(int c);   // a-z
bool ch_is_upper(int c);   // A-Z
bool ch_is_space(int c);   // tab, line feed, form feed, carriage return, space
bool ch_is_blank(int c);   // tab, space
int ch_to_lower(int c);    // A-Z to a-z, every other code unchanged
int ch_to_upper(int c);    // a-z to A-Z, every other code unchanged
