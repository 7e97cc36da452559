// The frame reader of the language server on byte streams as they arrive:
// in pieces, several frames at once, and frames it must refuse and pass
// over. Each case gives the pieces fed and what next() hands out after
// each piece, in order: "body:<text>" or "bad:<reason>".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framing.h"

namespace {

// Checks the frame reader and the frame encoder against literal bytes. A table of rows drives the
// reader: read_all feeds a row's pieces to one FrameReader and turns each result into a tagged
// string, and the test compares that list with the row's expected one. Pieces of a row share the
// reader's state, so a frame may begin in one piece and end in a later one, while a new reader for
// each row keeps rows independent. Rows at the size limits are built from FRAME_BODY_MAX and
// FRAME_HEADER_MAX, so they follow those constants when they change.
struct Case {
  const char* name;
  std::vector<std::string> pieces;  // fed one after the other
  // One flat list for all pieces: the comparison covers order and count, not which piece brought a
  // result.
  std::vector<std::string> got;     // what next() gave, in order
};

// The reader lives outside the loop over the pieces, so bytes left over from one piece are still
// there when the next is fed.
std::vector<std::string> read_all(const std::vector<std::string>& pieces) {
  FrameReader reader;
  std::vector<std::string> got;
  for (const std::string& p : pieces) {
    reader.feed(p.data(), p.size());
    std::string text;
    // Drains the reader before the next feed, since one piece can complete several frames. Any
    // result other than FRAME_BODY counts as a refusal, with the reason in text.
    for (FrameResult r; (r = reader.next(&text)) != FRAME_NEED_MORE;)
      got.push_back((r == FRAME_BODY ? "body:" : "bad:") + text);
  }
  return got;
}

TEST(LspFraming, CutsBodiesAndPassesOverBadFrames) {
  // Only the header. Its row then sends 1000 bytes and FRAME_BODY_MAX + 1 - 1000 more, exactly the
  // announced length, so the next header starts right behind the dropped body.
  const std::string big = "Content-Length: " + std::to_string(FRAME_BODY_MAX + 1) + "\r\n\r\n";
  // A header of size bytes, its lines with their CR LF (the empty line
  // after them not counted): a length of 1, then a line of padding.
  const auto header_of = [](size_t size) {
    const std::string length = "Content-Length: 1\r\n";
    // The 9 is "X-Pad: " (7) plus CR LF (2). For size 100 the padding is 100 - 19 - 9 = 72
    // characters. A size under 28 would wrap around, as size_t is unsigned.
    std::string h = length + "X-Pad: " + std::string(size - length.size() - 9, 'p') + "\r\n";
    // EXPECT rather than ASSERT, which returns void and so cannot stand in a lambda that returns a
    // string.
    EXPECT_EQ(h.size(), size);
    return h;
  };
  // Lengths count bytes after C++ unescaping. In the JSON string row, 29 is 6 for the opening, 17
  // for the field, 4 for the two escapes and 2 for the closing.
  const std::vector<Case> cases = {
      {"one frame", {"Content-Length: 2\r\n\r\n{}"}, {"body:{}"}},
      {"two frames in one piece", {"Content-Length: 1\r\n\r\naContent-Length: 1\r\n\r\nb"}, {"body:a", "body:b"}},
      {"a frame in pieces, cut in the header and in the body",
       {"Content-Len", "gth: 5\r", "\n\r\nab", "cde"},
       {"body:abcde"}},
      {"the name in any case, blanks around the value, other fields",
       {"content-LENGTH:   3  \r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\nxyz"},
       {"body:xyz"}},
      {"a header without a length is refused, the next frame read",
       {"Content-Type: x\r\n\r\nContent-Length: 1\r\n\r\nq"},
       {"bad:no Content-Length", "body:q"}},
      {"a length that is no number", {"Content-Length: 12a\r\n\r\nContent-Length: 1\r\n\r\nq"},
       {"bad:bad Content-Length", "body:q"}},
      {"an empty body", {"Content-Length: 0\r\n\r\n"}, {"body:"}},
      {"a body over the limit is dropped as it comes, the frame behind it read",
       {big, std::string(1000, 'x'), std::string(FRAME_BODY_MAX + 1 - 1000, 'y') + "Content-Length: 1\r\n\r\nz"},
       {"bad:message too long", "body:z"}},
      {"a header with no end is dropped once past its limit, up to the next header",
       {std::string(FRAME_HEADER_MAX + 10, 'h'), "\r\n\r\nContent-Length: 1\r\n\r\nk"},
       {"bad:header too long", "body:k"}},
      {"a header of the most bytes kept is taken, and the frame behind it read",
       {header_of(FRAME_HEADER_MAX) + "\r\na" + "Content-Length: 1\r\n\r\nb"},
       {"body:a", "body:b"}},
      {"a header one byte longer is dropped, the frame behind it read",
       {header_of(FRAME_HEADER_MAX + 1) + "\r\na" + "Content-Length: 1\r\n\r\nb"},
       {"bad:header too long", "body:b"}},
      {"a header ended by bare line feeds is dropped at once, the next frame read",
       {"Content-Length: 2\n\n{}", "Content-Length: 1\r\n\r\nq"},
       {"bad:header line not ended by CR LF", "body:q"}},
      {"a header line ended by a carriage return alone",
       {"Content-Length: 1\rX\r\n\r\naContent-Length: 1\r\n\r\nb"},
       {"bad:header line not ended by CR LF", "body:b"}},
      {"a header without a length and its body: the body is passed over up to the next header",
       {"X-A: 1\r\n\r\n{\"id\":1}Content-Length: 1\r\n\r\nq"},
       {"bad:no Content-Length", "body:q"}},
      {"a length a few bytes too long runs past the next header, which is read; cut there or not",
       {"Content-Length: 5\r\n\r\nabcContent-Length: 1\r\n\r\nq", "Content-Length: 5\r\n\r\nabcCon",
        "tent-Length: 1\r\n\r\nr"},
       {"bad:Content-Length runs past the next frame's header", "body:q",
        "bad:Content-Length runs past the next frame's header", "body:r"}},
      {"a length too short: the body is cut, the rest up to the next header dropped as a frame without a length",
       {"Content-Length: 3\r\n\r\nabcdeContent-Length: 1\r\n\r\nq"},
       {"body:abc", "bad:no Content-Length", "body:q"}},
      {"a length far past the limit: its bytes are passed over up to the next header, not for 64 MiB",
       {"Content-Length: 99999999999\r\n\r\n{}Content-Length: 1\r\n\r\nq"},
       {"bad:message too long", "body:q"}},
      {"Content-Length inside a JSON string is no header: its line end is written as an escape",
       {"Content-Length: 29\r\n\r\n{\"t\":\"Content-Length: 5\\r\\n\"}"},
       {"body:{\"t\":\"Content-Length: 5\\r\\n\"}"}},
      {"empty lines between frames are passed over",
       {"\r\nContent-Length: 1\r\n\r\na\r\n\r\nContent-Length: 1\r\n\r\nb"},
       {"body:a", "body:b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A failed row does not stop the later ones.
    EXPECT_EQ(read_all(c.pieces), c.got);
  }
}

TEST(LspFraming, EncodesItsLength) {
  EXPECT_EQ(frame_encode("{\"a\":1}"), "Content-Length: 7\r\n\r\n{\"a\":1}");
  // An empty body still gets a complete header with length 0.
  EXPECT_EQ(frame_encode(""), "Content-Length: 0\r\n\r\n");
}

}  // namespace
