// The framing of the language server protocol: each message is a header of
// "Name: value" lines, each ended by a carriage return and line feed, then
// an empty line, of which Content-Length gives the length in bytes of the
// JSON body that follows. The reader takes bytes as they come and hands out
// whole bodies. A frame it cannot take (a header line not ended by CR LF,
// no length, a bad length, a header or body past its limit, a length that
// runs past the next frame's header) is reported once and dropped, and the
// reader gets back in step at the next header that begins with a
// Content-Length line and ends with its empty line: such a header cannot
// stand inside a JSON body, whose strings hold no line end. Memory stays
// bounded: a header is kept up to FRAME_HEADER_MAX bytes, a body up to
// FRAME_BODY_MAX, and bytes dropped while getting back in step are not
// kept.
//
// Operations: FrameReader::feed, FrameReader::next, frame_encode.
#pragma once

#include <cstddef>
#include <string>

// Longest header block kept, in bytes.
constexpr size_t FRAME_HEADER_MAX = 8192;
// Longest body taken, in bytes.
constexpr size_t FRAME_BODY_MAX = size_t{64} << 20;

// What FrameReader::next found.
enum FrameResult { FRAME_NEED_MORE, FRAME_BODY, FRAME_BAD };

// Cuts a byte stream into message bodies.
class FrameReader {
 public:
  // Appends bytes that arrived.
  void feed(const char* data, size_t size);
  // The next body (FRAME_BODY), or the reason a frame was dropped
  // (FRAME_BAD, in *text), or FRAME_NEED_MORE when the bytes so far hold
  // neither.
  FrameResult next(std::string* text);

 private:
  // Drops the first count bytes of the buffer.
  void drop(size_t count);

  std::string buffer_;   // bytes received and not yet handed out or dropped
  bool resync_ = false;  // a frame was dropped: looking for the next header
  size_t scanned_ = 0;   // bytes of the buffer known to begin no header of a frame
};

// The frame of a body: its header and the body.
std::string frame_encode(const std::string& body);
