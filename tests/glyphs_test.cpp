// Glyph definitions, the font map and its aliases, list8/list16 elements
// and the "?" / "!" selectors that drop the following item.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "capture.h"
#include "e2e.h"
#include "glyphs.h"
#include "image.h"
#include "labels.h"
#include "parser.h"
#include "reader.h"
#include "settings.h"

namespace {

class Glyphs : public CompileTest {
 protected:
  Glyphs() : CompileTest("g") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CompileTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(begin_table());
  }

  // Opens the outputs and begins table T, where every case starts.
  void begin_table() {
    ASSERT_NO_FATAL_FAILURE(open_outputs());
    char table[] = "T";
    ASSERT_TRUE(label_define_table(table, "table"));
  }

  // Hands an item to the glyph handler and, as the parser does, moves to
  // the state the handler names.
  int step(int n, int kind, const std::string& text) {
    TokenText t(text);
    int next = parser_state();
    const int result = glyph_step(n, kind, t.buf, &next);
    parser_set_state(next);
    return result;
  }
  int token(int n, const std::string& text) { return step(n, TOKEN_WORD, text); }
  int string(int n, const std::string& text) { return step(n, TOKEN_STRING, text); }

  // A whole glyph definition through its eight steps.
  void define(const std::string& code, const std::string& alias, const std::vector<std::string>& lines) {
    ASSERT_EQ(token(1, code), 0);
    ASSERT_EQ(string(2, alias), 0);
    for (size_t i = 0; i < lines.size(); i++) ASSERT_EQ(string(3 + static_cast<int>(i), lines[i]), 0);
  }

  // A list element, handled as step() does a glyph item.
  int list(int width, const std::string& text) {
    TokenText t(text);
    int next = parser_state();
    const int result = list_value(width, t.buf, &next);
    parser_set_state(next);
    return result;
  }

  std::string map_bytes(int from, int count) const {
    return std::string(reinterpret_cast<const char*>(glyph_font_map()) + from, static_cast<size_t>(count));
  }

  std::string data() const {
    const char* p = reinterpret_cast<const char*>(image_data());
    return std::string(p + RESFILE_HEADER_SIZE, p + image_position());
  }
};

const std::vector<std::string> LETTER_A = {" XX ", "X  X", "XXXX", "X  X", "X  X", "    "};

TEST_F(Glyphs, DefinitionFillsMapAliasAndStates) {
  ASSERT_EQ(token(1, "65"), 0);
  EXPECT_EQ(parser_state(), EXPGLYPH2);
  ASSERT_EQ(string(2, "Aa"), 0);
  EXPECT_EQ(parser_state(), EXPGLYPH3);
  for (int i = 0; i < 6; i++) {
    ASSERT_EQ(string(3 + i, LETTER_A[static_cast<size_t>(i)]), 0);
    EXPECT_EQ(parser_state(), i == 5 ? EXPTABLE : EXPGLYPH4 + i);
  }
  EXPECT_EQ(map_bytes(195, 3), "\x69\xf9\x90");
  EXPECT_EQ(map_bytes(192, 3), std::string(3, '\0'));
  EXPECT_EQ(map_bytes(198, 3), std::string(3, '\0'));
  EXPECT_EQ(std::string(glyph_alias(65), 2), "Aa");
  EXPECT_EQ(glyph_alias(64)[0], 0);
  EXPECT_EQ(g_err, "");
  EXPECT_EQ(g_out, "");
}

TEST_F(Glyphs, Rows) {
  const struct {
    const char* line;
    int row;
  } cases[] = {{"    ", 0}, {"X   ", 8}, {"   X", 1}, {" X X", 5}, {"\t\t\t\t", 15}, {"....", 15}};
  for (const auto& c : cases) EXPECT_EQ(glyph_row(c.line), c.row) << c.line;
  EXPECT_EQ(g_err, "");
  for (const char* bad : {"", "XXX", "XXXXX"}) {
    g_err.clear();
    EXPECT_EQ(glyph_row(bad), -1);
    EXPECT_EQ(g_err, at() + "glyph line '" + bad + "' is not 4 characters long.\r\n");
  }
}

// The code is the low 8 bits; only a signed value of 256 or more warns.
TEST_F(Glyphs, CodesAndTheWarning) {
  const struct {
    const char* code;
    int used;
    const char* warning;
  } cases[] = {
      {"300", 44, "WARNING: value '300' is >= 256, 44 used.\r\n"},
      {"256", 0, "WARNING: value '256' is >= 256, 0 used.\r\n"},
      {"255", 255, ""},
      {"-1", 255, ""},
      {"0x7fff", 255, "WARNING: value '32767' is >= 256, 255 used.\r\n"},
      {"0x8000", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    glyph_reset();
    g_err.clear();
    define(c.code, "", {"XXXX", "XXXX", "XXXX", "XXXX", "XXXX", "XXX "});
    EXPECT_EQ(g_err, c.warning[0] ? at() + c.warning : "");
    EXPECT_EQ(map_bytes(3 * c.used, 3), "\xff\xff\xfe");
    EXPECT_EQ(std::count(glyph_font_map(), glyph_font_map() + FONT_MAP_SIZE, 0), FONT_MAP_SIZE - 3);
  }
}

TEST_F(Glyphs, CodeFromALabel) {
  char first[] = "FIRST";
  ASSERT_TRUE(label_define_entry(first));  // entry 0 of table 0
  ASSERT_TRUE(image_put_entry_value(0, 9));
  char second[] = "SECOND";
  ASSERT_TRUE(label_define_entry(second));  // entry 1
  define("SECOND", "", LETTER_A);
  EXPECT_EQ(map_bytes(3, 3), "\x69\xf9\x90");
}

TEST_F(Glyphs, Rejections) {
  const struct {
    const char* what;
    int step;
    int kind;
    const char* text;
    const char* err;
  } cases[] = {
      {"string as code", 1, TOKEN_STRING, "65", "got string when expecting number.\r\n"},
      {"unknown code", 1, TOKEN_WORD, "NOPE",
       "label 'NOPE' not found.\r\n@invalid value 'NOPE':\r\nmust be number or symbol.\r\n"},
      {"token as alias", 2, TOKEN_WORD, "ab", "got 'ab' when expecting glyph abbrev or line.\r\n"},
      {"token as line", 5, TOKEN_WORD, "XXXX", "got 'XXXX' when expecting glyph abbrev or line.\r\n"},
      {"token as last line", 8, TOKEN_WORD, ".", "got '.' when expecting glyph abbrev or line.\r\n"},
      {"1-character alias", 2, TOKEN_STRING, "a", "glyph abbrev 'a' is not 2 characters long.\r\n"},
      {"3-character alias", 2, TOKEN_STRING, "abc", "glyph abbrev 'abc' is not 2 characters long.\r\n"},
      {"short line", 3, TOKEN_STRING, "XXX", "glyph line 'XXX' is not 4 characters long.\r\n"},
      {"long line", 8, TOKEN_STRING, "XXXXX", "glyph line 'XXXXX' is not 4 characters long.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_err.clear();
    parser_set_state(EXPGLYPH1 + c.step - 1);
    EXPECT_EQ(step(c.step, c.kind, c.text), 2);
    std::string want = at() + c.err;
    for (size_t p; (p = want.find('@')) != std::string::npos;) want.replace(p, 1, at());
    EXPECT_EQ(g_err, want);
    EXPECT_EQ(parser_state(), EXPGLYPH1 + c.step - 1);
  }
}

TEST_F(Glyphs, AliasesKeptAndReplaced) {
  define("66", "bb", LETTER_A);
  define("66", "", LETTER_A);
  EXPECT_EQ(std::string(glyph_alias(66), 2), "bb");
  define("66", "cc", LETTER_A);
  EXPECT_EQ(std::string(glyph_alias(66), 2), "cc");
  EXPECT_EQ(glyph_alias(-1)[0], 0);
  EXPECT_EQ(glyph_alias(256)[1], 0);
}

// A second definition replaces the bitmap: odd lines clear their byte.
TEST_F(Glyphs, RedefinitionAndUnfinishedDefinition) {
  define("9", "", {"XXXX", "XXXX", "XXXX", "XXXX", "XXXX", "XXXX"});
  define("9", "", {"X   ", "   X", "    ", "    ", " X  ", "  X "});
  EXPECT_EQ(map_bytes(27, 3), std::string("\x81\x00\x42", 3));
  define("9", "", {"XXXX", "XXXX", "XXXX", "XXXX", "XXXX", "XXXX"});
  // Only the first line of a new definition: the high half alone.
  define("9", "", {" X  "});
  EXPECT_EQ(parser_state(), EXPGLYPH4);
  EXPECT_EQ(map_bytes(27, 3), "\x40\xff\xff");
}

// "?" keeps the next item when selected, "!" when not; otherwise the next
// item is read from the source and dropped unexamined.
TEST_F(Glyphs, SelectorsInADefinition) {
  open_source("\"XXXX\" \" X  \" \"..\"");
  ASSERT_EQ(token(1, "70"), 0);
  ASSERT_EQ(token(2, "?b"), 0);  // drops "XXXX" (a string where an alias stands)
  EXPECT_EQ(parser_state(), EXPGLYPH2);
  ASSERT_EQ(string(2, "ff"), 0);
  ASSERT_EQ(token(3, "?a"), 0);  // kept: nothing read
  ASSERT_EQ(string(3, "X   "), 0);
  ASSERT_EQ(token(4, "!a"), 0);  // drops " X  "
  ASSERT_EQ(token(4, "!b"), 0);  // kept
  ASSERT_EQ(string(4, "   X"), 0);
  EXPECT_EQ(parser_state(), EXPGLYPH5);
  EXPECT_EQ(map_bytes(210, 1), "\x81");
  EXPECT_EQ(std::string(glyph_alias(70), 2), "ff");
  // The third source item is still there to be read.
  TokenRecord record;
  ASSERT_EQ(token_next(&record), TOKEN_STRING);
  EXPECT_STREQ(record.text, "..");
  EXPECT_EQ(g_err, "");
}

TEST_F(Glyphs, SelectorWithNothingToDrop) {
  open_source("");
  EXPECT_EQ(token(3, "?a"), 0);
  EXPECT_EQ(g_err, "");
  EXPECT_EQ(token(3, "?b"), 2);
  EXPECT_EQ(g_err, at() + "missing data.\r\n");
  g_err.clear();
  EXPECT_EQ(list(1, "!a"), 2);
  EXPECT_EQ(g_err, at() + "missing data.\r\n");
  g_err.clear();
  EXPECT_EQ(token(1, "?B"), 2);
  EXPECT_EQ(g_err, at() + "invalid skip selector character 'B'.\r\n");
}

// A dropped item of the longest kind fits the handler's own buffer.
TEST_F(Glyphs, DropsALongItem) {
  open_source("\"" + std::string(766, 's') + "\" " + std::string(766, 't') + " 9");
  parser_set_state(EXPENTLIST8);
  list_begin();
  EXPECT_EQ(list(1, "?b"), 0);
  EXPECT_EQ(list(1, "!a"), 0);
  TokenRecord record;
  ASSERT_EQ(token_next(&record), TOKEN_WORD);
  EXPECT_STREQ(record.text, "9");
  EXPECT_EQ(g_err, "");
}

struct ListCase {
  const char* what;
  int width;
  std::vector<std::string> tokens;  // the list elements, without the "."
  std::string data;                 // the bytes stored
  int entries;                      // entries begun
};

TEST_F(Glyphs, ListElements) {
  const ListCase cases[] = {
      {"list8 wraps", 1, {"300", "-1", "5"}, "\x2c\xff\x05", 1},
      {"list16 words", 2, {"-1", "5", "0x1234"}, std::string("\xff\xff\x05\x00\x34\x12", 6), 1},
      {"label element", 1, {"T"}, std::string("\x00", 1), 1},
      {"nothing", 2, {}, "", 0},
      {"?a kept with a", 1, {"?a", "5"}, "\x05", 1},
      {"!b kept with a", 1, {"!b", "5"}, "\x05", 1},
      {"?* kept", 2, {"?*", "1"}, std::string("\x01\x00", 2), 1},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(fresh_compile());
    ASSERT_NO_FATAL_FAILURE(begin_table());
    parser_set_state(EXPENTLIST8);
    list_begin();
    for (const std::string& t : c.tokens) ASSERT_EQ(list(c.width, t), 0);
    ASSERT_EQ(list(c.width, "."), 0);
    EXPECT_EQ(parser_state(), EXPENTNAME);
    EXPECT_EQ(data(), c.data);
    EXPECT_EQ(image_entry_count(), c.entries);
    EXPECT_EQ(g_err, "");
  }
}

// A selector that drops takes the next item even when it is "." or a
// quoted string: the list goes on past it.
TEST_F(Glyphs, DroppedDotDoesNotEndTheList) {
  open_source(". \"str\" 7");
  parser_set_state(EXPENTLIST16);
  list_begin();
  ASSERT_EQ(list(2, "?b"), 0);  // drops "."
  ASSERT_EQ(list(2, "!a"), 0);  // drops "str"
  EXPECT_EQ(parser_state(), EXPENTLIST16);
  ASSERT_EQ(list(2, "8"), 0);
  EXPECT_EQ(data(), std::string("\x08\x00", 2));
  TokenRecord record;
  ASSERT_EQ(token_next(&record), TOKEN_WORD);
  EXPECT_STREQ(record.text, "7");
}

TEST_F(Glyphs, InvalidListElement) {
  list_begin();
  ASSERT_EQ(list(1, "1"), 0);
  EXPECT_EQ(list(1, "NOPE"), 2);
  EXPECT_EQ(g_err, at() + "label 'NOPE' not found.\r\n" + at() +
                       "invalid value 'NOPE':\r\nMust be number or label.\r\n");
  EXPECT_EQ(data(), "\x01");
}

// "fontmap" adds 768 single bytes in any list and any letter case, as the
// map stands at that point.
TEST_F(Glyphs, FontMapElement) {
  list_begin();
  ASSERT_EQ(list(2, "fontmap"), 0);
  EXPECT_EQ(data(), std::string(768, '\0'));
  define("65", "", LETTER_A);
  ASSERT_EQ(list(2, "FontMap"), 0);
  ASSERT_EQ(list(2, "3"), 0);
  ASSERT_EQ(list(1, "FONTMAP"), 0);
  EXPECT_EQ(image_entry_count(), 1);
  const std::string d = data();
  ASSERT_EQ(d.size(), 768u * 3 + 2);
  EXPECT_EQ(d.substr(768 + 195, 3), "\x69\xf9\x90");
  EXPECT_EQ(d.substr(1536, 2), std::string("\x03\x00", 2));
  EXPECT_EQ(d.substr(1538 + 195, 3), "\x69\xf9\x90");
  EXPECT_EQ(std::count(d.begin(), d.end(), '\0'), 768 * 3 - 6 + 1);
}

// A fontmap that overflows the image keeps the bytes appended before.
TEST_F(Glyphs, FontMapFillsTheImage) {
  list_begin();
  for (int i = 0; i < 21; i++) ASSERT_EQ(list(1, "fontmap"), 0);
  EXPECT_EQ(image_position(), 134 + 21 * 768);
  EXPECT_EQ(g_err, "");
  EXPECT_EQ(list(1, "fontmap"), 2);
  EXPECT_EQ(g_err, at() + "Output file too big.\r\n");
  EXPECT_EQ(image_position(), RESFILE_MAX_SIZE - 1);
}

TEST_F(Glyphs, VerboseValues) {
  settings_edit().verbose = true;
  list_begin();
  ASSERT_EQ(list(1, "fontmap"), 0);
  ASSERT_EQ(list(1, "0x10"), 0);
  ASSERT_EQ(token(1, "-2"), 0);
  EXPECT_EQ(g_out, "value fontmap\r\nvalue num 16\r\nvalue num -2\r\n");
}

TEST_F(Glyphs, ResetEmptiesEverything) {
  define("65", "zz", LETTER_A);
  list_begin();
  ASSERT_EQ(list(1, "1"), 0);
  glyph_reset();
  EXPECT_EQ(std::count(glyph_font_map(), glyph_font_map() + FONT_MAP_SIZE, 0), FONT_MAP_SIZE);
  EXPECT_EQ(glyph_alias(65)[0], 0);
  // The list state is forgotten too: the next element begins an entry.
  ASSERT_EQ(list(1, "2"), 0);
  EXPECT_EQ(image_entry_count(), 2);
}

}  // namespace
