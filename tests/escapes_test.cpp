// Caret escapes in strings, glyph alias lookup and key sequence encoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "e2e.h"
#include "escapes.h"
#include "glyphs.h"
#include "header.h"
#include "image.h"
#include "labels.h"
#include "reader.h"
#include "settings.h"

namespace {

class Escapes : public CompileTest {
 protected:
  Escapes() : CompileTest("esc") {}

  // Defines glyph code with an alias through the glyph statement handler.
  void define_glyph(int code, const char* alias) {
    // The step argument is the position in the glyph statement: 1 is the code, 2 the alias, 3 to 8
    // the six rows. An ASSERT that fails in here leaves this helper but not the test that called
    // it.
    char number[16];
    std::snprintf(number, sizeof number, "%d", code);
    int next = 0;
    ASSERT_EQ(glyph_step(1, TOKEN_WORD, number, &next), 0);
    char name[8];
    std::snprintf(name, sizeof name, "%s", alias);
    ASSERT_EQ(glyph_step(2, TOKEN_STRING, name, &next), 0);
    for (int step = 3; step <= 8; step++) {
      // Declared inside the loop so that each step gets a fresh, writable row.
      char line[] = "X  X";
      ASSERT_EQ(glyph_step(step, TOKEN_STRING, line, &next), 0);
    }
  }
};

struct ExpandCase {
  const char* code_page;  // -c value, or nullptr
  const char* language;   // -l value, or nullptr
  char config;            // -f character
  std::string in;         // the string as the tokenizer gives it
  std::string out;        // the string after the escapes
};

// Checks both the replaced text and how it is cut. Each case sets the three settings again,
// because they are global and would otherwise carry over from the case before.
TEST_F(Escapes, ExpandsStrings) {
  // With the escapes in front these make strings of 767, 766 and 764 characters, so 1, 2 and 4
  // characters of the first insertion fit. In the last case the string has then grown to 766,
  // which leaves room for 2 of the second: 0123 and ab. The cut results come out 766 characters
  // long.
  const std::string x765(765, 'x'), x764(764, 'x'), x760(760, 'x');
  // Longer than the largest room there is: a lone ^$ has length 2, so 768 - 2 = 766 characters go
  // in.
  const std::string c800(800, 'c');
  const ExpandCase cases[] = {
      {"12345", nullptr, 'a', "A^$B", "A12345B"},
      {"CP", "LANG", 'a', "^$^%", "CPLANG"},
      {nullptr, "en", 'a', "[^%]", "[en]"},
      {nullptr, nullptr, 'b', "^&", "b"},
      {nullptr, nullptr, 'b', "x^&y^&", "xbyb"},
      // Escapes that are not string escapes stay, with the character behind.
      {nullptr, nullptr, 'a', "^^$", "^^$"},
      {nullptr, nullptr, 'a', "^A^^", "^A^^"},
      {nullptr, nullptr, 'a', "^x^", "^x^"},
      {nullptr, nullptr, 'a', "a^", "a^"},
      {nullptr, nullptr, 'a', "^", "^"},
      {nullptr, nullptr, 'a', "", ""},
      // Inserted text is never scanned again.
      {"^$", nullptr, 'a', "^$^$", "^$^$"},
      {"^%", nullptr, 'a', "^$", "^%"},
      {nullptr, nullptr, '^', "^&$", "^$"},
      {"", nullptr, 'a', "a^$b", "ab"},
      // Cut to fit: 768 - L characters for a string of L, escape included.
      {"PQ", nullptr, 'a', "^$" + x765, "P" + x765},
      {"PQR", nullptr, 'a', "^$" + x764, "PQ" + x764},
      {nullptr, "LMN", 'a', std::string(400, 'x') + "^%" + std::string(365, 'y'),
       std::string(400, 'x') + "L" + std::string(365, 'y')},
      {c800.c_str(), nullptr, 'a', "^$", std::string(766, 'c')},
      // The second escape is measured after the first has grown the string.
      {"0123456789", "abcdefgh", 'a', "^$^%" + x760, "0123ab" + x760},
      // No glyph has these aliases: ^/ leaves them, ^? drops all four.
      {nullptr, nullptr, 'a', "^/xy", "xy"},
      {nullptr, nullptr, 'a', "^?xy", ""},
      {nullptr, nullptr, 'a', "a^?xyb^/zw", "abzw"},
      {nullptr, nullptr, 'a', "^/^$", "^$"},
  };
  for (const ExpandCase& c : cases) {
    settings_edit().code_page = c.code_page;
    settings_edit().language = c.language;
    settings_edit().config_char = c.config;
    TokenText t(c.in);
    EXPECT_TRUE(string_expand(t.buf)) << c.in;
    EXPECT_EQ(std::string(t.buf), c.out) << c.in;
  }
  // Nothing clears the captured text inside the loop, so one check here covers all the cases.
  EXPECT_EQ(g_err, "");
  EXPECT_EQ(g_out, "");
}

// A failed expansion returns false and leaves one message behind the position prefix. In the third
// case ^$ resolves first and the error comes from ^%. An alias takes two characters, so a single x
// behind ^/ or ^? counts as missing.
TEST_F(Escapes, ReportsMissingOptionsAndAliases) {
  struct ErrorCase {
    const char* code_page;
    const char* language;
    const char* in;
    const char* message;  // behind the position prefix
  };
  const ErrorCase cases[] = {
      {nullptr, "en", "^$", "^$ but no -c option.\r\n"},
      {"437", nullptr, "ok^%", "^% but no -l option.\r\n"},
      {"437", nullptr, "^$^%", "^% but no -l option.\r\n"},
      {nullptr, nullptr, "^/x", "missing alias for ^/.\r\n"},
      {nullptr, nullptr, "ab^/", "missing alias for ^/.\r\n"},
      {nullptr, nullptr, "^?x", "missing aliase for ^?.\r\n"},
      {nullptr, nullptr, "ab^?", "missing aliase for ^?.\r\n"},
  };
  for (const ErrorCase& c : cases) {
    settings_edit().code_page = c.code_page;
    settings_edit().language = c.language;
    // Cleared per case, as the comparison below is with the whole of the error text.
    g_err.clear();
    TokenText t(c.in);
    EXPECT_FALSE(string_expand(t.buf)) << c.in;
    EXPECT_EQ(g_err, at() + c.message) << c.in;
  }
  EXPECT_EQ(g_out, "");
}

// Both glyphs carry the alias xx, and the lookup gives 200, which is the byte 0xC8 in the expanded
// strings. A pair without a glyph gives -1, and matching looks at both characters.
TEST_F(Escapes, HigherGlyphWinsASharedAlias) {
  define_glyph(65, "xx");
  define_glyph(200, "xx");
  EXPECT_EQ(glyph_alias_lookup('x', 'x'), 200);
  EXPECT_EQ(glyph_alias_lookup('x', 'y'), -1);
  TokenText slash("^/xx"), query("<^?xx>");
  ASSERT_TRUE(string_expand(slash.buf));
  ASSERT_TRUE(string_expand(query.buf));
  EXPECT_EQ(std::string(slash.buf), "\xC8");
  EXPECT_EQ(std::string(query.buf), "<\xC8>");
}

TEST_F(Escapes, GlyphCodeZeroEndsTheStringButNotTheScan) {
  define_glyph(0, "zz");
  settings_edit().config_char = 'q';
  TokenText t("a^/zzb^&");
  ASSERT_TRUE(string_expand(t.buf));
  // Compared by length, since a C string would end at the glyph's zero byte: a, 0, b, q and the
  // final 0 make 5 bytes.
  EXPECT_EQ(std::string(t.buf, 5), std::string("a\0bq\0", 5));

  // An escape behind the zero byte is still resolved, and can still fail.
  TokenText bad("a^?zz^$");
  EXPECT_FALSE(string_expand(bad.buf));
  EXPECT_EQ(g_err, at() + "^$ but no -c option.\r\n");
}

// Code 0x5E is the caret itself. string_expand does not look at inserted text again, so ^/caA
// becomes ^A, and key_encode then reads that as control code 1.
TEST_F(Escapes, InsertedCaretStartsAKeyEscape) {
  define_glyph(0x5E, "ca");
  TokenText t("^/caA");
  ASSERT_TRUE(string_expand(t.buf));
  EXPECT_EQ(std::string(t.buf), "^A");
  ASSERT_EQ(key_encode(t.buf), 2);
  EXPECT_EQ(std::string(t.buf, 2), bytes({0x01, 0x00}));
}

// glyph_list reports aliases that have a glyph and glyph_check those that have none. The expansion
// is the same whichever is set, and with both set the messages follow the order in the string.
TEST_F(Escapes, GlyphListAndCheckMessages) {
  define_glyph(66, "bb");
  struct ReportCase {
    bool list, check;
    const char* in;
    const char* out;  // standard output
    const char* expanded;
  };
  const ReportCase cases[] = {
      {true, false, "^/bb", "alias bb encountered\r\n", "B"},
      {true, false, "^/qq", "", "qq"},
      {false, true, "^?qq!", "alias qq encountered, but no glyph\r\n", "!"},
      {false, true, "^?bb", "", "B"},
      {true, true, "^/bb^/qq", "alias bb encountered\r\nalias qq encountered, but no glyph\r\n",
       "Bqq"},
      {false, false, "^/bb^/qq", "", "Bqq"},
  };
  for (const ReportCase& c : cases) {
    settings_edit().glyph_list = c.list;
    settings_edit().glyph_check = c.check;
    g_out.clear();
    TokenText t(c.in);
    EXPECT_TRUE(string_expand(t.buf)) << c.in;
    EXPECT_EQ(std::string(t.buf), c.expanded) << c.in;
    EXPECT_EQ(g_out, c.out) << c.in;
  }
  EXPECT_EQ(g_err, "");
}

// A key is encoded as two bytes. The second is 1 for a code given as a number and 0 for a plain
// character or a control code.
struct KeyCase {
  std::string in;
  std::string out;  // the encoded pairs
};

TEST_F(Escapes, EncodesKeySequences) {
  // Numbers are decimal and keep their low byte: 300 is 0x12C and gives 0x2C, 99999 is 0x1869F and
  // gives 0x9F. Leading zeros do not matter. From @ up to _ the code is the character less 0x40,
  // so ^Z is 26; the caret itself is written ^=. A lower-case letter behind a caret is dropped
  // with it.
  const KeyCase cases[] = {
      {"ab", bytes({0x61, 0, 0x62, 0})},
      {"", ""},
      {"^13", bytes({0x0D, 1})},
      {"^300", bytes({0x2C, 1})},
      {"^99999", bytes({0x9F, 1})},
      {"^0065x", bytes({0x41, 1, 0x78, 0})},
      {"^1^2", bytes({1, 1, 2, 1})},
      {"^:", bytes({1, 1})},
      {"^=", bytes({0x5E, 0})},
      {"^@", bytes({0, 0})},
      {"^^", bytes({0x1E, 0})},
      {"^A^Z", bytes({1, 0, 26, 0})},
      {"^[^\\^]^_", bytes({0x1B, 0, 0x1C, 0, 0x1D, 0, 0x1F, 0})},
      {"^\x7F", bytes({0x3F, 0})},
      {"^a", ""},
      {"^ab", bytes({0x62, 0})},
      {"^$x^", bytes({0x78, 0})},
      {"x^", bytes({0x78, 0})},
      {"\xE9", bytes({0xE9, 0})},
  };
  for (const KeyCase& c : cases) {
    TokenText t(c.in);
    int n = key_encode(t.buf);
    // Must be fatal: a result of -1 would turn into a huge length in the next line.
    ASSERT_EQ(n, static_cast<int>(c.out.size())) << c.in;
    EXPECT_EQ(std::string(t.buf, static_cast<size_t>(n)), c.out) << c.in;
    // Nothing is written behind the last pair: the byte behind both the
    // pairs and the old string is still the filler.
    size_t behind = std::max(static_cast<size_t>(n), c.in.size() + 1);
    // For ab the pairs fill bytes 0 to 3 and byte 4 is checked. For ^a nothing is written, and
    // byte 3, behind the old terminating zero, is checked.
    EXPECT_EQ(static_cast<unsigned char>(t.buf[behind]), 0x55u)
        << c.in;
  }
  EXPECT_EQ(g_err, "");
}

// Without escapes each character becomes a pair, so TOKEN_MAX characters give twice as many bytes.
TEST_F(Escapes, LongestPlainKeyStringDoublesInLength) {
  std::string in;
  // Every code but 0 and the caret, high ones included.
  for (int i = 0; i < TOKEN_MAX; i++) {
    // Runs through 1 to 255 and starts over. 0 would end the string early, and a caret would start
    // an escape, so ~ stands in for it.
    int c = 1 + i % 255;
    in += static_cast<char>(c == '^' ? '~' : c);
  }
  TokenText t(in);
  ASSERT_EQ(key_encode(t.buf), 2 * TOKEN_MAX);
  for (int i = 0; i < TOKEN_MAX; i++) {
    ASSERT_EQ(t.buf[2 * i], in[static_cast<size_t>(i)]) << i;
    ASSERT_EQ(t.buf[2 * i + 1], 0) << i;
  }
}

// STRING_ROOM / 2 characters give pairs that just fit, and one more must be refused with -1. The
// buffers start out zeroed, which terminates the strings that memset writes.
TEST_F(Escapes, RefusesAKeySequenceLargerThanItsString) {
  // The pairs go back over the string, which has STRING_ROOM bytes.
  std::vector<char> fits(4096, 0), over(4096, 0);
  std::memset(fits.data(), 'k', STRING_ROOM / 2);
  std::memset(over.data(), 'k', STRING_ROOM / 2 + 1);
  // Halving and doubling again keeps the expected length even, should STRING_ROOM be odd.
  EXPECT_EQ(key_encode(fits.data()), (STRING_ROOM / 2) * 2);
  EXPECT_EQ(g_err, "");
  EXPECT_EQ(key_encode(over.data()), -1);
  EXPECT_EQ(g_err, at() + "key sequence too long.\r\n");
}

// Key sequences that name labels: a table T (0) whose entries 7, 42 and 123
// carry the labels SEVEN, FORTYTWO and BIG.
class KeyLabels : public Escapes {
 protected:
  // The ASSERT_NO_FATAL_FAILURE wrappers are needed because a fatal failure inside a called
  // function returns from that function alone.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Escapes::SetUp());
    ASSERT_NO_FATAL_FAILURE(open_outputs());
    char table[] = "T";
    ASSERT_TRUE(label_define_table(table, "table"));
    // A label is defined just before the value of its entry is put, so it takes that entry's
    // index. 7, 42 and 123 give numbers of one, two and three digits.
    for (int entry = 0; entry <= 123; entry++) {
      char seven[] = "SEVEN", forty_two[] = "FORTYTWO", big[] = "BIG";
      if (entry == 7) {
        ASSERT_TRUE(label_define_entry(seven));
      }
      if (entry == 42) {
        ASSERT_TRUE(label_define_entry(forty_two));
      }
      if (entry == 123) {
        ASSERT_TRUE(label_define_entry(big));
      }
      ASSERT_TRUE(image_put_entry_value(WIDTH_BYTE, entry));
    }
    header_close();
    // Drops what the setup printed, so that the tests compare their own output alone.
    g_out.clear();
    g_err.clear();
  }
};

// The label's value is written as digit characters, each a plain pair with second byte 0, unlike
// ^13, which is one pair with second byte 1. One backquote ends the name and is consumed, a second
// is an ordinary key, and at the end of the string it may be left out.
TEST_F(KeyLabels, WritesLabelValuesInDecimal) {
  const KeyCase cases[] = {
      {"^!SEVEN`", bytes({'7', 0})},
      {"^!FORTYTWO`", bytes({'4', 0, '2', 0})},
      {"^!BIG`z", bytes({'1', 0, '2', 0, '3', 0, 'z', 0})},
      {"^!T", bytes({'0', 0})},
      {"a^!SEVEN``", bytes({'a', 0, '7', 0, 0x60, 0})},
      {"^!SEVEN`^!SEVEN", bytes({'7', 0, '7', 0})},
      {"^!SEVEN`^13", bytes({'7', 0, 0x0D, 1})},
  };
  for (const KeyCase& c : cases) {
    TokenText t(c.in);
    int n = key_encode(t.buf);
    ASSERT_EQ(n, static_cast<int>(c.out.size())) << c.in;
    EXPECT_EQ(std::string(t.buf, static_cast<size_t>(n)), c.out) << c.in;
  }
  EXPECT_EQ(g_err, "");
}

// The name must match in full: SEVE does not find SEVEN. An empty name and one of 36 characters
// are reported as they stand.
TEST_F(KeyLabels, MissingLabelFailsTheKey) {
  const struct {
    const char* in;
    const char* name;  // as label_lookup reports it
  } cases[] = {
      {"^!NOPE`x", "NOPE"},
      {"ab^!`", ""},
      {"^!SEVE", "SEVE"},
      {"^!ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789`", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"},
  };
  for (const auto& c : cases) {
    g_err.clear();
    TokenText t(c.in);
    EXPECT_EQ(key_encode(t.buf), -1) << c.in;
    EXPECT_EQ(g_err, at() + "label '" + c.name + "' not found.\r\n") << c.in;
  }
}

// Through the whole program: the position of the line that holds the escape.
TEST(EscapesProgram, ReportsAtTheLineOfTheString) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/t.src", "table T\nE \"x\"\nF \"^%\"\n");
  RunResult r = run_program(TABFORGE_EXE, {"-f", "a", "-new", "t.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "t.src line 3: ^% but no -l option.\r\n");
}

TEST(EscapesProgram, MissingKeyLabelStopsTheCompile) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/t.src", "table T\nE key \"^!E`\"\nF key \"^!G`\"\nG 5\n");
  RunResult r = run_program(TABFORGE_EXE, {"-f", "a", "-new", "t.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "t.src line 3: label 'G' not found.\r\n");
  EXPECT_EQ(r.out, "");
}

TEST(EscapesProgram, GlyphListNamesTheAliasesFound) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/t.src",
             "glyph 200 \"xx\" \"    \" \"    \" \"    \" \"    \" \"    \" \"    \"\n"
             "table T\nE \"^/xx^/yy\"\n");
  RunResult r = run_program(TABFORGE_EXE, {"-gl", "-gc", "-f", "a", "-new", "t.src"}, dir);
  EXPECT_EQ(r.status, 0);
  // rfind from position 0 tests for a prefix, so the compile may print more behind these two
  // lines.
  EXPECT_EQ(r.out.rfind("alias xx encountered\r\nalias yy encountered, but no glyph\r\n", 0), 0u)
      << r.out;
  EXPECT_EQ(r.err, "");
}

}  // namespace
