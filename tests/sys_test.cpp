// Process exit through its test hook, and reading text files by lines.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e.h"
#include "sys.h"

namespace {

struct ExitCalled {
  int status;
};

void throwing_hook(int status) { throw ExitCalled{status}; }

TEST(SysExit, HookReceivesTheStatus) {
  sys_set_exit_hook(throwing_hook);
  int seen = -1;
  try {
    sys_exit(1);
  } catch (const ExitCalled& e) {
    seen = e.status;
  }
  sys_set_exit_hook(nullptr);
  EXPECT_EQ(seen, 1);
}

TEST(SysExit, WithoutHookTheProcessEnds) {
  EXPECT_EXIT(sys_exit(3), ::testing::ExitedWithCode(3), "");
}

// Every line read_line (or, with raw, read_raw_line) gives for content,
// read with a buffer of size bytes.
std::vector<std::string> lines_of(const std::string& content, int size, bool raw = false) {
  std::string path = make_scratch_dir() + "/lines.txt";
  write_file(path, content);
  TextStream s;
  EXPECT_TRUE(text_stream_open(&s, path.c_str()));
  std::vector<std::string> lines;
  std::vector<char> buf(static_cast<size_t>(size) + 1, 'Q');
  for (int i = 0; i < 100; i++) {
    int n = raw ? text_stream_read_raw_line(&s, buf.data(), size) : text_stream_read_line(&s, buf.data(), size);
    if (n < 0) break;
    EXPECT_EQ(static_cast<size_t>(n), std::string(buf.data()).size());
    EXPECT_EQ(buf[static_cast<size_t>(size)], 'Q');
    lines.push_back(buf.data());
  }
  EXPECT_TRUE(s.at_end);
  text_stream_close(&s);
  EXPECT_EQ(s.fp, nullptr);
  return lines;
}

TEST(TextStream, LinesWithReturnsDropped) {
  using V = std::vector<std::string>;
  EXPECT_EQ(lines_of("one\r\ntwo\nthree", 64), (V{"one\n", "two\n", "three"}));
  EXPECT_EQ(lines_of("a\r\r\nb\rc\n", 64), (V{"a\n", "bc\n"}));
  EXPECT_EQ(lines_of("\n\n", 64), (V{"\n", "\n"}));
  EXPECT_EQ(lines_of("", 64), V{});
  // A line of returns only, at the end, stores nothing: it is the end.
  EXPECT_EQ(lines_of("x\n\r\r", 64), V{"x\n"});
  // Long lines come in pieces of size - 1 characters; returns do not count.
  EXPECT_EQ(lines_of("abcdefg\n", 4), (V{"abc", "def", "g\n"}));
  EXPECT_EQ(lines_of("a\rb\rc\rd\n", 4), (V{"abc", "d\n"}));
  EXPECT_EQ(lines_of("abc\n", 4), (V{"abc", "\n"}));
}

// The raw reader stores carriage returns and counts them in the size.
TEST(TextStream, LinesWithReturnsKept) {
  using V = std::vector<std::string>;
  EXPECT_EQ(lines_of("one\r\ntwo\nthree", 64, true), (V{"one\r\n", "two\n", "three"}));
  EXPECT_EQ(lines_of("a\r\r\nb\rc\n", 64, true), (V{"a\r\r\n", "b\rc\n"}));
  EXPECT_EQ(lines_of("x\n\r\r", 64, true), (V{"x\n", "\r\r"}));
  EXPECT_EQ(lines_of("", 64, true), V{});
  EXPECT_EQ(lines_of("a\rb\rc\rd\n", 4, true), (V{"a\rb", "\rc\r", "d\n"}));
  EXPECT_EQ(lines_of("ab\r\n", 4, true), (V{"ab\r", "\n"}));
}

TEST(TextStream, MissingFileDoesNotOpen) {
  TextStream s;
  EXPECT_FALSE(text_stream_open(&s, (make_scratch_dir() + "/none").c_str()));
  char buf[8];
  EXPECT_EQ(text_stream_read_line(&s, buf, sizeof buf), -1);
  EXPECT_EQ(text_stream_read_raw_line(&s, buf, sizeof buf), -1);
}

TEST(TextStream, StandardInputStaysOpen) {
  bool open_before = fcntl(0, F_GETFD) != -1;
  TextStream s;
  text_stream_stdin(&s);
  EXPECT_EQ(s.fp, stdin);
  text_stream_close(&s);
  EXPECT_EQ(s.fp, nullptr);
  EXPECT_EQ(fcntl(0, F_GETFD) != -1, open_before);
}

}  // namespace
