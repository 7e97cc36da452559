// Places in a text as the protocol gives them: a line from 0 and a
// character within it, counted in UTF-16 code units (the protocol's
// default) or in bytes (when the client offers "utf-8"). The compile counts
// bytes; a byte that does not begin a valid UTF-8 sequence counts as one
// unit, so a text in a code page other than UTF-8 still maps both ways.
//
// Operations: LineIndex::build, to_position, to_offset, line_of,
// line_start, line_length.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A line and character of the protocol.
struct TextPosition {
  int line;       // from 0
  int character;  // from 0, in the units of the encoding
};

// Where each line of a text begins.
class LineIndex {
 public:
  // Indexes text, which must outlive the index.
  void build(const std::string* text);
  // The position of a byte offset.
  TextPosition to_position(size_t offset, bool utf8) const;
  // The byte offset of a position; positions past a line's end or past the
  // text's end are taken back to them.
  size_t to_offset(TextPosition position, bool utf8) const;
  // The line (from 1) of a byte offset.
  int line_of(size_t offset) const;
  // The byte offset where line (from 1) begins; the text's end past its last.
  size_t line_start(int line) const;
  // Bytes of line (from 1) without its line end.
  size_t line_length(int line) const;

 private:
  const std::string* text_ = nullptr;  // the text indexed
  std::vector<size_t> starts_;         // offset of the first byte of each line
};
