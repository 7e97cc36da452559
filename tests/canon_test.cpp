// The canonical layout in process: golden pairs of a messy source and its
// layout, one or more rules each, with the layout worked out by hand from
// the rules (canon_layout.h); a laid-out text laid out again stays as it
// is; the statements of a range; and the proof, which refuses a text that
// builds anything else and takes one whose messages only moved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canon.h"
#include "canon_items.h"
#include "canon_proof.h"
#include "settings.h"

namespace {

// Lays out text whole; the new text, or "REFUSED: " and the reason.
std::string laid_out(const std::string& text, int range_begin = -1, int range_end = -1) {
  CanonRequest request = {"t.src", text.data(), static_cast<int>(text.size()), range_begin, range_end, nullptr, nullptr,
                          nullptr};
  static CanonResult result;
  if (!canon_format(request, &result)) return "REFUSED: " + std::string(result.reason);
  return std::string(result.text, static_cast<size_t>(result.length));
}

struct Golden {
  const char* what;
  std::string messy;
  std::string canonical;
};

const std::vector<Golden>& goldens() {
  static const std::vector<Golden> cases = {
      {"a table on one line: one entry to a line, values in one column",
       "table T A 1 BB \"x\" C key \"^M\"\n",
       "table T\n"
       "  A  1\n"
       "  BB \"x\"\n"
       "  C  key \"^M\"\n"},
      {"ragged values, tabs and a list",
       "table   T\n\tNAME\t\t\"a\"\n   LONGER_NAME   7\n  -  list8   1  2 .\n",
       "table T\n"
       "  NAME        \"a\"\n"
       "  LONGER_NAME 7\n"
       "  -           list8 1 2 .\n"},
      {"a name of 24 bytes sets the column, one of 25 pushes only its own value",
       "table T\n A 1\n ABCDEFGHIJKLMNOPQRSTUVWX 2\n BCDEFGHIJKLMNOPQRSTUVWXYZ 3\n",
       "table T\n"
       "  A                        1\n"
       "  ABCDEFGHIJKLMNOPQRSTUVWX 2\n"
       "  BCDEFGHIJKLMNOPQRSTUVWXYZ 3\n"},
      {"comments of both kinds: own lines at what follows, ends of lines aligned",
       "# head\ntable T   # the table\n  A 1 # one\n  LONGER 22   # two\n\n  # about B\n      B 3\n# tail\n",
       "# head\n"
       "table T     # the table\n"
       "  A      1  # one\n"
       "  LONGER 22 # two\n"
       "\n"
       "  # about B\n"
       "  B      3\n"
       "# tail\n"},
      {"CR LF line ends and the end-of-text mark kept",
       "table T\r\n  A   1\r\n\r\n\r\n  B 2\r\n\x1a",
       "table T\r\n  A 1\r\n\r\n  B 2\r\n\x1a"},
      {"the end-of-text mark after the last token goes after the last line end",
       "table T\n  A 1\x1a",
       "table T\n  A 1\n\x1a"},
      {"a string with a backslash continuation kept as written",
       "table T\n  LONG  \"first \\\n   second\"  NEXT 1\n",
       "table T\n"
       "  LONG \"first \\\n"
       "   second\"\n"
       "  NEXT 1\n"},
      {"selectors and alternatives one space apart, on the entry's line",
       "table T\n  W   _a   40\n      _b  80\n  L list8   ?a 1  !b   2 .\n",
       "table T\n"
       "  W _a 40 _b 80\n"
       "  L list8 ?a 1 !b 2 .\n"},
      {"glyph rows one to a line, a selector with its row",
       "glyph 65   \"Aa\"  \" XX \" ?a  \"X  X\" !a \"XXXX\" \"X  X\"\n\"XXXX\" \"X  X\" \"    \"\n",
       "glyph 65 \"Aa\"\n"
       "  \" XX \"\n"
       "  ?a \"X  X\"\n"
       "  !a \"XXXX\"\n"
       "  \"X  X\"\n"
       "  \"XXXX\"\n"
       "  \"X  X\"\n"
       "  \"    \"\n"},
      {"blank lines: runs to one, two before a table and its comment, none at the ends",
       "\n\n# top\n\ntable A\n  X 1\n\n\n\n  Y 2\n"
       "glyph 1 \"\" \"    \" \"    \" \"    \" \"    \" \"    \" \"    \"\n# about B\ntable B\n  Z 3\n\n\n",
       "# top\n"
       "\n"
       "\n"
       "table A\n"
       "  X 1\n"
       "\n"
       "  Y 2\n"
       "glyph 1 \"\"\n"
       "  \"    \"\n"
       "  \"    \"\n"
       "  \"    \"\n"
       "  \"    \"\n"
       "  \"    \"\n"
       "  \"    \"\n"
       "\n"
       "\n"
       "# about B\n"
       "table B\n"
       "  Z 3\n"},
      {"a list wrapped before column 100, a selector kept with its element",
       "table T\n  L list8 100 101 102 103 104 105 106 107 108 109 110 111 112 113 114 115 116 117 118 119 120 121 "
       "?a 122 123 .\n",
       "table T\n"
       "  L list8 100 101 102 103 104 105 106 107 108 109 110 111 112 113 114 115 116 117 118 119 120 121\n"
       "          ?a 122 123 .\n"},
      {"comments inside a list: the elements after them under the first",
       "table T\n  L list8 1 2 # first\n   3\n     # between\n  4 .\n",
       "table T\n"
       "  L list8 1 2 # first\n"
       "          3\n"
       "          # between\n"
       "          4 .\n"},
      {"an entry without a name begins its own line",
       "table T _a 1 B 2",
       "table T\n"
       "  _a 1\n"
       "  B 2\n"},
      {"ignored characters before a token and a # inside a token kept",
       "table T\n  A \0015 _b x#y\n",
       "table T\n"
       "  A \0015 _b x#y\n"},
      // After a control character a line feed is a token of white space,
      // dropped here; anything white after it would lengthen it.
      {"a comment right after a token of white space stays right after it",
       "table T\n  A 1   _b \001\n#c\n  B 2\n",
       "table T\n"
       "  A 1 _b \001\n"
       "#c\n"
       "  B 2\n"},
      // The include file is read, and left as it is.
      {"an include statement; its file is not laid out",
       "include   \"" EXAMPLES_DIR "/strings.inc\"   # c\ntable T A 1\n",
       "include \"" EXAMPLES_DIR "/strings.inc\" # c\n"
       "\n"
       "\n"
       "table T\n"
       "  A 1\n"},
      {"a text that ends in a quoted string ends there",
       "table T\n  A   \"open",
       "table T\n  A \"open"},
      // A string of more than 766 characters ends at the byte after its
      // 767th, here a line feed; the rest is read as source.
      {"an item that ends with a line feed: the comment after it on a line of its own",
       "table T\n  A \"" + std::string(767, 'q') + "\n  # c\n  B 1\n",
       "table T\n"
       "  A \"" + std::string(767, 'q') + "\n"
       "  # c\n"
       "  B 1\n"},
      {"a text of comments and blank lines only",
       "\n  # one   \n\n\n\t# two",
       "# one\n"
       "\n"
       "# two\n"},
  };
  return cases;
}

TEST(CanonLayout, GoldenPairs) {
  for (const Golden& g : goldens()) {
    SCOPED_TRACE(g.what);
    EXPECT_EQ(laid_out(g.messy), g.canonical);
    // The layout is its own: laying it out again changes nothing.
    EXPECT_EQ(laid_out(g.canonical), g.canonical);
  }
}

// A value after a comment and a glyph row after one begin their lines at
// the indentation the line would have; the layout keeps them there.
TEST(CanonLayout, ItemsAfterAComment) {
  const std::string text =
      "table T\n  NAME # what follows\n \"value\"\n  B # b\n key \"^M\"\n"
      "glyph 1 \"\" \"    \" # row 2 next\n \"    \" \"    \" \"    \" \"    \" \"    \"\n";
  const std::string expected =
      "table T\n"
      "  NAME # what follows\n"
      "       \"value\"\n"
      "  B # b\n"
      "       key \"^M\"\n"
      "glyph 1 \"\"\n"
      "  \"    \" # row 2 next\n"
      "  \"    \"\n"
      "  \"    \"\n"
      "  \"    \"\n"
      "  \"    \"\n"
      "  \"    \"\n";
  EXPECT_EQ(laid_out(text), expected);
  EXPECT_EQ(laid_out(expected), expected);
}

// A range lays out the whole statements it touches and leaves the rest
// byte for byte; the edit it gives replaces just those bytes.
TEST(CanonLayout, RangeOfStatements) {
  const std::string first = "table   A\n   X   1\n";
  const std::string second = "table B   Y 2\n    ZZ 3\n";
  const std::string third = "table  C\n Q 4\n";
  const std::string text = first + second + third;
  const int at = static_cast<int>(first.size() + 9);  // inside the second table
  CanonRequest request = {"t.src", text.data(), static_cast<int>(text.size()), at, at + 2, nullptr, nullptr, nullptr};
  static CanonResult result;
  ASSERT_TRUE(canon_format(request, &result)) << result.reason;
  const std::string laid(result.text, static_cast<size_t>(result.length));
  EXPECT_EQ(laid, first + "table B\n  Y  2\n  ZZ 3\n\n\n" + third);
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.old_begin, static_cast<int>(first.size()));
  EXPECT_EQ(result.old_end, static_cast<int>(first.size() + second.size()));
  EXPECT_EQ(laid.substr(static_cast<size_t>(result.new_end)), third);

  // An empty range in the first statement takes what comes before it too.
  const std::string with_head = "\n\n# head\ntable   A\n   X   1\n" + second;
  EXPECT_EQ(laid_out(with_head, 12, 12), "# head\ntable A\n  X 1\n\n\n" + second);
  // A range over everything is the whole layout.
  EXPECT_EQ(laid_out(text, 0, static_cast<int>(text.size())), laid_out(text));
}

// What a text needs for the proof, and the reasons of its refusals.
TEST(CanonLayout, Refusals) {
  struct Case {
    const char* what;
    std::string text;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"an error, no selectors", "table T\n  A 1\n\n  B zz\n",
       "REFUSED: it does not compile (line 4: label 'zz' not found)"},
      {"an error for one configuration", "table T\n  A _b 1 _a UNKNOWN\n",
       "REFUSED: it does not compile for configuration a (line 2: label 'UNKNOWN' not found)"},
      {"an error only for a configuration a selector names", "table T\n  A _a 1 _b UNKNOWN\n",
       "REFUSED: it does not compile for configuration b (line 2: label 'UNKNOWN' not found)"},
      // The include file is read as a compile reads it, so one that is not
      // there is an error.
      {"an include file that is not there", "table T\n  A 1\ninclude \"none.inc\"\n",
       "REFUSED: it does not compile (line 3: Cannot open the source file 'none.inc')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(laid_out(c.text), c.reason);
  }
  std::string huge(CANON_SOURCE_MAX + 1, ' ');
  EXPECT_EQ(laid_out(huge), "REFUSED: it is longer than 1048576 bytes");
  // Alternatives that every configuration drops: many items, no data.
  std::string many = "table T\n  A 1";
  for (int i = 0; i < CITEM_MAX / 2; i++) many += " _b 2";
  EXPECT_EQ(laid_out(many), "REFUSED: it has more than 262144 items");
}

// The proof itself, on texts a layout would never make: a change of what a
// configuration builds is refused, naming it; messages that only moved to
// other lines are the same messages.
TEST(CanonProof, ComparesWhatEachConfigurationBuilds) {
  struct Case {
    const char* what;
    std::string original;
    std::string other;
    std::string reason;  // "" when the proof holds
  };
  const std::vector<Case> cases = {
      {"the value of configuration b", "table T\n  A _a 1 _b 2\n", "table T\n  A _a 1 _b 3\n",
       "the layout would change what configuration b compiles"},
      {"a label, so the header lines", "table T\n  A 1\n", "table T\n  B 1\n",
       "the layout would change what configuration a compiles"},
      {"a warning more", "table T\n  A 1\n", "table T\n  A 1 _b \"\\303\\251\"\n",
       "the layout would change what configuration a compiles"},
      {"a dropped item changed", "table T\n  A 1 _c 5\n", "table T\n  A 1 _c 6\n",
       "the layout would change a token or a string"},
      {"the new text does not compile", "table T\n  A 1\n", "table T\n  A zz\n",
       "the layout would change what configuration a compiles"},
      {"the same warnings on other lines", "table T\n  A 70000\n  B 1 _b 300\n",
       "\n\ntable T\n\n  A 70000\n\n\n  B 1 _b 300\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char reason[CPROOF_REASON_SIZE] = "";
    const CproofSource source = {"t.src", c.original.data(), static_cast<int>(c.original.size()), nullptr, nullptr,
                                   nullptr};
    ASSERT_TRUE(cproof_read(source, reason, sizeof reason)) << reason;
    const bool same = cproof_compare(c.other.data(), static_cast<int>(c.other.size()), reason, sizeof reason);
    EXPECT_EQ(same, c.reason.empty());
    EXPECT_EQ(same ? "" : std::string(reason), c.reason);
  }
}

// A call compiles in process, and hands the settings back as it found them.
TEST(CanonLayout, SettingsPutBack) {
  settings_reset();
  settings_edit().config_char = 'q';
  settings_edit().verbose = true;
  EXPECT_EQ(laid_out("table T A 1\n"), "table T\n  A 1\n");
  EXPECT_EQ(settings().config_char, 'q');
  EXPECT_TRUE(settings().verbose);
  EXPECT_FALSE(settings().warn);
  settings_reset();
}

}  // namespace
