// Byte offsets and protocol positions, through indexes of line starts.
#include "text_pos.h"

#include <algorithm>

namespace {

// Bytes of the UTF-8 sequence that begins with lead, 1 when it begins none,
// and the UTF-16 units it takes.
size_t sequence_length(const std::string& text, size_t at, size_t end, int* units) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  // The high bits of the lead byte give the length: 0xE2 shifted right by 4 is 14, so three bytes.
  // A continuation byte matches no pattern and gets 0, which the next line turns into 1.
  size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  // A sequence cut off by end counts as one byte, so a caller that steps by the result never
  // passes end.
  if (n == 0 || at + n > end) n = 1;
  for (size_t i = 1; i < n; i++) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
      n = 1;
      break;
    }
  }
  *units = n == 4 ? 2 : 1;
  return n;
}

}  // namespace

void LineIndex::build(const std::string* text) {
  text_ = text;
  // Both lists begin with 0, so an empty text still has one line and the searches below find a
  // start at or before any offset.
  starts_.assign(1, 0);
  feeds_.assign(1, 0);
  const std::string& t = *text;
  for (size_t i = 0; i < t.size(); i++) {
    // For "a\r\nb\rc" starts_ becomes 0, 3, 5 and feeds_ becomes 0, 3: the lone carriage return
    // ends a line for the protocol only.
    if (t[i] == '\n') {
      starts_.push_back(i + 1);
      feeds_.push_back(i + 1);
    } else if (t[i] == '\r' && (i + 1 == t.size() || t[i + 1] != '\n')) {
      starts_.push_back(i + 1);
    }
  }
}

int LineIndex::line_of(size_t offset) const {
  // The number of starts at or before offset is the line counted from 1: with feeds_ 0, 3, offset
  // 3 gives 2.
  auto it = std::upper_bound(feeds_.begin(), feeds_.end(), offset);
  return static_cast<int>(it - feeds_.begin());
}

size_t LineIndex::line_start(int line) const {
  if (line < 1) return 0;
  if (static_cast<size_t>(line) > feeds_.size()) return text_->size();
  return feeds_[static_cast<size_t>(line) - 1];
}

size_t LineIndex::line_length(int line) const {
  size_t start = line_start(line);
  size_t end = static_cast<size_t>(line) < feeds_.size() ? feeds_[static_cast<size_t>(line)] : text_->size();
  while (end > start && ((*text_)[end - 1] == '\n' || (*text_)[end - 1] == '\r')) end--;
  return end - start;
}

size_t LineIndex::content_end(size_t line) const {
  if (line + 1 >= starts_.size()) return text_->size();
  size_t end = starts_[line + 1] - 1;  // the line feed, or a carriage return alone
  if ((*text_)[end] == '\n' && end > starts_[line] && (*text_)[end - 1] == '\r') end--;
  return end;
}

TextPosition LineIndex::to_position(size_t offset, bool utf8) const {
  if (offset > text_->size()) offset = text_->size();
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const size_t line = static_cast<size_t>(after - starts_.begin()) - 1;
  const size_t start = starts_[line];
  // An offset on the line end moves back to the end of the content, so no position lies past the
  // last character.
  offset = std::min(offset, content_end(line));
  if (utf8) return {static_cast<int>(line), static_cast<int>(offset - start)};
  int character = 0;
  for (size_t at = start; at < offset;) {
    int units = 1;
    at += sequence_length(*text_, at, offset, &units);
    character += units;
  }
  return {static_cast<int>(line), character};
}

size_t LineIndex::to_offset(TextPosition position, bool utf8) const {
  if (position.line < 0) return 0;
  if (static_cast<size_t>(position.line) >= starts_.size()) return text_->size();
  const size_t line = static_cast<size_t>(position.line);
  const size_t start = starts_[line];
  const size_t end = content_end(line);
  if (position.character <= 0) return start;
  if (utf8) return std::min(end, start + static_cast<size_t>(position.character));
  size_t at = start;
  int character = 0;
  // A character inside a surrogate pair lands after the whole sequence: character 1 before a
  // four-byte sequence gives start + 4.
  while (at < end && character < position.character) {
    int units = 1;
    at += sequence_length(*text_, at, end, &units);
    character += units;
  }
  return at;
}
