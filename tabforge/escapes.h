// Caret escapes in strings (code page, language, configuration, glyph
// aliases) and the encoding of key sequences. While an observer listens
// (events.h), or the notes of an error are kept (diag_notes_wanted), the
// escapes keep where each byte of the string came from, so that the
// observer, told of a ^! label found, can ask where its name stands in the
// source, and a ^! label not found gets its fix-it.
//
// Operations: string_expand, key_encode, key_label_place,
// string_escape_length.
#pragma once

#include <cstdint>

// Where the name of the ^! label being looked up stands in the source.
enum KeyLabelPlace {
  KEY_LABEL_NONE,     // no ^! label is being looked up
  KEY_LABEL_SPELLED,  // each character of the name is one source byte, one after the other
  KEY_LABEL_HIDDEN,   // an escape made a character of it, or a line end, an escape or another file split it
};

// Resolves ^$ ^% ^& ^/ ^? in place; false after reporting an error. For a
// string of the target (target), with -charset, the texts of -c and -l go
// in as the code page stores them, as the string's own characters do; a
// file name takes them as given.
bool string_expand(char* text, bool target = true);
// Replaces text by its encoded key sequence; the number of bytes (0 for an
// empty string), or -1 after a ^! label that was not found: that error stops
// the compile like every other one.
int key_encode(char* text);
// For an observer's label_used (events.h), while key_encode looks up a ^!
// label: where its name stands; when it is spelled out, *offset is the file
// offset of its first character in the file where the string began.
KeyLabelPlace key_label_place(uint32_t* offset);
// The bytes of the caret escape that begins at text[at] (a caret) of a
// string's length bytes, as string_expand reads it and then, in a key
// sequence (key), key_encode: 2 for most, 4 for ^/ and ^? with their alias
// (what is left of the string when it is shorter), the digits of ^13, and
// the label and its backquote of ^!; 0 where the caret escapes nothing (in
// the last place, or before a character no escape of this kind of string
// begins with). For tools that show a string's escapes; the compile does
// not ask.
int string_escape_length(const char* text, int length, int at, bool key);
