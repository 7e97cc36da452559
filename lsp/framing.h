// The framing of the language server protocol: each message is a header of
// "Name: value" lines ended by an empty line, of which Content-Length gives
// the length in bytes of the JSON body that follows. The reader takes bytes
// as they come and hands out whole bodies; a frame it cannot take (no
// length, a bad length, a header or body past its limit) is reported once
// and skipped, and the reader goes on with the bytes behind it. Memory stays
// bounded: a header is kept up to FRAME_HEADER_MAX bytes, and a body over
// FRAME_BODY_MAX is skipped as it arrives, never stored.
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
  // The next body (FRAME_BODY), or the reason a frame was skipped
  // (FRAME_BAD, in *text), or FRAME_NEED_MORE when the bytes so far hold
  // neither.
  FrameResult next(std::string* text);
  // True when bytes of an unfinished frame are waiting.
  bool pending() const { return !buffer_.empty() || skip_ > 0; }

 private:
  std::string buffer_;  // bytes received and not yet handed out
  size_t skip_ = 0;     // bytes of an oversized body still to be dropped
};

// The frame of a body: its header and the body.
std::string frame_encode(const std::string& body);
