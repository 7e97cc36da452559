// Caret escapes in strings (code page, language, configuration, glyph
// aliases) and the encoding of key sequences.
//
// Operations: string_expand, key_encode, string_escape_length.
#pragma once

// Resolves ^$ ^% ^& ^/ ^? in place; false after reporting an error. For a
// string of the target (target), with -charset, the texts of -c and -l go
// in as the code page stores them, as the string's own characters do; a
// file name takes them as given.
bool string_expand(char* text, bool target = true);
// Replaces text by its encoded key sequence; the number of bytes (0 for an
// empty string), or -1 after a ^! label that was not found: that error stops
// the compile like every other one.
int key_encode(char* text);
// The bytes of the caret escape that begins at text[at] (a caret) of a
// string's length bytes, as string_expand reads it and then, in a key
// sequence (key), key_encode: 2 for most, 4 for ^/ and ^? with their alias
// (what is left of the string when it is shorter), the digits of ^13, and
// the label and its backquote of ^!; 0 where the caret escapes nothing (in
// the last place, or before a character no escape of this kind of string
// begins with). For tools that show a string's escapes; the compile does
// not ask.
int string_escape_length(const char* text, int length, int at, bool key);
