// The statement parser driven item by item: states, the entry-value flag
// (seen through the verbose trace), skip selectors, stored bytes and the
// message of every rejecting row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "e2e.h"
#include "glyphs.h"
#include "header.h"
#include "image.h"
#include "labels.h"
#include "parser.h"
#include "position.h"
#include "reader.h"
#include "selector.h"
#include "settings.h"

namespace {

// One item of the source: a quoted string or a token.
struct Item {
  bool quoted;       // a quoted string rather than a token
  std::string text;  // its text as the tokenizer gives it
};

Item S(const std::string& t) { return Item{true, t}; }
Item T(const std::string& t) { return Item{false, t}; }

// Tokens from a blank-separated list, for the long runs of tokens.
std::vector<Item> tokens(const std::string& words) {
  std::vector<Item> items;
  size_t i = 0;
  while (i < words.size()) {
    size_t j = words.find(' ', i);
    if (j == std::string::npos) j = words.size();
    if (j > i) items.push_back(T(words.substr(i, j - i)));
    i = j + 1;
  }
  return items;
}

std::vector<Item> operator+(std::vector<Item> a, const std::vector<Item>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Parser : public CompileTest {
 protected:
  Parser() : CompileTest("t") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CompileTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(open_outputs());
  }

  // A fresh compile for the next case of a table.
  void restart() {
    ASSERT_NO_FATAL_FAILURE(fresh_compile());
    ASSERT_NO_FATAL_FAILURE(open_outputs());
  }

  // Hands the items to the parser in order, as the driver does; the result
  // of the last item handled (it stops at the first that is not 0).
  int feed(const std::vector<Item>& items) {
    int result = 0;
    for (const Item& item : items) {
      char record[TOKEN_RECORD_SIZE];
      std::memset(record, 0x55, sizeof record);
      std::memcpy(record + 1, item.text.c_str(), item.text.size() + 1);
      result = item.quoted ? parse_string(record + 1) : parse_token(record + 1);
      if (result != 0) break;
    }
    return result;
  }

  // The bytes appended to the image behind its header so far.
  std::string data() const {
    const char* p = reinterpret_cast<const char*>(image_data());
    return std::string(p + RESFILE_HEADER_SIZE, p + image_position());
  }

  int16_t label(const char* name) {
    int16_t value = -99;
    EXPECT_TRUE(label_lookup(name, &value)) << name;
    return value;
  }
};

// The items of the worked example.
std::vector<Item> worked_example() {
  return tokens("table MAIN GREETING _ab") + std::vector<Item>{S("Hello"), T("_*"), S("Hi")} + tokens("COUNT 12");
}

// The worked example, once per configuration, with the trace showing the
// state before each item and the entry-value flag.
TEST_F(Parser, WorkedExample) {
  struct Case {
    char config;       // the -f character
    std::string out;   // the trace
    std::string data;  // the bytes stored
  };
  // The trace up to the alternatives, and from the entry after them: the
  // same for every configuration.
  const std::string before =
      "EXPTABLE token 'table' f\r\n"
      "EXPTABNAME token 'MAIN' f\r\n"
      "registered table 'MAIN' value 0\r\n"
      "EXPENTNAME token 'GREETING' f\r\n"
      "registered entry 'GREETING' value 0\r\n"
      "EXPENTVAL token '_ab' f\r\n";
  const std::string after =
      "EXPENTNAME token 'COUNT' t\r\n"
      "registered entry 'COUNT' value 1\r\n"
      "EXPENTVAL token '12' f\r\n"
      "value num 12\r\n";
  const Case cases[] = {
      {'b',
       before +
           "EXPENTVAL string 'Hello' f\r\n"
           "value string 'Hello'\r\n"
           "EXPENTNAME token '_*' t\r\n"
           "SKIPENTVAL string 'Hi' t\r\n" +
           after,
       std::string("Hello\0\x0c", 7)},
      {'c',
       before +
           "SKIPENTVAL string 'Hello' f\r\n"
           "EXPENTNAME token '_*' f\r\n"
           "EXPENTVAL string 'Hi' f\r\n"
           "value string 'Hi'\r\n" +
           after,
       std::string("Hi\0\x0c", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    restart();
    settings_edit().config_char = c.config;
    settings_edit().verbose = true;
    ASSERT_EQ(feed(worked_example()), 0);
    EXPECT_EQ(g_out, c.out);
    EXPECT_EQ(g_err, "");
    EXPECT_EQ(parser_state(), EXPENTNAME);
    EXPECT_EQ(data(), c.data);
    EXPECT_EQ(image_entry_count(), 2);
  }
}

// Which value an entry keeps, and what is dropped unexamined.
struct StoreCase {
  const char* what;         // the behaviour shown
  char config;              // the -f character
  std::vector<Item> items;  // the source after "table T"
  std::string data;         // the bytes stored
  int entries;              // entries begun in the table
  int state;                // the parser state at the end
};

TEST_F(Parser, StoresTheFirstSelectedValue) {
  const StoreCase cases[] = {
      {"both select: the first", 'a', {T("E"), T("_a"), S("one"), T("_a"), S("two")}, std::string("one\0", 4), 1,
       EXPENTNAME},
      {"only the second selects", 'a', {T("E"), T("_b"), S("one"), T("_a"), S("two")}, std::string("two\0", 4), 1,
       EXPENTNAME},
      {"none selects: no entry", 'a', tokens("E _b 1 _c 2 F 3"), "\x03", 1, EXPENTNAME},
      {"plain value, alternatives unexamined", 'a', tokens("E 7 _a 8 _A9 9 _! table"), "\x07", 1, EXPENTNAME},
      {"a list leaves the flag: unnamed entry", 'a', tokens("E list8 1 . _a 2"), "\x01\x02", 2, EXPENTNAME},
      {"a list then a dropped alternative", 'a', tokens("E list8 1 . _b 2 F 3"), "\x01\x03", 2, EXPENTNAME},
      {"dropped key takes its string", 'a', {T("E"), T("_b"), T("key"), S("ab"), T("F"), T("3")}, "\x03", 1,
       EXPENTNAME},
      {"dropped list up to its dot", 'a', tokens("E _b list16 1 key table \"x . F 3"), "\x03", 1, EXPENTNAME},
      {"dropped keyword token", 'a', tokens("E _b table F 1"), "\x01", 1, EXPENTNAME},
      {"_ alone selects nothing", 'a', tokens("E _ 1 _a 2"), "\x02", 1, EXPENTNAME},
      {"star selects after letters", 'c', tokens("E _ab* 1"), "\x01", 1, EXPENTNAME},
      {"_ab selects b", 'b', tokens("E _ab 4"), "\x04", 1, EXPENTNAME},
      {"the deciding letter ends the scan", 'a', tokens("E _a9 4"), "\x04", 1, EXPENTNAME},
      {"selector before any entry name", 'a', tokens("_a 5"), "\x05", 1, EXPENTNAME},
      {"selected alternative keeps waiting", 'a', tokens("E _a"), "", 0, EXPENTVAL},
      {"number width: 127 one byte", 'a', tokens("E 127"), "\x7f", 1, EXPENTNAME},
      {"number width: 128 two bytes", 'a', tokens("E 128"), std::string("\x80\x00", 2), 1, EXPENTNAME},
      {"number width: -1 two bytes", 'a', tokens("E -1"), "\xff\xff", 1, EXPENTNAME},
      {"label value", 'a', tokens("E 1 F 2 G F"), "\x01\x02\x01", 3, EXPENTNAME},
      {"a number before a label of that name", 'a', tokens("FFH 1 G FFH"), std::string("\x01\xff\x00", 3), 2,
       EXPENTNAME},
      {"table label value", 'a', tokens("E T"), std::string("\x00", 1), 1, EXPENTNAME},
      {"string with its zero byte", 'a', {T("-"), S("")}, std::string("\0", 1), 1, EXPENTNAME},
      {"key sequence pairs", 'a', {T("E"), T("key"), S("ab")}, std::string("a\0b\0", 4), 1, EXPENTNAME},
      {"empty key: entry of length 0", 'a', {T("E"), T("key"), S("")}, "", 1, EXPENTNAME},
      {"key waits for its string", 'a', tokens("E key"), "", 0, EXPENTKEYVAL},
      {"list16 words", 'a', tokens("E list16 5 -1 ."), std::string("\x05\x00\xff\xff", 4), 1, EXPENTNAME},
      {"empty list stores no entry", 'a', tokens("E list8 . F 9"), "\x09", 1, EXPENTNAME},
      {"skipped list: the dot ends it", 'a', tokens("E _b list8 1 2"), "", 0, SKIPLIST},
      {"glyph ends the table", 'a', tokens("E 1 glyph"), "\x01", 1, EXPGLYPH1},
      {"include ends the table", 'a', tokens("E 1 include"), "\x01", 1, EXPINCLUDE},
      {"menu opens the next table", 'a', tokens("E 1 menu"), "\x01", 1, EXPTABNAME},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    settings_edit().config_char = c.config;
    EXPECT_EQ(feed(tokens("table T") + c.items), 0);
    EXPECT_EQ(data(), c.data);
    EXPECT_EQ(image_entry_count(), c.entries);
    EXPECT_EQ(parser_state(), c.state);
    EXPECT_EQ(g_err, "");
    EXPECT_EQ(g_out, "");
  }
}

// An entry that stores nothing shares its number with the next one stored.
TEST_F(Parser, UnstoredEntryNumbersTheNext) {
  ASSERT_EQ(feed(tokens("table T A 1 B _b 2 C _c 3 D 4")), 0);
  EXPECT_EQ(label("A"), 0);
  EXPECT_EQ(label("B"), 1);
  EXPECT_EQ(label("C"), 1);
  EXPECT_EQ(label("D"), 1);
  EXPECT_EQ(data(), "\x01\x04");
}

// The flag is not reset by a table name: a selector right after it meets
// what the previous table's last entry left.
TEST_F(Parser, SelectorAfterTableNameSeesTheLastEntry) {
  settings_edit().verbose = true;
  ASSERT_EQ(feed(tokens("table T E 1 table - _a 5")), 0);
  EXPECT_EQ(image_open_table(), 1);
  EXPECT_EQ(image_entry_count(), 0);
  EXPECT_EQ(parser_state(), EXPENTNAME);
  EXPECT_NE(g_out.find("EXPENTNAME token '_a' t\r\n"), std::string::npos) << g_out;
  EXPECT_NE(g_out.find("SKIPENTVAL token '5' t\r\n"), std::string::npos) << g_out;
}

// The "menu" keyword writes its label with the kind "table".
TEST_F(Parser, MenuLabelIsATable) {
  ASSERT_EQ(feed(tokens("menu M E 2")), 0);
  header_close();
  EXPECT_EQ(read_file(dir_ + "/t.h"),
            "#define\tRES_M\t0\t/* table */\r\n"
            "#define\tRES_E\t0\t/* entry */\r\n");
}

// Every rejecting row: the last item fails with its message on its stream.
struct RejectCase {
  const char* what;         // the row
  std::vector<Item> items;  // the items; the last one fails
  std::string err;          // standard error, "@" standing for the position
  std::string out;          // standard output, the same way
  int state;                // the state left (unchanged by the failing item)
};

std::string placed(const std::string& pattern, const std::string& at) {
  std::string s;
  for (char c : pattern) {
    if (c == '@') {
      s += at;
    } else {
      s += c;
    }
  }
  return s;
}

TEST_F(Parser, RejectsWithTheRowsMessage) {
  const RejectCase cases[] = {
      {"string at the start", {S("x")}, "@Unexpected quoted string\r\n'x', expecting 'table' or 'menu'.\r\n", "",
       EXPTABLE},
      {"keyword case matters", {T("Table")}, "", "@got 'Table' when expecting keyword.\r\n", EXPTABLE},
      {"entry after a glyph", tokens("table T glyph 65") + std::vector<Item>{S(""), S("    "), S("    "), S("    "),
                                                                             S("    "), S("    "), S("    "), T("E")},
       "", "@got 'E' when expecting keyword.\r\n", EXPTABLE},
      {"string as table name", {T("table"), S("n")}, "@Unexpected quoted string\r\n'n', expecting table name.\r\n",
       "", EXPTABNAME},
      {"bad table label", tokens("table t"), "@label 't' has invalid characters.\r\n", "", EXPTABNAME},
      {"string as entry name", {T("table"), T("T"), S("e")},
       "@Unexpected quoted string\r\n'e', expecting entry name.\r\n", "", EXPENTNAME},
      {"duplicate entry", tokens("table T T"), "@duplicate label 'T'.\r\n", "", EXPENTNAME},
      {"bad selector char in name state", tokens("table T _A"), "@invalid skip selector character 'A'.\r\n", "",
       EXPENTNAME},
      {"bad selector char in value state", tokens("table T E _bX"), "@invalid skip selector character 'X'.\r\n", "",
       EXPENTVAL},
      {"unknown value", tokens("table T E NOPE"),
       "@label 'NOPE' not found.\r\n@invalid value 'NOPE':\r\nmust be number, symbol, or 'key' or string.\r\n", "",
       EXPENTVAL},
      {"token after key", tokens("table T E key x"), "@got 'x' when expecting quoted key sequence.\r\n", "",
       EXPENTKEYVAL},
      {"missing ^! label in a key", {T("table"), T("T"), T("E"), T("key"), S("^!NOPE`")},
       "@label 'NOPE' not found.\r\n", "", EXPENTKEYVAL},
      {"string in list8", {T("table"), T("T"), T("E"), T("list8"), S("s")},
       "@Unexpected quoted string\r\n's', expecting list8 value.\r\n", "", EXPENTLIST8},
      {"string in list16", {T("table"), T("T"), T("E"), T("list16"), T("1"), S("s")},
       "@Unexpected quoted string\r\n's', expecting list16 value.\r\n", "", EXPENTLIST16},
      {"string in a dropped list", {T("table"), T("T"), T("E"), T("_b"), T("list8"), S("s")},
       "@Unexpected quoted string\r\n's', expecting list value.\r\n", "", SKIPLIST},
      {"token after include", tokens("include x"), "@got 'x' when expecting include string.\r\n", "", EXPINCLUDE},
      {"include file missing", {T("include"), S("/nonexistent/missing.src")},
       "Cannot open the source file '/nonexistent/missing.src'.\r\n", "", EXPINCLUDE},
      {"string escape failure", {T("table"), T("T"), T("E"), S("^$")}, "@^$ but no -c option.\r\n", "", EXPENTVAL},
      {"string as glyph code", {T("glyph"), S("1")}, "@got string when expecting number.\r\n", "", EXPGLYPH1},
  };
  for (const RejectCase& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    EXPECT_EQ(feed(c.items), 2);
    EXPECT_EQ(g_err, placed(c.err, at()));
    EXPECT_EQ(g_out, placed(c.out, at()));
    EXPECT_EQ(parser_state(), c.state);
  }
}

// A missing ^! label stores nothing at all, not even an empty entry.
TEST_F(Parser, MissingKeyLabelStoresNoEntry) {
  ASSERT_EQ(feed({T("table"), T("T"), T("E"), T("key"), S("a^!X`")}), 2);
  EXPECT_EQ(image_entry_count(), 0);
  EXPECT_EQ(data(), "");
}

// The trace shows a quoted string after its escapes, and the value lines.
TEST_F(Parser, TraceShowsExpandedStringsAndValues) {
  settings_edit().verbose = true;
  settings_edit().config_char = 'q';
  ASSERT_EQ(feed({T("table"), T("-"), T("-"), S("<^&>"), T("-"), T("key"), S("^&"), T("-"), T("list8"), T("3"),
                  T(".")}),
            0);
  EXPECT_EQ(g_out,
            "EXPTABLE token 'table' f\r\n"
            "EXPTABNAME token '-' f\r\n"
            "EXPENTNAME token '-' f\r\n"
            "EXPENTVAL string '<q>' f\r\n"
            "value string '<q>'\r\n"
            "EXPENTNAME token '-' t\r\n"
            "EXPENTVAL token 'key' f\r\n"
            "EXPENTKEYVAL string 'q' f\r\n"
            "value key 'q'\r\n"
            "EXPENTNAME token '-' t\r\n"
            "EXPENTVAL token 'list8' f\r\n"
            "EXPENTLIST8 token '3' f\r\n"
            "value num 3\r\n"
            "EXPENTLIST8 token '.' f\r\n");
  EXPECT_EQ(data(), std::string("<q>\0q\0\x03", 7));
}

// An include switches the reader and ends in EXPTABLE; an include inside
// the included file is refused at its position.
TEST_F(Parser, IncludeAndNestedInclude) {
  const std::string inc = dir_ + "/inc.src";
  write_file(inc, "\n\n");
  settings_edit().verbose = true;
  ASSERT_EQ(feed({T("include"), S(inc)}), 0);
  EXPECT_EQ(parser_state(), EXPTABLE);
  EXPECT_TRUE(source_in_include());
  EXPECT_EQ(std::string(src_file_name()), inc);
  EXPECT_EQ(g_out, "EXPTABLE token 'include' f\r\nEXPINCLUDE string '" + inc + "' f\r\nincluding file " + inc +
                       "\r\n");
  g_out.clear();
  EXPECT_EQ(feed({T("include"), S(inc)}), 2);
  EXPECT_EQ(g_err, inc + " line 1: include files cannot be nested.\r\n");
  EXPECT_EQ(parser_state(), EXPINCLUDE);
}

// An include re-arms the comment character that opening a file clears.
TEST_F(Parser, IncludeRestoresTheCommentCharacter) {
  const std::string inc = dir_ + "/inc.src";
  write_file(inc, "# comment\nword\n");
  ASSERT_EQ(feed({T("include"), S(inc)}), 0);
  TokenRecord record;
  ASSERT_EQ(token_next(&record), TOKEN_WORD);
  EXPECT_STREQ(record.text, "word");
}

struct SelectorCase {
  char config;         // the -f character
  const char* token;   // the selector
  bool ok;             // selector_match's result
  bool not_selected;   // the flag when ok
  const char* err;     // the report when not ok ("@" the position)
};

TEST_F(Parser, SelectorMatch) {
  const SelectorCase cases[] = {
      {'a', "_", true, true, ""},
      {'a', "?", true, true, ""},
      {'a', "!a", true, false, ""},
      {'b', "_ab", true, false, ""},
      {'c', "_ab", true, true, ""},
      {'z', "_*", true, false, ""},
      {'z', "?ab*", true, false, ""},
      {'a', "_a9", true, false, ""},
      {'b', "_a9", false, false, "@invalid skip selector character '9'.\r\n"},
      {'b', "_a*9", true, false, ""},
      {'a', "_B", false, false, "@invalid skip selector character 'B'.\r\n"},
      {'a', "_b_", false, false, "@invalid skip selector character '_'.\r\n"},
      // The first character is never examined.
      {'a', "aa", true, false, ""},
      {'a', "ab", true, true, ""},
  };
  for (const SelectorCase& c : cases) {
    SCOPED_TRACE(c.token);
    g_err.clear();
    settings_edit().config_char = c.config;
    bool not_selected = !c.not_selected;
    EXPECT_EQ(selector_match(c.token, &not_selected), c.ok);
    if (c.ok) {
      EXPECT_EQ(not_selected, c.not_selected);
    }
    EXPECT_EQ(g_err, placed(c.err, at()));
  }
}

// A character above 127 is not a configuration letter.
TEST_F(Parser, SelectorRejectsHighCharacter) {
  bool not_selected = false;
  EXPECT_FALSE(selector_match("_\xe1", &not_selected));
  EXPECT_EQ(g_err, at() + "invalid skip selector character '\xe1'.\r\n");
}

// A reset forgets the state and the flag of an earlier compile.
TEST_F(Parser, ResetStartsAfresh) {
  ASSERT_EQ(feed(tokens("table T E 1 glyph")), 0);
  parser_reset();
  EXPECT_EQ(parser_state(), EXPTABLE);
  settings_edit().verbose = true;
  ASSERT_EQ(feed(tokens("table U")), 0);
  EXPECT_EQ(g_out.substr(0, 26), "EXPTABLE token 'table' f\r\n");
}

}  // namespace
