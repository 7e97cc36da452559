// The source reader and tokenizer: character classes, comments, quoted
// strings and their escapes, the length limits with their reports, line
// counting, include files and standard input.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "e2e.h"
#include "position.h"
#include "reader.h"

namespace {

// The record size the compile driver uses.
constexpr int RECORD_SIZE = 2304;
static_assert(sizeof(TokenRecord) == RECORD_SIZE);
// Byte the record is filled with before each call, to find where the text
// ends even when a zero byte stands inside it. No test text holds it.
constexpr unsigned char FILL = 0xEE;

// One item token_next returned, with the place the reader named after it.
struct Item {
  int kind;
  std::string text;
  bool operator==(const Item& o) const { return kind == o.kind && text == o.text; }
};

std::ostream& operator<<(std::ostream& os, const Item& i) {
  os << "{" << i.kind << ", \"";
  for (unsigned char c : i.text) {
    if (c >= 32 && c < 127)
      os << c;
    else
      os << "\\x" << std::hex << static_cast<int>(c) << std::dec;
  }
  return os << "\" (" << i.text.size() << ")}";
}

Item W(const std::string& t) { return {TOKEN_WORD, t}; }
Item S(const std::string& t) { return {TOKEN_STRING, t}; }

// Calls token_next once; the text is every byte up to the terminator that
// precedes the untouched fill.
Item next_item() {
  TokenRecord item;
  std::memset(&item, FILL, sizeof item);
  int kind = token_next(&item);
  const char* record = &item.kind;
  EXPECT_EQ(kind, static_cast<unsigned char>(record[0]));
  int end = 1;
  while (end < RECORD_SIZE && static_cast<unsigned char>(record[end]) != FILL) ++end;
  EXPECT_GE(end, 2) << "no terminator written";
  EXPECT_EQ(record[end - 1], 0) << "text not terminated";
  return {kind, std::string(record + 1, static_cast<size_t>(end - 2))};
}

// Every item up to the end of the source (not included); the end must come.
std::vector<Item> items_to_end() {
  std::vector<Item> items;
  for (int guard = 0; guard < 10000; ++guard) {
    Item i = next_item();
    if (i.kind == TOKEN_END) {
      EXPECT_EQ(i.text, "");
      return items;
    }
    items.push_back(i);
  }
  ADD_FAILURE() << "the source never ended";
  return items;
}

// A scratch file with content; its path, which must fit the name field.
std::string source_file(const std::string& name, const std::string& content) {
  const std::string dir = test_scratch_dir();
  std::string path = dir + "/" + name;
  EXPECT_LT(path.size(), 80u) << "scratch path too long for the expected names";
  write_file(path, content);
  return path;
}

// Opens path with "#" as the comment character, as the compile does.
void open_source(const std::string& path) {
  ASSERT_TRUE(source_open(path.c_str()));
  source_set_comment('#');
}

std::vector<Item> tokenize(const std::string& content) {
  std::string path = source_file("t.src", content);
  open_source(path);
  std::vector<Item> items = items_to_end();
  source_close();
  return items;
}

std::string repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

struct Case {
  const char* what;
  std::string source;
  std::vector<Item> items;
};

TEST(Reader, CutsSourceIntoTokensAndStrings) {
  const std::vector<Case> cases = {
      {"separator splits", "a,b", {W("a"), W(","), W("b")}},
      {"separators alone", ",,x,", {W(","), W(","), W("x"), W(",")}},
      {"quote ends a token", "abc\"def\"", {W("abc"), S("def")}},
      {"white space of every kind", " \ta\r\nb\x0b\x0c" "c\x08" "d\n", {W("a"), W("b"), W("c"), W("d")}},
      {"empty file", "", {}},
      {"no final line feed", "one two", {W("one"), W("two")}},
      {"comment at token start", "# note, \"x\"\nx # more\ny", {W("x"), W("y")}},
      {"comment inside a token", "abc#def", {W("abc#def")}},
      {"comment to the end of the file", "a\n#only", {W("a")}},
      {"other quote held literally", "\"it's\" 'say \"hi\"'", {S("it's"), S("say \"hi\"")}},
      {"empty strings", "\"\"''", {S(""), S("")}},
      {"control character dropped in a token", "a\x01" "b\x7f" "c", {W("abc")}},
      {"end-of-text mark after the last token", "last\n\x1a", {W("last")}},
      {"ignored characters at the end of a token", "ab\x02\x03", {W("ab")}},
      {"only ignored characters", "\x01\x02", {}},
      // After ignored characters the next character begins a token
      // whatever its class.
      {"white-space token", "\x01 abc", {W(" "), W("abc")}},
      {"comment character begins a word", "\x01#x\n", {W("#x")}},
      {"quote token", "\x01\"\"x", {W("\"\""), W("x")}},
      {"separator after ignored", "\x01,a", {W(","), W("a")}},
      // Bytes from 128 take the class of the byte 128 below.
      {"high white space", "a\xa0" "b", {W("a"), W("b")}},
      {"high separator", "a\xac" "b", {W("a"), W("\xac"), W("b")}},
      {"high ignored", "a\x81" "b", {W("ab")}},
      {"high quote closed by the same byte", "\xa2" "h\"i\xa2", {S("h\"i")}},
      {"high word", "\xe9t\xe9", {W("\xe9t\xe9")}},
      {"comment needs the exact byte", "\xa3x", {W("\xa3x")}},
  };
  for (const Case& c : cases) EXPECT_EQ(tokenize(c.source), c.items) << c.what;
}

TEST(Reader, WithoutCommentCharacterHashIsAWord) {
  std::string path = source_file("nocomment.src", "# x\n");
  ASSERT_TRUE(source_open(path.c_str()));
  EXPECT_EQ(items_to_end(), (std::vector<Item>{W("#"), W("x")}));
  source_close();
  // The compile's own setting, then cleared again with 0.
  ASSERT_TRUE(source_open(path.c_str()));
  source_set_comment('#');
  source_set_comment(0);
  EXPECT_EQ(items_to_end(), (std::vector<Item>{W("#"), W("x")}));
  source_close();
}

TEST(Reader, Escapes) {
  const std::vector<Case> cases = {
      {"letters", "\"\\a\\b\\f\\l\\n\\r\\t\\v\"", {S("\x07\x08\x0c\x0a\x0a\x0d\x09\x0b")}},
      {"letters in upper case", "\"\\A\\B\\F\\L\\N\\R\\T\\V\"", {S("\x07\x08\x0c\x0a\x0a\x0d\x09\x0b")}},
      {"quotes and backslash", "\"\\\"\\'\\\\\"", {S("\"'\\")}},
      {"other letters upper-cased", "\"\\q\\e\\z\"", {S("QEZ")}},
      {"other characters as they are", "\"\\#\\,\\ \"", {S("#, ")}},
      {"hex, octal", "\"\\x41\\X41\\101\"", {S("AAA")}},
      {"hex in either case", "\"\\xfF\\x0a\"", {S("\xff\x0a")}},
      {"hex takes two digits at most", "\"\\x123\"", {S("\x12" "3")}},
      {"hex of one digit", "\"\\x4g\"", {S(std::string("\x04g"))}},
      {"hex without digits", "\"\\xg\"", {S(std::string("\0g", 2))}},
      {"hex ended by the closing quote", "\"\\x\"x", {S(std::string("\0", 1)), W("x")}},
      {"octal at most three digits", "\"\\1234\"", {S("S4")}},
      {"octal wraps at 8 bits", "\"\\777\\401\"", {S("\xff\x01")}},
      {"octal of one digit before a quote", "\"\\7\"", {S("\x07")}},
      {"octal stops at 8", "\"\\18\"", {S("\x01" "8")}},
      {"8 gives zero and is read again", "\"\\8x\"", {S(std::string("\0" "8x", 3))}},
      {"9 gives zero and is read again", "\"\\9\"", {S(std::string("\0" "9", 2))}},
      {"line feed continues the string", "\"ab\\\ncd\"", {S("abcd")}},
      {"CR LF continues the string", "\"ab\\\r\ncd\"", {S("abcd")}},
      {"CR drops the character after it", "\"ab\\\rxcd\"", {S("abcd")}},
      {"backslash at the end of the file", "\"ab\\", {S("ab\\")}},
      {"hex at the end of the file", "\"\\x4", {S("\x04")}},
      {"string without closing quote", "\"abc", {S("abc")}},
  };
  OutputCapture cap;
  for (const Case& c : cases) EXPECT_EQ(tokenize(c.source), c.items) << c.what;
  EXPECT_EQ(g_out, "");
  EXPECT_EQ(g_err, "");
}

TEST(Reader, NewlineInsideStringIsDroppedAndReported) {
  OutputCapture cap;
  std::string path = source_file("nl.src", "x\n\"ab\ncd\r\nef\" y");
  open_source(path);
  EXPECT_EQ(items_to_end(), (std::vector<Item>{W("x"), S("abcdef"), W("y")}));
  source_close();
  // The line feed on line 2 reports the line it begins; the carriage return
  // still stands on line 3.
  std::string where = " of file " + path + ".\r\n";
  EXPECT_EQ(g_out, "Quoted string contains newline.\r\nString was on line 3" + where +
                       "Quoted string contains newline.\r\nString was on line 3" + where +
                       "Quoted string contains newline.\r\nString was on line 4" + where);
  EXPECT_EQ(g_err, "");
}

TEST(Reader, StringLengthLimit) {
  OutputCapture cap;
  // 766 characters: accepted without a message.
  EXPECT_EQ(tokenize("\"" + repeat('s', 766) + "\""), (std::vector<Item>{S(repeat('s', 766))}));
  EXPECT_EQ(g_out, "");

  // 767: the closing quote comes after 767 stored and is dropped with the
  // report; what follows is ordinary source text.
  std::string path = source_file("s767.src", "\n\n\"" + repeat('s', 767) + "\" next");
  open_source(path);
  EXPECT_EQ(items_to_end(), (std::vector<Item>{S(repeat('s', 767)), W("next")}));
  source_close();
  std::string report = "Quoted string too long (over 766 characters).\r\nString was on line 3 of file " + path + ".\r\n";
  EXPECT_EQ(g_out, report);

  // 770: the 768th character is dropped; the last two and the closing quote
  // are read again as a token and the start of an unclosed string.
  g_out.clear();
  path = source_file("s770.src", "\"" + repeat('s', 770) + "\"");
  open_source(path);
  EXPECT_EQ(items_to_end(), (std::vector<Item>{S(repeat('s', 767)), W("ss"), S("")}));
  source_close();
  EXPECT_EQ(g_out, "Quoted string too long (over 766 characters).\r\nString was on line 1 of file " + path + ".\r\n");

  // An escape counts as the one character it stores.
  g_out.clear();
  EXPECT_EQ(tokenize("\"" + repeat('s', 765) + "\\n\""), (std::vector<Item>{S(repeat('s', 765) + "\n")}));
  EXPECT_EQ(g_out, "");
  EXPECT_EQ(g_err, "");
}

TEST(Reader, TokenLengthLimit) {
  OutputCapture cap;
  EXPECT_EQ(tokenize(repeat('t', 766) + "\n"), (std::vector<Item>{W(repeat('t', 766))}));
  EXPECT_EQ(g_out, "");

  // 767 is reported once it is stored, and still returned whole.
  std::string path = source_file("t767.src", "a\n" + repeat('t', 767) + "\n");
  open_source(path);
  EXPECT_EQ(items_to_end(), (std::vector<Item>{W("a"), W(repeat('t', 767))}));
  source_close();
  EXPECT_EQ(g_out, "Token too long (over 766 characters).\r\nToken was on line 2 of file " + path + ".\r\n");

  // 800 comes back as 767 and then the remaining 33.
  g_out.clear();
  path = source_file("t800.src", repeat('t', 800));
  open_source(path);
  EXPECT_EQ(items_to_end(), (std::vector<Item>{W(repeat('t', 767)), W(repeat('t', 33))}));
  source_close();
  EXPECT_EQ(g_out, "Token too long (over 766 characters).\r\nToken was on line 1 of file " + path + ".\r\n");

  // Ignored characters inside do not count.
  g_out.clear();
  EXPECT_EQ(tokenize(repeat('t', 400) + "\x01\x01" + repeat('t', 366)), (std::vector<Item>{W(repeat('t', 766))}));
  EXPECT_EQ(g_out, "");
  EXPECT_EQ(g_err, "");
}

TEST(Reader, ItemsCrossTheBufferBoundary) {
  // The token begins before byte 1024 and ends after it.
  EXPECT_EQ(tokenize(repeat(' ', 1020) + "abcdefgh"), (std::vector<Item>{W("abcdefgh")}));
  // The character that ends a token is the first of the next read, and is
  // stepped back there.
  EXPECT_EQ(tokenize(repeat(' ', 1023) + "a,b"), (std::vector<Item>{W("a"), W(","), W("b")}));
  // A string over three buffers' worth of source.
  std::string body;
  for (int i = 0; i < 700; ++i) body += "\\x41";
  EXPECT_EQ(tokenize("\"" + body + "\""), (std::vector<Item>{S(repeat('A', 700))}));
}

TEST(Reader, CountsLinesAndNamesTheFile) {
  std::string path = source_file("lines.src", "a\nb\n\n  c # note\r\n\n\"s\nt\"\nd");
  OutputCapture cap;
  open_source(path);
  EXPECT_EQ(src_file_name(), path);
  EXPECT_EQ(src_line(), 1);
  const std::vector<std::pair<Item, int>> expected = {
      {W("a"), 1}, {W("b"), 2}, {W("c"), 4}, {S("st"), 7}, {W("d"), 8}};
  for (const auto& [item, line] : expected) {
    EXPECT_EQ(next_item(), item);
    EXPECT_EQ(src_line(), line) << item;
    EXPECT_EQ(src_file_name(), path);
  }
  EXPECT_EQ(next_item().kind, TOKEN_END);
  // Once ended, the source stays ended.
  EXPECT_EQ(next_item().kind, TOKEN_END);
  source_close();
  EXPECT_EQ(next_item().kind, TOKEN_END);
}

TEST(Reader, MissingFileFailsQuietly) {
  OutputCapture cap;
  EXPECT_FALSE(source_open("/nonexistent-dir/none.src"));
  EXPECT_EQ(next_item().kind, TOKEN_END);
  source_close();
  EXPECT_EQ(g_out, "");
  EXPECT_EQ(g_err, "");
}

// Reads items as the parser would: an "include" token followed by a string
// switches to that file. Each item comes with the file and line named after
// it.
struct Placed {
  Item item;
  std::string file;
  int line;
  bool in_include;
  bool operator==(const Placed& o) const {
    return item == o.item && file == o.file && line == o.line && in_include == o.in_include;
  }
};

std::ostream& operator<<(std::ostream& os, const Placed& p) {
  return os << p.item << " " << p.file << ":" << p.line << (p.in_include ? " (include)" : "");
}

std::vector<Placed> read_with_includes(const std::string& top) {
  std::vector<Placed> got;
  open_source(top);
  bool want_name = false;
  for (int guard = 0; guard < 10000; ++guard) {
    Item i = next_item();
    if (i.kind == TOKEN_END) break;
    got.push_back({i, src_file_name(), src_line(), source_in_include()});
    if (want_name && i.kind == TOKEN_STRING) {
      EXPECT_TRUE(source_include(i.text.c_str())) << i.text;
      source_set_comment('#');
    }
    want_name = i.kind == TOKEN_WORD && i.text == "include";
  }
  source_close();
  return got;
}

TEST(Reader, IncludeFileIsReadInPlace) {
  std::string inc = source_file("inc.src", "x # c\n\ny\n");
  std::string top = source_file("top.src", "one\ninclude \"" + inc + "\"\ntwo\n");
  std::vector<Placed> expected = {
      {W("one"), top, 1, false},    {W("include"), top, 2, false}, {S(inc), top, 2, false},
      {W("x"), inc, 1, true},       {W("y"), inc, 3, true},        {W("two"), top, 3, false},
  };
  EXPECT_EQ(read_with_includes(top), expected);
  EXPECT_FALSE(source_in_include());
}

TEST(Reader, EndOfIncludeIsNoTokenBoundary) {
  std::string inc = source_file("tail.src", "abc");
  std::string top = source_file("join.src", "include \"" + inc + "\"tail\nz");
  std::vector<Placed> expected = {
      {W("include"), top, 1, false}, {S(inc), top, 1, false}, {W("abctail"), top, 1, false}, {W("z"), top, 2, false}};
  EXPECT_EQ(read_with_includes(top), expected);
}

// Ignored characters where a token would begin (an end-of-text mark, say)
// that run into the end of an include file end there, as at the end of the
// source: the including file is then skipped as usual, white space and
// comments included. A token that has begun runs on across the end.
TEST(Reader, IgnoredCharactersEndAtTheEndOfAnInclude) {
  // An item after the include string, with where the reader is after it.
  struct After {
    Item item;
    bool in_include;  // still in the include file
    int line;         // the line named
  };
  struct IncludeCase {
    const char* what;
    std::string include;       // the include file's text
    std::string after;         // the including file's text after the include string
    std::vector<After> items;  // the items after the include string
  };
  const IncludeCase cases[] = {
      {"mark after the last line end", "u\r\n\x1a", "\n b\n", {{W("u"), true, 1}, {W("b"), false, 2}}},
      {"mark after a string, no line end", "\"u\"\x1a", "\n b\n", {{S("u"), true, 1}, {W("b"), false, 2}}},
      {"mark after a blank", "u \x1a", "\n b", {{W("u"), true, 1}, {W("b"), false, 2}}},
      {"several ignored characters", "u\n\x1a\x01\x7f", " b", {{W("u"), true, 1}, {W("b"), false, 1}}},
      {"only a mark", "\x1a", "\n b", {{W("b"), false, 2}}},
      {"comment after the include", "u\n\x1a", "\n# note\nb", {{W("u"), true, 1}, {W("b"), false, 3}}},
      {"string after the include", "u\n\x1a", "'s'", {{W("u"), true, 1}, {S("s"), false, 1}}},
      {"nothing after the include", "u\n\x1a", "", {{W("u"), true, 1}}},
      // Where the including file goes on with ignored characters itself,
      // they begin its token, as anywhere in it.
      {"ignored characters in the including file", "u\n\x1a", "\x01 b",
       {{W("u"), true, 1}, {W(" "), false, 1}, {W("b"), false, 1}}},
      // A token that has begun is not cut by the end of the include.
      {"token runs on", "ab\x1a", "cd\ne", {{W("abcd"), false, 1}, {W("e"), false, 2}}},
      {"token ends at the including file's blank", "ab\x1a", "\ncd",
       {{W("ab"), false, 1}, {W("cd"), false, 2}}},
  };
  for (const IncludeCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string inc = source_file("mark.inc", c.include);
    std::string top = source_file("mark.src", "include \"" + inc + "\"" + c.after);
    std::vector<Placed> expected = {{W("include"), top, 1, false}, {S(inc), top, 1, false}};
    for (const After& a : c.items) expected.push_back({a.item, a.in_include ? inc : top, a.line, a.in_include});
    EXPECT_EQ(read_with_includes(top), expected);
  }
}

TEST(Reader, IncludeResumesAtTheSavedPlaceBeyondTheFirstBuffer) {
  // The include statement stands past byte 1024 of the including file, and
  // more than a buffer of it follows.
  std::string inc = source_file("mid.src", "m1\nm2\n");
  std::string top_text;
  std::vector<Placed> expected;
  std::string top = source_file("big.src", "");
  int line = 1;
  auto add_words = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      char w[16];
      std::snprintf(w, sizeof w, "w%03d", i);
      top_text += std::string(w) + "\n";
      expected.push_back({W(w), top, line++, false});
    }
  };
  add_words(0, 250);
  top_text += "include \"" + inc + "\" after\n";
  expected.push_back({W("include"), top, line, false});
  expected.push_back({S(inc), top, line, false});
  expected.push_back({W("m1"), inc, 1, true});
  expected.push_back({W("m2"), inc, 2, true});
  expected.push_back({W("after"), top, line++, false});
  add_words(250, 600);
  write_file(top, top_text);
  ASSERT_GT(top_text.find("include"), 1024u);
  EXPECT_EQ(read_with_includes(top), expected);
}

TEST(Reader, IncludeClearsTheCommentCharacter) {
  std::string inc = source_file("hash.src", "# x\n");
  std::string top = source_file("hashtop.src", "include \"" + inc + "\"\n#kept\n# gone\nz");
  open_source(top);
  EXPECT_EQ(next_item(), W("include"));
  EXPECT_EQ(next_item(), S(inc));
  ASSERT_TRUE(source_include(inc.c_str()));
  EXPECT_EQ(next_item(), W("#"));
  EXPECT_EQ(next_item(), W("x"));
  // Still none when the including file goes on: it is not restored.
  EXPECT_EQ(next_item(), W("#kept"));
  source_set_comment('#');
  EXPECT_EQ(next_item(), W("z"));
  EXPECT_EQ(next_item().kind, TOKEN_END);
  source_close();
}

TEST(Reader, SecondIncludeLevelIsRefusedAndReadingGoesOn) {
  std::string inner = source_file("inner.src", "never\n");
  std::string inc = source_file("outer.src", "p q");
  std::string top = source_file("nest.src", "include \"" + inc + "\" r");
  open_source(top);
  EXPECT_EQ(next_item(), W("include"));
  EXPECT_EQ(next_item(), S(inc));
  ASSERT_TRUE(source_include(inc.c_str()));
  source_set_comment('#');
  EXPECT_EQ(next_item(), W("p"));
  EXPECT_FALSE(source_include(inner.c_str()));
  EXPECT_TRUE(source_in_include());
  EXPECT_EQ(src_file_name(), inc);
  EXPECT_EQ(next_item(), W("q"));
  EXPECT_EQ(next_item(), W("r"));
  EXPECT_EQ(src_file_name(), top);
  EXPECT_EQ(next_item().kind, TOKEN_END);
  source_close();
}

TEST(Reader, FailedIncludeEndsTheSourceAndANewOpenStartsClean) {
  std::string top = source_file("failinc.src", "include \"missing\" rest\n");
  open_source(top);
  EXPECT_EQ(next_item(), W("include"));
  EXPECT_EQ(next_item(), S("missing"));
  EXPECT_FALSE(source_include("/nonexistent-dir/missing.src"));
  EXPECT_EQ(next_item().kind, TOKEN_END);
  source_close();
  // The next compile reads its own file to its end, not the old one.
  std::string other = source_file("other.src", "z\n");
  open_source(other);
  EXPECT_FALSE(source_in_include());
  EXPECT_EQ(next_item(), W("z"));
  EXPECT_EQ(next_item().kind, TOKEN_END);
  EXPECT_EQ(src_file_name(), other);
  source_close();
}

// Names longer than 80 characters are kept whole for the position.
TEST(Reader, LongFileNamesAreKeptWhole) {
  std::string dir = make_scratch_dir();
  std::string top = dir + "/" + repeat('T', 100) + ".src";
  std::string inc = dir + "/" + repeat('I', 120) + ".src";
  write_file(inc, "i\n");
  write_file(top, "include \"" + inc + "\" t\n");
  std::vector<Placed> expected = {
      {W("include"), top, 1, false},
      {S(inc), top, 1, false},
      {W("i"), inc, 1, true},
      {W("t"), top, 1, false},
  };
  EXPECT_EQ(read_with_includes(top), expected);
}

// Puts a file's content on standard input for the test's length.
struct StdinFrom {
  int saved;
  explicit StdinFrom(const std::string& path) {
    saved = dup(0);
    int fd = open(path.c_str(), O_RDONLY);
    dup2(fd, 0);
    close(fd);
  }
  ~StdinFrom() {
    dup2(saved, 0);
    close(saved);
  }
};

TEST(Reader, EmptyNameReadsStandardInput) {
  std::string path = source_file("stdin.src", "from \"stdin\"\n# c\nend");
  StdinFrom in(path);
  ASSERT_TRUE(source_open(""));
  source_set_comment('#');
  EXPECT_EQ(src_file_name(), std::string(""));
  EXPECT_EQ(items_to_end(), (std::vector<Item>{W("from"), S("stdin"), W("end")}));
  EXPECT_EQ(src_line(), 3);
  source_close();
  // Standard input is never closed.
  EXPECT_NE(fcntl(0, F_GETFD), -1);
}

// A compile that stops inside an include file closes both files: closing
// the reader there leaves no handle of the including file open.
TEST(Reader, CloseInsideAnIncludeClosesTheIncludingFile) {
  std::string inc = source_file("inner.inc", "one two");
  std::string top = source_file("outer.src", "include \"" + inc + "\" after");
  int probe = open("/dev/null", O_RDONLY);  // the lowest free handle
  close(probe);
  ASSERT_TRUE(source_open(top.c_str()));
  source_set_comment('#');
  TokenRecord record;
  ASSERT_EQ(token_next(&record), TOKEN_WORD);
  ASSERT_EQ(token_next(&record), TOKEN_STRING);
  ASSERT_TRUE(source_include(record.text));
  ASSERT_EQ(token_next(&record), TOKEN_WORD);  // "one", inside the include
  source_close();
  int after = open("/dev/null", O_RDONLY);
  close(after);
  EXPECT_EQ(after, probe);
  EXPECT_EQ(src_file_name(), inc.substr(0, 80));
}

}  // namespace
