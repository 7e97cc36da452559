// The forms in which -decompile writes an entry's value: the most readable
// one of the language that rebuilds the entry's bytes exactly. -compare
// shows values in the same forms, each on one line.
//
// Operations: form_choose, form_write, form_write_line, form_glyph,
// form_glyph_rows, form_glyph_row.
#pragma once

// The forms of a value.
enum FormKind {
  FORM_EMPTY,    // key "": the only value of no bytes
  FORM_STRING,   // a quoted string; the bytes end in their only zero
  FORM_NUMBER,   // a number whose automatic width gives the bytes
  FORM_KEY,      // key and a quoted string that encodes to the bytes
  FORM_LIST16,   // list16 of words
  FORM_LIST8,    // list8 of bytes: every other value of bytes
};

// The form for the bytes of an entry.
FormKind form_choose(const unsigned char* bytes, int length);
// Appends the value in the form chosen, from the keyword or quote on, with
// no line end; lists of more than one line of elements go on indented
// lines after a comment, which is the caller's text.
void form_write(FormKind form, const unsigned char* bytes, int length, const char* comment);
// Appends the value in the form chosen on one line, however long a list.
void form_write_line(FormKind form, const unsigned char* bytes, int length);
// Rows of a glyph's picture.
constexpr int FORM_GLYPH_ROWS = 6;
// The 4-bit row line (0 to 5) of a glyph's three bytes of bitmap, its
// leftmost pixel in the high bit: the picture's rows, for a tool that draws
// it otherwise.
int form_glyph_row(const unsigned char* bitmap, int line);
// Appends the definition of glyph code with its three bytes of bitmap.
void form_glyph(int code, const unsigned char* bitmap);
// Appends the picture of a glyph's three bytes of bitmap on one line: its
// six rows as the quoted strings of its definition, a blank between them.
void form_glyph_rows(const unsigned char* bitmap);
