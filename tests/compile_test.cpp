// Whole compiles of small sources with the built tabforge: the resource
// file, the header file, both streams and the exit status, byte for byte.
// Expected resource files are laid out by resource_file() from the file
// format: header, then per table its entries' data and its entry directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e.h"
#include "expected.h"

namespace {

using Table = std::vector<std::string>;  // the data of each entry, in order

// The summary line of a compile that produced these tables.
std::string summary(const std::vector<Table>& tables, int labels) {
  size_t largest = 0, total = 0;
  for (const Table& t : tables) {
    const size_t size = t.empty() ? 1 : t.size() + 2;
    largest = std::max(largest, size);
    total += size;
  }
  return std::to_string(tables.size()) + " tables, largest has " + std::to_string(largest) + " entries, " +
         std::to_string(total) + " entries, " + std::to_string(labels) + " labels, " +
         std::to_string(resource_file(tables).size()) + " bytes\r\n";
}

std::string z(const char* text) { return std::string(text) + '\0'; }

// One run of tabforge on t.src (and any other files) in a fresh directory.
struct Compile {
  RunResult run;    // status and streams
  std::string ri;   // t.ri afterwards
  std::string h;    // t.h afterwards
  std::string dir;  // where it ran
};

Compile compile(const std::string& source, const std::vector<std::string>& options = {"-f", "a", "-new"},
                const std::vector<std::pair<std::string, std::string>>& others = {}) {
  Compile c;
  c.dir = make_scratch_dir();
  write_file(c.dir + "/t.src", source);
  for (const auto& f : others) write_file(c.dir + "/" + f.first, f.second);
  std::vector<std::string> args = options;
  args.push_back("t.src");
  c.run = run_program(TABFORGE_EXE, args, c.dir);
  c.ri = read_file(c.dir + "/t.ri");
  c.h = read_file(c.dir + "/t.h");
  return c;
}

const char LETTER_A[] = "\" XX \" \"X  X\" \"XXXX\" \"X  X\" \"X  X\" \"    \"";

// The font map with the letter glyph at code.
std::string map_with_letter(int code) {
  std::string map(768, '\0');
  map[3 * code] = 0x69;
  map[3 * code + 1] = static_cast<char>(0xF9);
  map[3 * code + 2] = static_cast<char>(0x90);
  return map;
}

// The alternatives of the worked example, for two configurations.
TEST(Compile, AlternativesPickOneValuePerConfiguration) {
  const std::string source = "table MAIN\nGREETING _ab \"Hello\" _* \"Hi\"\nCOUNT 12\n";
  const std::string header = define_line("MAIN", 0, "table") + define_line("GREETING", 0, "entry") + define_line("COUNT", 1, "entry");
  Compile b = compile(source, {"-f", "b", "-new"});
  EXPECT_EQ(b.run.status, 0) << b.run.err;
  EXPECT_EQ(b.run.err, "");
  // Hello at 134, 12 at 140, the directory at 141.
  std::string expected = resource_header(1, {141});
  expected += z("Hello") + bytes({0x0C, 3, 0, 134, 0, 140, 0, 141, 0});
  EXPECT_EQ(b.ri, expected);
  EXPECT_EQ(b.run.out, "1 tables, largest has 4 entries, 4 entries, 3 labels, 149 bytes\r\n");
  EXPECT_EQ(b.h, header);

  Compile c = compile(source, {"-F", "C", "-new"});
  EXPECT_EQ(c.run.status, 0) << c.run.err;
  EXPECT_EQ(c.ri, resource_file({{z("Hi"), "\x0c"}}));
  EXPECT_EQ(c.run.out, "1 tables, largest has 4 entries, 4 entries, 3 labels, 146 bytes\r\n");
  EXPECT_EQ(c.h, header);
}

// The road of a typical run, traced with -v.
TEST(Compile, TypicalRunTraced) {
  Compile c = compile("table MAIN GREETING \"Hello\"", {"-f", "a", "-new", "-v"});
  EXPECT_EQ(c.run.status, 0) << c.run.err;
  EXPECT_EQ(c.run.err, "");
  EXPECT_EQ(c.run.out,
            "EXPTABLE token 'table' f\r\n"
            "EXPTABNAME token 'MAIN' f\r\n"
            "registered table 'MAIN' value 0\r\n"
            "EXPENTNAME token 'GREETING' f\r\n"
            "registered entry 'GREETING' value 0\r\n"
            "EXPENTVAL string 'Hello' f\r\n"
            "value string 'Hello'\r\n"
            "1 tables, largest has 3 entries, 3 entries, 2 labels, 146 bytes\r\n");
  EXPECT_EQ(c.ri, resource_file({{z("Hello")}}));
  EXPECT_EQ(c.h, define_line("MAIN", 0, "table") + define_line("GREETING", 0, "entry"));
}

// Entries of every kind of value, and what dropped alternatives leave.
TEST(Compile, ValuesOfEveryKind) {
  const std::string source =
      "table VALUES\n"
      "NUM 5\n"
      "WIDE 300\n"
      "NEG -1\n"
      "REF WIDE\n"
      "STR \"AB\"\n"
      "KEY key \"a^13\"\n"
      "L8 list8 300 1 .\n"
      "L16 list16 -1 5 .\n"
      "EMPTY list8 .\n"
      "AFTER _b 1 _a 2 _a 3\n"
      "menu -\n"
      "- _b key \"x\" _b list16 table 7 . - 9\n";
  Compile c = compile(source);
  EXPECT_EQ(c.run.status, 0) << c.run.err;
  EXPECT_EQ(c.run.err, "");
  const std::vector<Table> tables = {
      {"\x05", bytes({0x2C, 0x01}), bytes({0xFF, 0xFF}), "\x01", z("AB"), bytes({'a', 0, 13, 1}), bytes({0x2C, 1}),
       bytes({0xFF, 0xFF, 5, 0}), "\x02"},
      {"\x09"}};
  EXPECT_EQ(c.ri, resource_file(tables));
  EXPECT_EQ(c.run.out, summary(tables, 11));
  EXPECT_EQ(c.h, define_line("VALUES", 0, "table") + define_line("NUM", 0, "entry") + define_line("WIDE", 1, "entry") +
                     define_line("NEG", 2, "entry") + define_line("REF", 3, "entry") + define_line("STR", 4, "entry") +
                     define_line("KEY", 5, "entry") + define_line("L8", 6, "entry") + define_line("L16", 7, "entry") +
                     define_line("EMPTY", 8, "entry") + define_line("AFTER", 8, "entry"));
}

// A glyph reaches the resource file through a fontmap element.
TEST(Compile, GlyphThroughFontMap) {
  Compile c = compile(std::string("glyph 65 \"Aa\" ") + LETTER_A + "\ntable -\n- list8 fontmap .\n");
  EXPECT_EQ(c.run.status, 0) << c.run.err;
  EXPECT_EQ(c.run.err, "");
  EXPECT_EQ(c.ri, resource_file({{map_with_letter(65)}}));
  EXPECT_EQ(c.run.out, "1 tables, largest has 3 entries, 3 entries, 0 labels, 908 bytes\r\n");
  EXPECT_EQ(c.h, "");
}

// A glyph's alias puts its code into later strings.
TEST(Compile, GlyphAliasInAString) {
  Compile c = compile(std::string("glyph 200 \"xx\" ") + LETTER_A + "\ntable -\n- \"<^/xx>\"\n");
  EXPECT_EQ(c.run.status, 0) << c.run.err;
  EXPECT_EQ(c.ri, resource_file({{bytes({'<', 200, '>', 0})}}));
}

TEST(Compile, LargeGlyphCodeWarnsAndWraps) {
  Compile c = compile(std::string("glyph\n300 \"\" ") + LETTER_A + "\ntable - - list16 fontmap .\n");
  EXPECT_EQ(c.run.status, 0);
  EXPECT_EQ(c.run.err, "t.src line 2: WARNING: value '300' is >= 256, 44 used.\r\n");
  EXPECT_EQ(c.ri, resource_file({{map_with_letter(44)}}));

  Compile n = compile(std::string("glyph -1 \"\" ") + LETTER_A + "\ntable - - list16 fontmap .\n");
  EXPECT_EQ(n.run.status, 0);
  EXPECT_EQ(n.run.err, "");
  EXPECT_EQ(n.ri, resource_file({{map_with_letter(255)}}));
}

// "?" and "!" in lists and glyph lines, for the configuration chosen; a
// dropped item may be the ".".
TEST(Compile, ListAndGlyphSelectors) {
  const std::string source =
      "glyph 1 \"\" ?a \"XXXX\" ?b \" XX \" \"X  X\" \"XXXX\" \"X  X\" \"X  X\" \"    \"\n"
      "table -\n"
      "- list8 ?a 1 !a 2 !b 7 ?c . 3 .\n"
      "- list8 fontmap .\n";
  std::string map_a(768, '\0');
  map_a[3] = static_cast<char>(0xF9);
  map_a[4] = static_cast<char>(0xF9);
  map_a[5] = static_cast<char>(0x90);
  Compile a = compile(source, {"-f", "a", "-new"});
  EXPECT_EQ(a.run.status, 0) << a.run.err;
  EXPECT_EQ(a.run.err, "");
  EXPECT_EQ(a.ri, resource_file({{bytes({1, 7, 3}), map_a}}));

  Compile b = compile(source, {"-f", "b", "-new"});
  EXPECT_EQ(b.run.status, 0) << b.run.err;
  EXPECT_EQ(b.run.err, "");
  EXPECT_EQ(b.ri, resource_file({{bytes({2, 3}), map_with_letter(1)}}));
}

// Alternatives that hold lists and keys, and a list that does not set the
// entry's value.
TEST(Compile, AlternativeLists) {
  const std::string source =
      "table T\n"
      "A list8 1 . _a list16 2 .\n"
      "B _b list8 \"\" . _a key \"z\"\n";
  // The quoted string inside the dropped list is refused.
  Compile bad = compile(source);
  EXPECT_EQ(bad.run.status, 1);
  EXPECT_EQ(bad.run.err, "t.src line 3: Unexpected quoted string\r\n'', expecting list value.\r\n");
  EXPECT_EQ(bad.run.out, "");
  EXPECT_EQ(bad.ri, resource_file({{"\x01", bytes({2, 0})}}));
  EXPECT_EQ(bad.h, define_line("T", 0, "table") + define_line("A", 0, "entry") + define_line("B", 2, "entry"));

  Compile good = compile("table T\nA list8 1 . _a list16 2 .\nB _b list8 x . _a key \"z\"\n");
  EXPECT_EQ(good.run.status, 0) << good.run.err;
  const std::vector<Table> tables = {{"\x01", bytes({2, 0}), bytes({'z', 0})}};
  EXPECT_EQ(good.ri, resource_file(tables));
  EXPECT_EQ(good.run.out, summary(tables, 3));
}

// The rejecting rows, each as the first error of a whole compile: the
// message on its stream, status 1, no summary, and the resource file with
// what was compiled before it.
struct RejectCase {
  const char* what;
  std::string source;
  std::string out;
  std::string err;
  std::vector<Table> compiled;
};

TEST(Compile, EveryErrorStopsTheCompile) {
  const std::vector<Table> t_empty = {{}};
  const std::vector<Table> t_one = {{"\x01"}};
  const RejectCase cases[] = {
      {"string at the start", "\n\"x\"", "", "t.src line 2: Unexpected quoted string\r\n'x', expecting 'table' or 'menu'.\r\n",
       {}},
      {"keyword case", "Table T", "t.src line 1: got 'Table' when expecting keyword.\r\n", "", {}},
      {"entry after a glyph inside a table",
       std::string("table T\nE 1\nglyph 1 \"\" ") + "\"    \" \"    \" \"    \" \"    \" \"    \" \"    \"\nF 2\n",
       "t.src line 4: got 'F' when expecting keyword.\r\n", "", t_one},
      {"string as table name", "table\n\"n\"", "", "t.src line 2: Unexpected quoted string\r\n'n', expecting table name.\r\n",
       {}},
      {"string as entry name", "table T\nE 1 \"e\"", "",
       "t.src line 2: Unexpected quoted string\r\n'e', expecting entry name.\r\n", t_one},
      {"unknown value", "table T\nE\nNOPE", "",
       "t.src line 3: label 'NOPE' not found.\r\nt.src line 3: invalid value 'NOPE':\r\n"
       "must be number, symbol, or 'key' or string.\r\n",
       t_empty},
      {"token after key", "table T\nE key\nx", "", "t.src line 3: got 'x' when expecting quoted key sequence.\r\n",
       t_empty},
      {"missing label in a key", "table T\nE 1\nF key \"a^!NOPE`b\"", "", "t.src line 3: label 'NOPE' not found.\r\n",
       t_one},
      {"string in list8", "table T\nE 1\nF list8 2 \"s\"", "",
       "t.src line 3: Unexpected quoted string\r\n's', expecting list8 value.\r\n", {{"\x01", "\x02"}}},
      {"string in list16", "table T\nE list16 \"s\"", "",
       "t.src line 2: Unexpected quoted string\r\n's', expecting list16 value.\r\n", t_empty},
      {"bad list element", "table T\nE list8 1 NOPE .", "",
       "t.src line 2: label 'NOPE' not found.\r\nt.src line 2: invalid value 'NOPE':\r\nMust be number or label.\r\n",
       t_one},
      {"token after include", "include x", "", "t.src line 1: got 'x' when expecting include string.\r\n", {}},
      {"include file missing", "table T\nE 1\ninclude \"none.inc\"", "", "Cannot open the source file 'none.inc'.\r\n",
       t_one},
      {"bad selector character", "table T\nE 1\nF _bA 2", "", "t.src line 3: invalid skip selector character 'A'.\r\n",
       t_one},
      {"string escape without its option", "table T\nE \"^$\"", "", "t.src line 2: ^$ but no -c option.\r\n", t_empty},
      {"string as glyph code", "glyph \"1\"", "", "t.src line 1: got string when expecting number.\r\n", {}},
      {"unknown glyph code", "glyph G", "",
       "t.src line 1: label 'G' not found.\r\nt.src line 1: invalid value 'G':\r\nmust be number or symbol.\r\n", {}},
      {"token as glyph alias", "glyph 1 aa", "", "t.src line 1: got 'aa' when expecting glyph abbrev or line.\r\n", {}},
      {"long glyph alias", "glyph 1\n\"abc\"", "", "t.src line 2: glyph abbrev 'abc' is not 2 characters long.\r\n", {}},
      {"short glyph line", "glyph 1 \"\" \"XXXX\" \"XX\"", "",
       "t.src line 1: glyph line 'XX' is not 4 characters long.\r\n", {}},
      {"glyph selector with nothing to drop", "glyph 1 \"\" ?b", "", "t.src line 1: missing data.\r\n", {}},
      {"list selector with nothing to drop", "table T\nE list8 1 !a", "", "t.src line 2: missing data.\r\n", t_one},
  };
  for (const RejectCase& c : cases) {
    SCOPED_TRACE(c.what);
    Compile r = compile(c.source);
    EXPECT_EQ(r.run.status, 1);
    EXPECT_EQ(r.run.out, c.out);
    EXPECT_EQ(r.run.err, c.err);
    EXPECT_EQ(r.ri, resource_file(c.compiled));
  }
}

// No diagnostic for a statement that the source ends in the middle of.
TEST(Compile, SourceMayEndInAnyState) {
  const char* const endings[] = {"table", "table T", "table T E", "table T E key", "table T E list8 1",
                                 "table T E _b list8 1", "table T E _b", "include", "glyph", "glyph 1",
                                 "glyph 1 \"\" \"XXXX\"", "table T E list8 ?a"};
  for (const char* source : endings) {
    SCOPED_TRACE(source);
    Compile r = compile(source);
    EXPECT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(r.run.err, "");
  }
}

// An include file is read in place of its statement; an include inside it
// is refused.
TEST(Compile, Includes) {
  Compile c = compile("table T\nA 1 # one\ninclude \"a.inc\"\ntable U\nB 2\n", {"-f", "a", "-new"},
                      {{"a.inc", "# the included file\ntable V\n- \"in\"\n"}});
  EXPECT_EQ(c.run.status, 0) << c.run.err;
  EXPECT_EQ(c.run.err, "");
  const std::vector<Table> tables = {{"\x01"}, {z("in")}, {"\x02"}};
  EXPECT_EQ(c.ri, resource_file(tables));
  EXPECT_EQ(c.run.out, summary(tables, 5));
  EXPECT_EQ(c.h, define_line("T", 0, "table") + define_line("A", 0, "entry") + define_line("V", 1, "table") +
                     define_line("U", 2, "table") + define_line("B", 0, "entry"));

  Compile n = compile("table T\ninclude \"a.inc\"\n", {"-f", "a", "-new"},
                      {{"a.inc", "table U\ninclude \"b.inc\"\n"}, {"b.inc", "table W\n"}});
  EXPECT_EQ(n.run.status, 1);
  EXPECT_EQ(n.run.out, "");
  EXPECT_EQ(n.run.err, "a.inc line 2: include files cannot be nested.\r\n");
  EXPECT_EQ(n.ri, resource_file({{}, {}}));
  EXPECT_EQ(n.h, define_line("T", 0, "table") + define_line("U", 1, "table"));
}

// The source read from standard input, a regular file redirected to it
// (an empty source name): after the include file, reading goes on in it at
// the place of the include, so all three tables are compiled.
TEST(Compile, IncludeInASourceFromStandardInput) {
  const std::string dir = make_scratch_dir();
  write_file(dir + "/t.src", "table T\nA 1\ninclude \"a.inc\"\ntable U\nB 2\n");
  write_file(dir + "/a.inc", "table V\n- \"in\"\n");
  RunResult r = run_program("/bin/sh", {"-c", "exec \"$0\" \"$@\" < t.src", TABFORGE_EXE, "-f", "a", "-new", ""}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<Table> tables = {{"\x01"}, {z("in")}, {"\x02"}};
  EXPECT_EQ(read_file(dir + "/.ri"), resource_file(tables));
  EXPECT_EQ(r.out, summary(tables, 5));
  EXPECT_EQ(read_file(dir + "/.h"), define_line("T", 0, "table") + define_line("A", 0, "entry") +
                                        define_line("V", 1, "table") + define_line("U", 2, "table") +
                                        define_line("B", 0, "entry"));
}

// The same source through a pipe, which cannot seek back: what followed the
// include statement in the buffer comes back after the include file, so the
// third table is not lost. A source longer than one read shows that the
// reads after it go on where the pipe stands.
TEST(Compile, IncludeInASourceFromAPipe) {
  const std::string dir = make_scratch_dir();
  std::string tail;
  std::vector<Table> tables = {{"\x01"}, {z("in")}, {"\x02"}};
  for (int i = 0; i < 200; i++) {
    tail += "- " + std::to_string(i % 100) + "  # one of 200\n";
    tables[2].push_back(std::string(1, static_cast<char>(i % 100)));
  }
  write_file(dir + "/t.src", "table T\nA 1\ninclude \"a.inc\"\ntable U\nB 2\n" + tail);
  write_file(dir + "/a.inc", "table V\n- \"in\"\n");
  RunResult r =
      run_program("/bin/sh", {"-c", "cat t.src | \"$0\" \"$@\"", TABFORGE_EXE, "-f", "a", "-new", ""}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir + "/.ri"), resource_file(tables));
  EXPECT_EQ(r.out, summary(tables, 5));
}

// Files written on the target system often end with an end-of-text mark
// (byte 26). At the end of an include file it ends there, as at the end of
// the source, and the including file goes on at its next line; a token that
// began in the include still runs on into the including file.
TEST(Compile, EndOfTextMarkAtTheEndOfAnInclude) {
  const std::string source = "table T\n A \"x\"\ninclude \"inc.inc\"\n B \"y\"\n";
  const std::vector<Table> tables = {{z("x")}, {z("z"), z("y")}};
  const std::string header = define_line("T", 0, "table") + define_line("A", 0, "entry") +
                             define_line("U", 1, "table") + define_line("C", 0, "entry") +
                             define_line("B", 1, "entry");
  struct Case {
    const char* what;
    std::string source;         // t.src
    std::string include;        // inc.inc
    std::vector<Table> tables;  // what t.ri holds
  };
  const Case cases[] = {
      {"after the last line end", source, "table U\r\n C \"z\"\r\n\x1a", tables},
      {"before it: no last line end", source, "table U\r\n C \"z\"\x1a", tables},
      {"with more control characters", source, std::string("table U\r\n C \"z\"\r\n\x1a") + '\0' + "\x1a", tables},
      // C's 1 runs on with the 2 after the include statement: C is 12.
      {"token that runs on", "table T\n A \"x\"\ninclude \"inc.inc\"2\n B \"y\"\n", "table U\r\n C 1\x1a",
       {{z("x")}, {"\x0c", z("y")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Compile r = compile(c.source, {"-f", "a", "-new"}, {{"inc.inc", c.include}});
    EXPECT_EQ(r.run.status, 0);
    EXPECT_EQ(r.run.out, summary(c.tables, 5));
    EXPECT_EQ(r.run.err, "");
    EXPECT_EQ(r.ri, resource_file(c.tables));
    EXPECT_EQ(r.h, header);
  }

  // The same with the source on standard input: the resource and header
  // files are named .ri and .h.
  const std::string dir = make_scratch_dir();
  write_file(dir + "/t.src", source);
  write_file(dir + "/inc.inc", cases[0].include);
  RunResult r =
      run_program("/bin/sh", {"-c", "exec \"$0\" \"$@\" < t.src", TABFORGE_EXE, "-f", "a", "-new", ""}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, summary(tables, 5));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir + "/.ri"), resource_file(tables));
  EXPECT_EQ(read_file(dir + "/.h"), header);
}

std::string repeat(const std::string& text, int times) {
  std::string s;
  for (int i = 0; i < times; i++) s += text;
  return s;
}

TEST(Compile, EntryLimit) {
  const Table full(256, "\x01");
  Compile ok = compile("table -\n" + repeat("- 1\n", 256));
  EXPECT_EQ(ok.run.status, 0) << ok.run.err;
  EXPECT_EQ(ok.ri, resource_file({full}));
  EXPECT_EQ(ok.run.out, "1 tables, largest has 258 entries, 258 entries, 0 labels, 906 bytes\r\n");

  Compile over = compile("table -\n" + repeat("- 1\n", 257));
  EXPECT_EQ(over.run.status, 1);
  EXPECT_EQ(over.run.out, "");
  EXPECT_EQ(over.run.err, "t.src line 258: More than 256 entries in a table.\r\n");
  EXPECT_EQ(over.ri, resource_file({full}));
}

// Strings and key sequences meet the entry limit as numbers do: the 257th
// entry stops the compile, and the 256 before it are written.
TEST(Compile, EntryLimitForStringsAndKeys) {
  struct Case {
    const char* entry;  // one entry of the source
    std::string data;   // its bytes in the resource file
  };
  const Case cases[] = {{"- \"\"\n", z("")}, {"- key \"a\"\n", bytes({'a', 0})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Compile over = compile("table -\n" + repeat(c.entry, 257));
    EXPECT_EQ(over.run.status, 1);
    EXPECT_EQ(over.run.out, "");
    EXPECT_EQ(over.run.err, "t.src line 258: More than 256 entries in a table.\r\n");
    EXPECT_EQ(over.ri, resource_file({Table(256, c.data)}));
  }
}

TEST(Compile, TableLimit) {
  Compile ok = compile(repeat("table -\n", 63) + "table -");
  EXPECT_EQ(ok.run.status, 0) << ok.run.err;
  EXPECT_EQ(ok.ri, resource_file(std::vector<Table>(64)));
  EXPECT_EQ(ok.run.out, "64 tables, largest has 1 entries, 64 entries, 0 labels, 262 bytes\r\n");

  // The 65th table is refused when the end of the source closes it.
  Compile end = compile(repeat("table -\n", 64) + "table - - 1");
  EXPECT_EQ(end.run.status, 1);
  EXPECT_EQ(end.run.out, "");
  EXPECT_EQ(end.run.err, "t.src line 65: More than 64 tables.\r\n");
  EXPECT_EQ(end.ri, "");

  // A 66th table definition stops the parse, and the end closes the same
  // table once more.
  Compile next = compile(repeat("table -\n", 65) + "table -");
  EXPECT_EQ(next.run.status, 1);
  EXPECT_EQ(next.run.out, "");
  EXPECT_EQ(next.run.err, "t.src line 66: More than 64 tables.\r\nt.src line 66: More than 64 tables.\r\n");
  EXPECT_EQ(next.ri, "");
}

TEST(Compile, LabelLimit) {
  std::string source;
  std::string header;
  for (int t = 0; t < 2; t++) {
    source += "table -\n";
    for (int e = 0; e < 256; e++) {
      const std::string name = "L" + std::to_string(256 * t + e);
      source += name + " 0\n";
      header += define_line(name, e, "entry");
    }
  }
  const std::vector<Table> tables(2, Table(256, std::string(1, '\0')));
  Compile ok = compile(source);
  EXPECT_EQ(ok.run.status, 0) << ok.run.err;
  EXPECT_EQ(ok.run.out, "2 tables, largest has 258 entries, 516 entries, 512 labels, 1678 bytes\r\n");
  EXPECT_EQ(ok.ri, resource_file(tables));
  EXPECT_EQ(ok.h, header);

  // 514 lines before it: two table lines and 512 entry lines.
  Compile over = compile(source + "table -\nL512 0\n");
  EXPECT_EQ(over.run.status, 1);
  EXPECT_EQ(over.run.out, "");
  EXPECT_EQ(over.run.err, "t.src line 516: too many labels.\r\n");
  EXPECT_EQ(over.ri, resource_file({tables[0], tables[1], {}}));
  EXPECT_EQ(over.h, header);
}

}  // namespace
