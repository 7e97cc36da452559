// Content-Length framing of the protocol's messages, read and written.
#include "framing.h"

#include <algorithm>
#include <cctype>

namespace {

// The name of the length field, in lower case, with its colon.
constexpr char LENGTH_NAME[] = "content-length:";
constexpr size_t LENGTH_NAME_SIZE = sizeof LENGTH_NAME - 1;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// True when line (without its line end) is "Content-Length: <digits>",
// the name in any letter case; the value in *length.
bool content_length(const std::string& line, size_t* length, bool* too_big) {
  if (line.size() < LENGTH_NAME_SIZE) return false;
  for (size_t i = 0; i < LENGTH_NAME_SIZE; i++)
    if (std::tolower(static_cast<unsigned char>(line[i])) != LENGTH_NAME[i]) return false;
  size_t i = LENGTH_NAME_SIZE;
  while (i < line.size() && is_blank(line[i])) i++;
  size_t start = i;
  size_t value = 0;
  *too_big = false;
  for (; i < line.size() && is_digit(line[i]); i++) {
    if (*too_big) continue;  // past the limit already: the value no longer matters
    value = value * 10 + static_cast<size_t>(line[i] - '0');
    if (value > FRAME_BODY_MAX) *too_big = true;
  }
  while (i < line.size() && is_blank(line[i])) i++;
  if (i == start || i != line.size()) return false;
  *length = value;
  return true;
}

// What the scan of a header found: the end of the bytes so far before its
// end, a header that no frame can have, or the whole header.
enum HeaderScan { HEADER_PARTIAL, HEADER_BAD, HEADER_DONE };

// A header as scanned.
struct Header {
  size_t body = 0;           // offset of the body, behind the empty line
  size_t length = 0;         // the Content-Length
  bool has_length = false;   // a Content-Length line was there
  bool bad_length = false;   // a Content-Length whose value is no number
  bool too_big = false;      // a Content-Length past FRAME_BODY_MAX
  const char* problem = "";  // why the header is bad
};

// Scans the header that begins at from in b, line by line.
HeaderScan scan_header(const std::string& b, size_t from, Header* h) {
  *h = Header{};
  for (size_t at = from;;) {
    size_t i = at;
    while (i < b.size() && b[i] != '\r' && b[i] != '\n' && i - from <= FRAME_HEADER_MAX) i++;
    if (i - from > FRAME_HEADER_MAX) {
      h->problem = "header too long";
      return HEADER_BAD;
    }
    if (i == b.size() || (b[i] == '\r' && i + 1 == b.size())) return HEADER_PARTIAL;
    if (b[i] == '\n' || b[i + 1] != '\n') {
      h->problem = "header line not ended by CR LF";
      return HEADER_BAD;
    }
    if (i == at) {
      h->body = i + 2;
      return HEADER_DONE;
    }
    const std::string line = b.substr(at, i - at);
    size_t value = 0;
    bool big = false;
    if (content_length(line, &value, &big)) {
      h->has_length = true;
      h->length = value;
      h->too_big = big;
    } else if (line.size() >= LENGTH_NAME_SIZE && std::tolower(static_cast<unsigned char>(line[0])) == 'c' &&
               line.find(':') == LENGTH_NAME_SIZE - 1) {
      h->bad_length = true;  // a Content-Length whose value is no number
    }
    at = i + 2;
  }
}

// Whether the header of a frame begins at p of b: a Content-Length line
// with a number, then the rest of a header to its empty line.
enum Candidate { CANDIDATE_NO, CANDIDATE_MAYBE, CANDIDATE_YES };

Candidate header_at(const std::string& b, size_t p) {
  size_t i = p;
  for (size_t k = 0; k < LENGTH_NAME_SIZE; k++, i++) {
    if (i == b.size()) return CANDIDATE_MAYBE;
    if (std::tolower(static_cast<unsigned char>(b[i])) != LENGTH_NAME[k]) return CANDIDATE_NO;
  }
  while (i < b.size() && is_blank(b[i])) i++;
  if (i == b.size()) return CANDIDATE_MAYBE;
  if (!is_digit(b[i])) return CANDIDATE_NO;
  while (i < b.size() && is_digit(b[i])) i++;
  while (i < b.size() && is_blank(b[i])) i++;
  if (i == b.size()) return CANDIDATE_MAYBE;
  if (b[i] != '\r') return CANDIDATE_NO;
  Header h;
  switch (scan_header(b, p, &h)) {
    case HEADER_PARTIAL: return CANDIDATE_MAYBE;
    case HEADER_BAD: return CANDIDATE_NO;
    case HEADER_DONE: break;
  }
  return h.bad_length ? CANDIDATE_NO : CANDIDATE_YES;
}

// The first place in [from, limit) of b where the header of a frame begins
// (*maybe false), or may begin once more bytes have come (*maybe true);
// npos for neither.
size_t find_header(const std::string& b, size_t from, size_t limit, bool* maybe) {
  for (size_t p = from; p < limit; p++) {
    if (std::tolower(static_cast<unsigned char>(b[p])) != LENGTH_NAME[0]) continue;
    const Candidate c = header_at(b, p);
    if (c == CANDIDATE_NO) continue;
    *maybe = c == CANDIDATE_MAYBE;
    return p;
  }
  return std::string::npos;
}

}  // namespace

void FrameReader::feed(const char* data, size_t size) { buffer_.append(data, size); }

void FrameReader::drop(size_t count) {
  buffer_.erase(0, count);
  scanned_ = scanned_ > count ? scanned_ - count : 0;
}

FrameResult FrameReader::next(std::string* text) {
  bool maybe = false;
  if (resync_) {
    // Up to the next header of a frame; the bytes before it are dropped
    // unkept, and so is all once none can begin in them.
    const size_t p = find_header(buffer_, scanned_, buffer_.size(), &maybe);
    if (p == std::string::npos) {
      buffer_.clear();
      scanned_ = 0;
      return FRAME_NEED_MORE;
    }
    drop(p);
    if (maybe) return FRAME_NEED_MORE;
    resync_ = false;
  }
  // Empty lines between two frames are passed over.
  size_t blank = 0;
  while (buffer_.compare(blank, 2, "\r\n") == 0) blank += 2;
  drop(blank);
  Header h;
  const HeaderScan scan = scan_header(buffer_, 0, &h);
  if (scan == HEADER_PARTIAL) return FRAME_NEED_MORE;
  const char* problem = scan == HEADER_BAD    ? h.problem
                        : h.bad_length        ? "bad Content-Length"
                        : !h.has_length       ? "no Content-Length"
                        : h.too_big           ? "message too long"
                                              : nullptr;
  if (problem != nullptr) {
    // In step again at the next header of a frame behind this one's start.
    *text = problem;
    resync_ = true;
    scanned_ = 1;
    return FRAME_BAD;
  }
  // A body holds no header of a frame: where one begins inside it, the
  // length ran past it.
  const size_t end = h.body + h.length;
  const size_t p = find_header(buffer_, std::max(scanned_, h.body), std::min(end, buffer_.size()), &maybe);
  if (p != std::string::npos && !maybe) {
    drop(p);
    *text = "Content-Length runs past the next frame's header";
    return FRAME_BAD;
  }
  if (p != std::string::npos) {
    scanned_ = p;  // told once more bytes have come
    return FRAME_NEED_MORE;
  }
  scanned_ = std::min(end, buffer_.size());
  if (buffer_.size() < end) return FRAME_NEED_MORE;
  *text = buffer_.substr(h.body, h.length);
  drop(end);
  return FRAME_BODY;
}

std::string frame_encode(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
