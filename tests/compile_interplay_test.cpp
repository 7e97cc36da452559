// Whole compiles where several parts of the compiler meet: escapes in
// strings that an alternative drops, items that a list selector drops
// unread, tokens that read as numbers although a label of that name exists,
// include files whose end is no token boundary, and glyph codes that end a
// string. Every expectation is laid out by hand from the language rules and
// the file format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.h"
#include "expected.h"

namespace {

using Entries = std::vector<std::string>;  // the data of each entry of a table

// One compile of s.src (with extra files beside it) and what it left.
struct Outcome {
  RunResult run;       // status and both streams
  std::string ri;      // s.ri
  std::string header;  // s.h
};

Outcome compile(const std::string& source, std::vector<std::string> options,
                const std::vector<std::pair<std::string, std::string>>& others = {}) {
  const std::string dir = make_scratch_dir();
  write_file(dir + "/s.src", source);
  for (const auto& [name, text] : others) write_file(dir + "/" + name, text);
  options.push_back("-new");
  options.push_back("s.src");
  Outcome o{run_program(TABFORGE_EXE, options, dir), read_file(dir + "/s.ri"), read_file(dir + "/s.h")};
  return o;
}


// A case of the table below: source, options, and the expected outcome.
struct Case {
  const char* what;                // what the case shows
  std::string source;              // s.src
  std::vector<std::string> args;   // options before -new and the source
  int status;                      // exit status
  std::string out;                 // standard output
  std::string err;                 // standard error
  std::vector<Entries> tables;     // the resource file's tables
  std::string header;              // the header file
};

const std::string GLYPH_LINES = "\"    \" \"    \" \"    \" \"    \" \"    \" \"    \"";

TEST(CompileInterplay, PartsMeetingInOneSource) {
  const std::vector<Case> cases = {
      // A "_" alternative that does not select still has its string
      // expanded before it is dropped, so a ^$ without -c stops there.
      {"dropped alternative still expanded", "table T\nE _b \"^$\" 1", {"-f", "a"}, 1, "",
       "s.src line 2: ^$ but no -c option.\r\n", {{}}, define_line("T", 0, "table") + define_line("E", 0, "entry")},
      // A "?" selector drops the next item unread: no escapes, no error,
      // and the list goes on with the element after it.
      {"list selector drops unread", "table T\nE list8 ?b \"^$\" 5 .", {"-f", "a"}, 0,
       "1 tables, largest has 3 entries, 3 entries, 2 labels, 141 bytes\r\n", "",
       {{"\x05"}}, define_line("T", 0, "table") + define_line("E", 0, "entry")},
      // Values are tried as numbers first: B is binary with no digits (0)
      // and FFH is hexadecimal (255), although labels of those names exist.
      {"number before label", "table T\nX 1 B 2 FFH 3 C B D FFH E X", {"-f", "a"}, 0,
       "1 tables, largest has 8 entries, 8 entries, 7 labels, 157 bytes\r\n", "",
       {{"\x01", "\x02", "\x03", std::string(1, '\0'), std::string("\xFF\x00", 2), std::string(1, '\0')}},
       define_line("T", 0, "table") + define_line("X", 0, "entry") + define_line("B", 1, "entry") + define_line("FFH", 2, "entry") +
           define_line("C", 3, "entry") + define_line("D", 4, "entry") + define_line("E", 5, "entry")},
      // A dropped list ends at "."; a "?" inside it is an ordinary token,
      // not a selector that would drop the ".".
      {"dropped list", "table T\nE _b list16 ?b . F 4", {"-f", "a"}, 0,
       "1 tables, largest has 3 entries, 3 entries, 3 labels, 141 bytes\r\n", "", {{"\x04"}},
       define_line("T", 0, "table") + define_line("E", 0, "entry") + define_line("F", 0, "entry")},
      // A glyph code 0 put in by ^/ ends the string: only "a" and the zero
      // byte are stored.
      {"glyph code 0 ends the string", "glyph 0 \"xx\" " + GLYPH_LINES + "\ntable T\nE \"a^/xxb\"",
       {"-f", "a"}, 0, "1 tables, largest has 3 entries, 3 entries, 2 labels, 142 bytes\r\n", "",
       {{std::string("a\0", 2)}}, define_line("T", 0, "table") + define_line("E", 0, "entry")},
      // The alias report of -gc comes from the expansion, before the trace
      // line of the string, also for a string that is then dropped.
      {"alias report in a dropped string", "table T\nE _b \"^/Qq\" 1", {"-f", "a", "-gc", "-v"}, 1,
       "EXPTABLE token 'table' f\r\n"
       "EXPTABNAME token 'T' f\r\n"
       "registered table 'T' value 0\r\n"
       "EXPENTNAME token 'E' f\r\n"
       "registered entry 'E' value 0\r\n"
       "EXPENTVAL token '_b' f\r\n"
       "alias Qq encountered, but no glyph\r\n"
       "SKIPENTVAL string 'Qq' f\r\n"
       "EXPENTNAME token '1' f\r\n",
       "s.src line 2: label '1' has invalid characters.\r\n", {{}},
       define_line("T", 0, "table") + define_line("E", 0, "entry")},
      // A list element that is no number and no earlier label is reported
      // twice: by the lookup and then as an invalid value; the elements
      // before it stay in the entry.
      {"list element reported twice", "table T\nE list16 1 NOPE 2 .", {"-f", "a"}, 1, "",
       "s.src line 2: label 'NOPE' not found.\r\n"
       "s.src line 2: invalid value 'NOPE':\r\nMust be number or label.\r\n",
       {{std::string("\x01\x00", 2)}}, define_line("T", 0, "table") + define_line("E", 0, "entry")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = compile(c.source, c.args);
    EXPECT_EQ(o.run.status, c.status);
    EXPECT_EQ(o.run.out, c.out);
    EXPECT_EQ(o.run.err, c.err);
    EXPECT_EQ(o.ri, resource_file(c.tables));
    EXPECT_EQ(o.header, c.header);
  }
}

// The end of an include file is no token boundary: its last digit and the
// one after the include string make one number. A keyword error after the
// include names the including file and its own line, on standard output.
TEST(CompileInterplay, IncludeEndJoinsTokensAndLinesResume) {
  const std::string inc = "table T\nA 1";  // no line end after the 1
  Outcome joined = compile("include \"i.src\"2 B 3\n", {"-f", "a"}, {{"i.src", inc}});
  EXPECT_EQ(joined.run.status, 0);
  EXPECT_EQ(joined.run.out, "1 tables, largest has 4 entries, 4 entries, 3 labels, 144 bytes\r\n");
  EXPECT_EQ(joined.run.err, "");
  EXPECT_EQ(joined.ri, resource_file({{"\x0C", "\x03"}}));
  EXPECT_EQ(joined.header, define_line("T", 0, "table") + define_line("A", 0, "entry") + define_line("B", 1, "entry"));

  // The included file ends a glyph definition, so the statement after the
  // include must begin with a keyword.
  const std::string glyph = "glyph 1 \"\" " + GLYPH_LINES + "\n";
  Outcome resumed = compile("table U\n\ninclude \"g.src\"\nX 5\n", {"-f", "a"}, {{"g.src", glyph}});
  EXPECT_EQ(resumed.run.status, 1);
  EXPECT_EQ(resumed.run.out, "s.src line 4: got 'X' when expecting keyword.\r\n");
  EXPECT_EQ(resumed.run.err, "");
  EXPECT_EQ(resumed.ri, resource_file({{}}));
}

}  // namespace
