// Text in the target's code page: the code pages that -charset knows, the
// way from a text in UTF-8 to a page's bytes and back, the judgement of a
// whole file as UTF-8, and the nearest characters a page has for one it
// lacks.
//
// The tables are made when tabforge is built, from the C library's iconv
// (charset_gen.cpp): one character for each of a page's 256 bytes. Nothing
// here loads a library, allocates, reads a file or keeps state; every
// operation is a function of its arguments.
//
// The characters U+0000 to U+007F are stored as their own byte in every
// page, whatever the page shows for that byte: the source's syntax (quotes,
// backslashes, carets) is ASCII. So -decompile writes a byte below 0x80 as
// it always has (charset_shows is about the upper half), while the text the
// target shows (charset_show_text) gives every byte the page's character.
//
// For the language server, the `charset` setting and the hover:
//   - the setting: `settings_edit().charset = charset_find(name)`, as -charset
//     sets it; nullptr means an unknown name, and charset_known() is the list
//     to offer ("Unknown charset '%s' (known: %s).\n" is the command line's
//     message). The compile then converts as tabforge -charset does.
//   - the hover of a string: the string item's text as the observer
//     (events.h) hands it over is already in the code page (the reader's
//     text, before the caret escapes and a key sequence's encoding, which
//     the stored bytes then have); charset_show_text(page, bytes, length,
//     out, size) gives the text the target shows for such bytes, in UTF-8,
//     and charset_to_unicode the character of each one.
//   - the note of a character a page cannot store: charset_nearest.
//
// Operations: charset_find, charset_name, charset_known, charset_to_unicode,
// charset_from_unicode, charset_shows, charset_utf8_decode,
// charset_utf8_encode, charset_utf8_lead, charset_describe, charset_judge_start,
// charset_judge_feed, charset_judge_end, charset_encode_text,
// charset_show_text, charset_nearest.
#pragma once

#include <cstdint>

struct CharsetPage;  // a code page (charset_pages.h); callers hold it by its address

// The page that name means: its number with or without "cp" or "ibm"
// before it ("850", "cp850", "CP850", "IBM850"), or an ISO page as
// "iso-8859-1", "ISO8859-15", "iso_8859-1" or "8859-1"; letter case does not
// matter. nullptr for any other name.
const CharsetPage* charset_find(const char* name);
// The page's name in messages: "437", "iso-8859-15".
const char* charset_name(const CharsetPage* page);
// The names of every page, set apart by ", ": "437, 850, ...".
const char* charset_known();

// A code point no byte stands for.
constexpr uint32_t CHARSET_NO_CHAR = 0xFFFFFFFFu;
// The character the page shows for byte, or CHARSET_NO_CHAR.
uint32_t charset_to_unicode(const CharsetPage* page, unsigned char byte);
// The byte that stores code_point in the page, or -1 when it has none.
int charset_from_unicode(const CharsetPage* page, uint32_t code_point);
// True when byte, from 0x80 up, is shown as a printable character that
// stores as that byte again: -decompile and -compare write it as that
// character.
bool charset_shows(const CharsetPage* page, unsigned char byte);

// The bytes (1 to 4) of the valid UTF-8 sequence at text, which has length
// bytes, with its code point in *code_point; 0 when none begins there.
int charset_utf8_decode(const unsigned char* text, int length, uint32_t* code_point);
// Writes code_point in UTF-8 to out (room for 4 bytes); the bytes written.
int charset_utf8_encode(uint32_t code_point, char* out);
// The bytes of the sequence that lead begins (2 to 4), 0 for a byte that
// begins none.
int charset_utf8_lead(unsigned char lead);
// Room for a character as charset_describe writes it.
constexpr int CHARSET_DESCRIBE_SIZE = 16;
// Writes the character as the messages name it, its code point and itself
// in quotes: U+20AC '€'.
void charset_describe(uint32_t code_point, char* out);

// The judgement of a text, fed in pieces, as UTF-8: the place of its first
// byte that is not part of a valid sequence.
struct CharsetJudge {
  uint32_t offset;           // bytes fed so far
  int line;                  // the line of the next byte, from 1
  uint32_t line_start;       // the offset of that line's first byte
  int need;                  // bytes the sequence begun still needs
  unsigned char low;         // the range of the next of them
  unsigned char high;
  uint32_t lead;             // the offset of that sequence's first byte
  bool bad;                  // a byte that is not UTF-8 was found
  uint32_t bad_offset;       // the offset of the first such byte (the first of its sequence)
  int bad_line;              // its line
  uint32_t bad_line_start;   // the offset of its line's first byte
};
// Starts a judgement at offset 0, line 1.
void charset_judge_start(CharsetJudge* judge);
// Takes the next length bytes of the text.
void charset_judge_feed(CharsetJudge* judge, const unsigned char* bytes, int length);
// Ends the text: true when all of it is UTF-8 (a sequence cut off at the
// end is not); otherwise the judge names the first byte that is not.
bool charset_judge_end(CharsetJudge* judge);

// Converts the zero-terminated text to the page's bytes into out, which
// holds size bytes, zero-terminated: a text that is valid UTF-8 is
// converted, one that is not is taken as already in the page and copied
// as it is. What does not fit is left out, whole characters at a time. The
// bytes written; -1, with the code point in *unstorable, when a character
// that fits has no byte in the page.
int charset_encode_text(const CharsetPage* page, const char* text, char* out, int size, uint32_t* unstorable);
// Writes the text that the target shows for length bytes in the page,
// zero-terminated, into out of size bytes: each byte whose character is
// printable as that character in UTF-8, every other byte as \x and two
// hexadecimal digits. What does not fit is left out, whole pieces at a
// time. The bytes written.
int charset_show_text(const CharsetPage* page, const unsigned char* bytes, int length, char* out, int size);
// Writes to out (size bytes, zero-terminated) the nearest text the page can
// store for code_point when there is an obvious one: ' for U+2019, - for
// U+2014, ... for U+2026, o for U+00F6 where the page lacks it (ö where it
// has it, for the U+0151 of Hungarian); the bytes written, 0 when there is
// none. The note of an unstorable character offers it.
int charset_nearest(const CharsetPage* page, uint32_t code_point, char* out, int size);
