// The formatter: the format language through both sinks, and how the
// buffered sink hands its output to the write call.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "e2e.h"
#include "fmt.h"
#include "sys.h"

namespace {

// Every write the buffered sinks made, as (handle, bytes).
struct Write {
  int handle;
  std::string data;
};
std::vector<Write> g_writes;

int capture(int handle, const void* buffer, int count) {
  g_writes.push_back({handle, std::string(static_cast<const char*>(buffer), static_cast<size_t>(count))});
  return count + 1000;  // distinct from the count, to see which result is returned
}

struct Capture {
  Capture() {
    g_writes.clear();
    msg_set_writer(capture);
  }
  ~Capture() { msg_set_writer(nullptr); }
};

std::string joined() {
  std::string s;
  for (const Write& w : g_writes) s += w.data;
  return s;
}

struct Case {
  const char* format;
  std::vector<MsgArg> args;
  std::string expected;
};

// The nested list of the R cases.
const MsgArg kInner[] = {MsgArg(5), MsgArg("x")};
const MsgArgList kInnerList = {kInner, 2};
// A list that refers to itself, so that R would nest without end.
extern const MsgArgList kLoopList;
const MsgArg kLoop[] = {MsgArg("[%r]"), MsgArg(&kLoopList)};
const MsgArgList kLoopList = {kLoop, 2};

const char* const kNull = nullptr;

std::vector<Case> cases() {
  using std::string;
  return {
      // Signed and unsigned 16-bit decimal.
      {"%d", {0}, "0"},
      {"%d", {-32768}, "-32768"},
      {"%d", {65535}, "-1"},
      {"%d", {70000}, "4464"},
      {"%D", {12}, "12"},
      {"%u", {-1}, "65535"},
      {"%u", {65536}, "0"},
      // Hexadecimal and octal.
      {"%x", {-1}, "ffff"},
      {"%X", {0xABC}, "abc"},
      {"%o", {8}, "10"},
      {"%o", {-1}, "177777"},
      // Widths and padding; the sign goes before the padding.
      {"%02x", {10}, "0a"},
      {"%02x", {255}, "ff"},
      {"%02x", {256}, "100"},
      {"%4d", {42}, "  42"},
      {"%3d", {1234}, "1234"},
      {"%4d", {-5}, "-   5"},
      {"%04d", {-5}, "-0005"},
      {"%0d", {7}, "7"},
      {"%6u", {0}, "     0"},
      {"%*d", {5, 42}, "   42"},
      {"%*x", {4, 0xa}, "   a"},
      {"%65538d", {7}, " 7"},
      {"%65537d", {7}, "7"},
      // 32-bit conversions.
      {"%l", {100000}, "100000"},
      {"%L", {-2147483647L - 1}, "-2147483648"},
      {"%8l", {-1}, "-       1"},
      {"%h", {0x12345678L}, "12345678"},
      {"%h", {0x80000000UL}, "80000000"},
      {"%6h", {0xff}, "    ff"},
      {"%06H", {0xff}, "0000ff"},
      {"%ld", {5}, "5d"},
      // Grouped decimal, always padded with grouped zeros.
      {"%,", {4096}, "4,096"},
      {"%,", {999}, "999"},
      {"%,", {1000}, "1,000"},
      {"%,", {0}, "0"},
      {"%,", {-1234}, "-1,234"},
      {"%,", {-32768}, "-32,768"},
      {"%,", {65535}, "-1"},
      {"%5,", {5}, "00,005"},
      {"%3,", {5}, "005"},
      {"%4,", {5}, "0,005"},
      {"%6,", {12345}, "012,345"},
      {"%,d", {4096}, "4,096d"},
      // Texts: line ends widened, padding only when a width was given.
      {"%s", {"abc"}, "abc"},
      {"%S", {"abc"}, "abc"},
      {"%10s", {"abc"}, "abc       "},
      {"%2s", {"abcdef"}, "abcdef"},
      {"%6s", {"ab"}, "ab    "},
      {"%05s", {"ab"}, "ab   "},
      {"%*s", {4, "ab"}, "ab  "},
      {"%s", {"a\nb\n"}, "a\r\nb\r\n"},
      {"%5s", {"a\nb"}, "a\r\nb  "},
      {"%s", {""}, ""},
      // Characters: low 8 bits, no carriage return, width ignored.
      {"%c", {65}, "A"},
      {"%c", {10}, "\n"},
      {"%5c", {66}, "B"},
      {"%c", {0x141}, "A"},
      // Repeated characters.
      {"%%", {}, "%"},
      {"%3%", {}, "%%%"},
      {"%0%", {}, ""},
      {"%*%", {2}, "%%"},
      {"% ", {}, " "},
      {"%3 ", {}, "   "},
      {"%z", {}, string(1, '\0')},
      {"%3Z", {}, string(3, '\0')},
      {"%\x7f", {}, "\x7f"},
      {"%2\x7f", {}, "\x7f\x7f"},
      // Unknown and reserved conversions print nothing and take nothing.
      {"%-5d%d", {7}, "5d7"},
      {"%q%d", {9}, "9"},
      {"%5q|", {}, "|"},
      {"%[%;%:%]%d", {3}, "3"},
      // A directive cut off by the end of the format ends the output.
      {"ab%", {}, "ab"},
      {"ab%12", {}, "ab"},
      {"ab%*", {3}, "ab"},
      {"%", {}, ""},
      // Line ends from the format.
      {"a\nb", {}, "a\r\nb"},
      {"\n\n", {}, "\r\n\r\n"},
      {"\r\n", {}, "\r\r\n"},
      // Missing, null and mismatched arguments.
      {"%d|%s|%x", {}, "0||0"},
      {"%s|%d", {5, "x"}, "|0"},
      {"%s", {kNull}, ""},
      {"%3s|", {kNull}, "   |"},
      {"%d", {&kInnerList}, "0"},
      // Nested formats.
      {"<%r>%d", {"%d-%s", &kInnerList, 9}, "<5-x>9"},
      {"%r|%d", {"a%db", 0, 4}, "a0b|4"},
      {"%r", {"x\ny", &kInnerList}, "x\r\ny"},
      {"%r%d", {kNull, &kInnerList, 6}, "6"},
      {"%r", {"[%r]", &kLoopList}, "[[[[[[[[]]]]]]]]"},
      {"%r:%d", {"%3%", &kInnerList, 1}, "%%%:1"},
  };
}

TEST(Format, TableThroughBufferedSink) {
  for (const Case& c : cases()) {
    Capture cap;
    msg_print_list(c.format, MsgArgList{c.args.data(), static_cast<int>(c.args.size())});
    EXPECT_EQ(joined(), c.expected) << "format: " << c.format;
  }
}

TEST(Format, TableThroughCallerBuffer) {
  for (const Case& c : cases()) {
    char buf[128];
    std::memset(buf, 'Q', sizeof buf);
    msg_format_list(buf, sizeof buf, c.format, MsgArgList{c.args.data(), static_cast<int>(c.args.size())});
    // A zero byte from Z ends the text as a reader sees it.
    std::string want = c.expected.substr(0, c.expected.find('\0'));
    EXPECT_EQ(std::string(buf), want) << "format: " << c.format;
  }
}

TEST(Format, CallerBufferIsBounded) {
  char buf[8];
  std::memset(buf, 'Q', sizeof buf);
  msg_format(buf, 4, "abcdef");
  EXPECT_EQ(std::string(buf), "abc");
  EXPECT_EQ(buf[4], 'Q');

  msg_format(buf, 5, "%10s|", "abc");
  EXPECT_EQ(std::string(buf), "abc ");

  msg_format(buf, 5, "a\nbcd");
  EXPECT_EQ(std::string(buf), "a\r\nb");

  buf[0] = 'Q';
  msg_format(buf, 1, "abc");
  EXPECT_EQ(buf[0], '\0');

  buf[0] = 'Q';
  msg_format(buf, 0, "abc");
  EXPECT_EQ(buf[0], 'Q');
}

TEST(Format, ZeroBytesAreStoredInCallerBuffer) {
  char buf[8];
  std::memset(buf, 'Q', sizeof buf);
  msg_format(buf, sizeof buf, "a%zb");
  EXPECT_EQ(std::string(buf, 4), std::string("a\0b\0", 4));
}

TEST(Output, ShortMessageIsOneWriteToItsHandle) {
  Capture cap;
  EXPECT_EQ(msg_print("a\nb"), 1004);
  ASSERT_EQ(g_writes.size(), 1u);
  EXPECT_EQ(g_writes[0].handle, 1);
  EXPECT_EQ(g_writes[0].data, "a\r\nb");

  g_writes.clear();
  msg_error("%s line %d: oops\n", "f.src", 3);
  ASSERT_EQ(g_writes.size(), 1u);
  EXPECT_EQ(g_writes[0].handle, 2);
  EXPECT_EQ(g_writes[0].data, "f.src line 3: oops\r\n");
}

TEST(Output, LongMessageGoesOutIn511BytePieces) {
  // 200 lines of a letter and a line end become 600 characters.
  std::string lines;
  for (int i = 0; i < 200; i++) lines += "a\n";
  {
    Capture cap;
    EXPECT_EQ(msg_error("%s", lines.c_str()), 89 + 1000);
    ASSERT_EQ(g_writes.size(), 2u);
    EXPECT_EQ(g_writes[0].handle, 2);
    EXPECT_EQ(g_writes[0].data.size(), 511u);
    EXPECT_EQ(g_writes[1].handle, 2);
    EXPECT_EQ(g_writes[1].data.size(), 89u);
    std::string want;
    for (int i = 0; i < 200; i++) want += "a\r\n";
    EXPECT_EQ(joined(), want);
  }
  {
    // After msg_error the full buffer goes to standard output again.
    Capture cap;
    msg_print("%s", lines.c_str());
    ASSERT_EQ(g_writes.size(), 2u);
    EXPECT_EQ(g_writes[0].handle, 1);
    EXPECT_EQ(g_writes[1].handle, 1);
  }
}

TEST(Output, WriteSizesAroundTheBufferLimit) {
  struct Limit {
    size_t length;
    std::vector<size_t> writes;
  };
  const Limit limits[] = {
      {1, {1}}, {510, {510}}, {511, {511}}, {512, {511, 1}}, {1022, {511, 511}}, {1023, {511, 511, 1}},
  };
  // The same text as the format and as a text argument after a 3-character
  // prefix, which moves the limit by 3.
  for (const Limit& l : limits) {
    std::string text(l.length, 'x');
    {
      Capture cap;
      msg_print(text.c_str());
      std::vector<size_t> sizes;
      for (const Write& w : g_writes) sizes.push_back(w.data.size());
      EXPECT_EQ(sizes, l.writes) << "length " << l.length;
      EXPECT_EQ(joined(), text);
    }
    if (l.length < 3) continue;
    Capture cap;
    msg_print("ab:%s", text.substr(3).c_str());
    std::vector<size_t> sizes;
    for (const Write& w : g_writes) sizes.push_back(w.data.size());
    EXPECT_EQ(sizes, l.writes) << "argument, length " << l.length;
    EXPECT_EQ(joined(), "ab:" + text.substr(3));
  }
  // A line end of a text argument that falls on the limit: the carriage
  // return fills the buffer, the line feed begins the next write.
  Capture cap;
  msg_print("%s", (std::string(510, 'x') + "\nyz").c_str());
  ASSERT_EQ(g_writes.size(), 2u);
  EXPECT_EQ(g_writes[0].data, std::string(510, 'x') + "\r");
  EXPECT_EQ(g_writes[1].data, "\nyz");
}

// A message naming a path of 4095 characters, the longest a program takes,
// passes the 512-byte buffer in pieces and comes out whole; so does a name
// passed on through a nested format, and one formatted into a buffer that
// holds it.
TEST(Output, NameOfTheLongestPathGoesOutWhole) {
  std::string name;
  for (char part = 'a'; part <= 't'; part++) name += "/" + std::string(199, part);  // 20 parts of 200
  name += "/" + std::string(94, 'z');
  ASSERT_EQ(name.size(), 4095u);
  {
    Capture cap;
    msg_error("File name '%s' is too long.\n", name.c_str());
    // 11 + 4095 + 16 = 4122 characters: 8 full pieces and 34.
    std::vector<size_t> sizes;
    for (const Write& w : g_writes) {
      sizes.push_back(w.data.size());
      EXPECT_EQ(w.handle, 2);
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{511, 511, 511, 511, 511, 511, 511, 511, 34}));
    EXPECT_EQ(joined(), "File name '" + name + "' is too long.\r\n");
  }
  {
    Capture cap;
    const MsgArg inner[] = {MsgArg("bogus")};
    const MsgArgList list = {inner, 1};
    msg_print("%s line %d: %r", name.c_str(), 7, "got '%s' when expecting keyword.\n", &list);
    EXPECT_EQ(joined(), name + " line 7: got 'bogus' when expecting keyword.\r\n");
  }
  char dest[4096];
  msg_format(dest, sizeof dest, "%s", name.c_str());
  EXPECT_EQ(std::string(dest), name);
  // Two more than fit: 4095 characters are kept, the last of the name and
  // the "]" are dropped.
  msg_format(dest, sizeof dest, "[%s]", name.c_str());
  EXPECT_EQ(std::string(dest), "[" + name.substr(0, 4094));
}

TEST(Output, NothingStaysBufferedBetweenCalls) {
  Capture cap;
  msg_print("one");
  msg_error("two");
  msg_print("three");
  ASSERT_EQ(g_writes.size(), 3u);
  EXPECT_EQ(g_writes[0].data, "one");
  EXPECT_EQ(g_writes[1].data, "two");
  EXPECT_EQ(g_writes[1].handle, 2);
  EXPECT_EQ(g_writes[2].data, "three");
}

TEST(Output, CallerBufferDoesNotDisturbBufferedSink) {
  Capture cap;
  char buf[16];
  msg_format(buf, sizeof buf, "%d", 12);
  EXPECT_TRUE(g_writes.empty());
  msg_print("%s!", buf);
  ASSERT_EQ(g_writes.size(), 1u);
  EXPECT_EQ(g_writes[0].data, "12!");
}

TEST(Output, DefaultWriterReachesTheHandle) {
  // Standard output is pointed at a file for the length of one message. The
  // message waits in the buffer of standard output until that is written out.
  std::string path = make_scratch_dir() + "/out.txt";
  int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0666);
  ASSERT_GE(fd, 0);
  std::fflush(stdout);
  sys_out_flush();
  int saved = dup(1);
  ASSERT_GE(saved, 0);
  dup2(fd, 1);
  msg_set_writer(nullptr);
  int result = msg_print("a\n%d\n", 7);
  std::string before_flush = read_file(path);
  int flushed = sys_out_flush();
  dup2(saved, 1);
  close(saved);
  close(fd);
  EXPECT_EQ(result, 6);
  EXPECT_EQ(before_flush, "");
  EXPECT_EQ(flushed, 0);
  EXPECT_EQ(read_file(path), "a\r\n7\r\n");
}

}  // namespace
