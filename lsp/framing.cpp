// Content-Length framing of the protocol's messages, read and written.
#include "framing.h"

#include <cctype>

namespace {

// True when line (without its line end) is "Content-Length: <digits>",
// the name in any letter case; the value in *length.
bool content_length(const std::string& line, size_t* length, bool* too_big) {
  static const std::string name = "content-length:";
  if (line.size() < name.size()) return false;
  for (size_t i = 0; i < name.size(); i++)
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
  size_t i = name.size();
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
  size_t start = i;
  size_t value = 0;
  *too_big = false;
  for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); i++) {
    if (*too_big) continue;  // past the limit already: the value no longer matters
    value = value * 10 + static_cast<size_t>(line[i] - '0');
    if (value > FRAME_BODY_MAX) *too_big = true;
  }
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
  if (i == start || i != line.size()) return false;
  *length = value;
  return true;
}

}  // namespace

void FrameReader::feed(const char* data, size_t size) {
  if (skip_ > 0) {
    size_t n = size < skip_ ? size : skip_;
    skip_ -= n;
    data += n;
    size -= n;
  }
  buffer_.append(data, size);
}

FrameResult FrameReader::next(std::string* text) {
  if (skip_ > 0) return FRAME_NEED_MORE;
  size_t end = buffer_.find("\r\n\r\n");
  if (end == std::string::npos) {
    if (buffer_.size() <= FRAME_HEADER_MAX) return FRAME_NEED_MORE;
    // No end of the header in sight: drop it, keeping what could begin one.
    buffer_.erase(0, buffer_.size() - 3);
    *text = "header too long";
    return FRAME_BAD;
  }
  if (end > FRAME_HEADER_MAX) {
    buffer_.erase(0, end + 4);
    *text = "header too long";
    return FRAME_BAD;
  }
  bool have_length = false;
  bool bad_length = false;
  bool too_big = false;
  size_t length = 0;
  for (size_t at = 0; at < end;) {
    size_t eol = buffer_.find("\r\n", at);
    if (eol == std::string::npos || eol > end) eol = end;
    std::string line = buffer_.substr(at, eol - at);
    size_t value = 0;
    bool big = false;
    if (content_length(line, &value, &big)) {
      have_length = true;
      length = value;
      too_big = big;
    } else if (line.size() >= 15 && (line[0] == 'C' || line[0] == 'c') &&
               line.find(':') == 14) {
      bad_length = true;  // a Content-Length whose value is no number
    }
    at = eol + 2;
  }
  size_t body = end + 4;
  if (!have_length || bad_length) {
    buffer_.erase(0, body);
    *text = have_length || bad_length ? "bad Content-Length" : "no Content-Length";
    return FRAME_BAD;
  }
  if (too_big) {
    // The body is dropped as it comes, never kept.
    size_t here = buffer_.size() - body;
    if (here >= length) {
      buffer_.erase(0, body + length);
    } else {
      skip_ = length - here;
      buffer_.clear();
    }
    *text = "message too long";
    return FRAME_BAD;
  }
  if (buffer_.size() - body < length) return FRAME_NEED_MORE;
  *text = buffer_.substr(body, length);
  buffer_.erase(0, body + length);
  return FRAME_BODY;
}

std::string frame_encode(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
