// The canonical layout of a source text, built from its items (canon_items.h)
// in a bounded buffer. Only what lies between the items changes: white
// space, line ends and the place of comments. Every item is written byte
// for byte as it stands, with the ignored characters before it; the bytes
// between two items are white space, comments, and (right before an item)
// ignored characters, classed by the reader's own table (source_class).
//
// The layout:
//   - table, menu, glyph and include statements begin at column 1, the rest
//     of a statement's first line (table name, file name, glyph code and
//     alias) one space after its keyword;
//   - one entry to a line, indented by two spaces; its first value at the
//     table's value column, one space after the table's longest entry name
//     (only names of at most 24 bytes count; a longer one has one space
//     after it); the other items of the entry (selectors, alternatives,
//     key strings, list elements) one space apart, on that line;
//   - a list wrapped before it would pass column 100, its continuation
//     lines indented under its first element; a "?" or "!" selector stays
//     with the item it picks;
//   - glyph rows one to a line, indented by two spaces, a selector with its
//     row;
//   - blank lines kept, a run of them collapsed to one, and two before a
//     table or menu and the comment lines right above it (none at the top
//     of the text, none at its end);
//   - a comment on a line of its own at the indentation of what follows
//     it; an end-of-line comment one space after the code, aligned with
//     those of the lines right above and below that have one; a comment
//     keeps its text, less white space at its end; an item that a comment
//     stands before begins a line, at the indentation its line would have;
//   - the line ends of the text (those of its first line: CR LF or LF), a
//     line end after the last line, and the ignored characters that end
//     the text (an end-of-text mark) after it. A text that ends in a quoted
//     string or a token of white space ends there as before.
// After a token of white space nothing is put: the next item or comment
// follows it as it did.
//
// Operations: clay_build, clay_text, clay_length, clay_changed_end,
// clay_original_end.
#pragma once

// Bytes of laid-out text at the most.
constexpr int CLAY_SIZE = 4 << 20;

// What clay_build made.
enum ClayResult : unsigned char {
  CLAY_DONE,     // the text is laid out
  CLAY_FULL,     // it would be longer than CLAY_SIZE
  CLAY_STRANGE,  // bytes between two items are not what lies between items
};

// Lays out text (length bytes), whose items citem holds: the items from
// item from up to before item to, the bytes between them, and those before
// from (when from is 0) and after the last one (when to is the count) take
// the layout; the rest is copied as it stands.
ClayResult clay_build(const char* text, int length, int from, int to);
// The text clay_build made, and its length.
const char* clay_text();
int clay_length();
// Where the laid-out part of the built text ends: from there on it holds
// the original text from clay_original_end on (the ignored characters
// before item to and the rest, or the end mark).
int clay_changed_end();
// Where that copied rest begins in the original text.
int clay_original_end();
