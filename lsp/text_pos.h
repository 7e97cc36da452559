// Places in a text as the protocol gives them: a line from 0 and a
// character within it, counted in UTF-16 code units (the protocol's
// default) or in bytes (when the client offers "utf-8"). The protocol ends
// a line at a line feed, a carriage return and line feed, or a carriage
// return alone; a character past the end of a line means the end of the
// line, before its line end, and no position stands between the carriage
// return and the line feed of one line end. The compile counts bytes and
// its own lines, which end at a line feed only (line_of, line_start,
// line_length). A byte that does not begin a valid UTF-8 sequence counts as
// one unit, so a text in a code page other than UTF-8 still maps both ways.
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

// Where each line of a text begins, as the protocol and as the compile
// count lines.
class LineIndex {
 public:
  // Indexes text, which must outlive the index.
  void build(const std::string* text);
  // The protocol position of a byte offset; one inside a line end is the
  // end of its line.
  TextPosition to_position(size_t offset, bool utf8) const;
  // The byte offset of a protocol position; positions past a line's end or
  // past the text's end are taken back to them.
  size_t to_offset(TextPosition position, bool utf8) const;
  // The compile's line (from 1) of a byte offset.
  int line_of(size_t offset) const;
  // The byte offset where the compile's line (from 1) begins; the text's
  // end past its last.
  size_t line_start(int line) const;
  // Bytes of the compile's line (from 1) without its line end.
  size_t line_length(int line) const;

 private:
  // The byte offset where the protocol's line (from 0) ends, before its
  // line end.
  size_t content_end(size_t line) const;

  const std::string* text_ = nullptr;  // the text indexed
  std::vector<size_t> starts_;         // offset of the first byte of each protocol line
  std::vector<size_t> feeds_;          // offset of the first byte of each line of the compile
};
