// Caret escapes in strings (code page, language, configuration, glyph
// aliases) and the encoding of key sequences.
//
// Operations: string_expand, key_encode.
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
