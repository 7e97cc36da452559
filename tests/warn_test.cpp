// The warnings of -warn, the built program run in a scratch directory: for
// each source of a table the exact warnings and their places, in the
// classic shape and as FILE:LINE:COL lines; every output byte as in a run
// without -warn; and -strict failing the compile for each of them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"
#include "expected.h"

namespace {

// One source, how to run it and what it must warn of. Both shapes describe the same warnings in
// the same order. An empty classic marks a source without warnings, and check then also expects
// -strict to succeed.
struct WarnCase {
  const char* what;
  std::string source;              // t.src
  // check puts its own options in front of these, so a row must not hold -warn, -strict or
  // -diagnostics itself.
  std::vector<std::string> args;   // the run without -warn, the source last
  std::string classic;             // the warnings in the classic shape, on standard error
  // Without line ends, since first_lines strips the newline. A warning that belongs to no place in
  // the source starts with the program's name instead of FILE:LINE:COL.
  std::vector<std::string> lines;  // their first lines in the gnu shape
  // The default lets rows that need no header leave the field out.
  std::string header = "";         // t.h before the runs, when not empty (for a run without -new)
};

// Copied into the rows of both tables while they are initialised, so it must stay above them:
// objects of one source file are initialised in the order of their definitions.
const std::vector<std::string> A = {"-f", "a", "-new", "t.src"};

// Columns count from 1 and point at the start of the item: in "table T A 70000" the number starts
// at column 11. A key code is placed at the opening quote of its string, so two codes of one
// string share column 28. Stored values are the low bits: 70000 - 65536 = 4464, -32769 + 65536 =
// 32767, 300 - 256 = 44 and -129 + 256 = 127. Rows also mix in values that just fit, such as 65535
// and -32768, which must add no warning. The warning about a configuration comes last and has no
// line.
const WarnCase CASES[] = {
    {"entry label longer than 16 characters", "table T\n  ABCDEFGHIJKLMNOPQRST 1\n", A,
     "t.src line 2: WARNING: label 'ABCDEFGHIJKLMNOPQRST' is longer than 16 characters, cut to "
     "'ABCDEFGHIJKLMNOP'.\r\n",
     {"t.src:2:3: warning: label 'ABCDEFGHIJKLMNOPQRST' is longer than 16 characters, cut to 'ABCDEFGHIJKLMNOP'."}},
    {"table label of 17 characters", "table ABCDEFGHIJKLMNOPQ X 1\n", A,
     "t.src line 1: WARNING: label 'ABCDEFGHIJKLMNOPQ' is longer than 16 characters, cut to 'ABCDEFGHIJKLMNOP'.\r\n",
     {"t.src:1:7: warning: label 'ABCDEFGHIJKLMNOPQ' is longer than 16 characters, cut to 'ABCDEFGHIJKLMNOP'."}},
    {"entry values that wrap at 16 bits", "table T A 70000 C -32769 E 64K G 65535 I -32768\n", A,
     "t.src line 1: WARNING: value '70000' does not fit in 16 bits; 4464 is stored.\r\n"
     "t.src line 1: WARNING: value '-32769' does not fit in 16 bits; 32767 is stored.\r\n"
     "t.src line 1: WARNING: value '64K' does not fit in 16 bits; 0 is stored.\r\n",
     {"t.src:1:11: warning: value '70000' does not fit in 16 bits; 4464 is stored.",
      "t.src:1:19: warning: value '-32769' does not fit in 16 bits; 32767 is stored.",
      "t.src:1:28: warning: value '64K' does not fit in 16 bits; 0 is stored."}},
    {"list8 elements cut to 8 bits, list16 elements wrapped",
     "table T A list8 300 -129 255 -128 .\n C list16 65536 0xFFFF .\n", A,
     "t.src line 1: WARNING: value '300' does not fit in 8 bits; 44 is stored.\r\n"
     "t.src line 1: WARNING: value '-129' does not fit in 8 bits; 127 is stored.\r\n"
     "t.src line 2: WARNING: value '65536' does not fit in 16 bits; 0 is stored.\r\n",
     {"t.src:1:17: warning: value '300' does not fit in 8 bits; 44 is stored.",
      "t.src:1:21: warning: value '-129' does not fit in 8 bits; 127 is stored.",
      "t.src:2:11: warning: value '65536' does not fit in 16 bits; 0 is stored."}},
    {"values without a digit read as 0", "table T A B C - E list8 H .\n", A,
     "t.src line 1: WARNING: value 'B' has no digit; it reads as the number 0.\r\n"
     "t.src line 1: WARNING: value '-' has no digit; it reads as the number 0.\r\n"
     "t.src line 1: WARNING: value 'H' has no digit; it reads as the number 0.\r\n",
     {"t.src:1:11: warning: value 'B' has no digit; it reads as the number 0.",
      "t.src:1:15: warning: value '-' has no digit; it reads as the number 0.",
      "t.src:1:25: warning: value 'H' has no digit; it reads as the number 0."}},
    {"labels that read as numbers", "table FFH\n  D 1\n  DH 2\n", A,
     "t.src line 1: WARNING: label 'FFH' reads as the number 255, so a value that names it is that number.\r\n"
     "t.src line 2: WARNING: label 'D' reads as the number 0, so a value that names it is that number.\r\n"
     "t.src line 3: WARNING: label 'DH' reads as the number 13, so a value that names it is that number.\r\n",
     {"t.src:1:7: warning: label 'FFH' reads as the number 255, so a value that names it is that number.",
      "t.src:2:3: warning: label 'D' reads as the number 0, so a value that names it is that number.",
      "t.src:3:3: warning: label 'DH' reads as the number 13, so a value that names it is that number."}},
    {"entry labels without a value before a label, a table, a glyph and the end",
     "table T\n  A _b 1\n  G list8 .\n  - _a 2\n  C _b 3\ntable U\n  F _b 4\nglyph 65 \"\" \"    \" \"    \" \"    \" \"    \" "
     "\"    \" \"    \"\ntable V E",
     A,
     "t.src line 2: WARNING: entry 'A' has no value; its label takes the number of the entry after it.\r\n"
     "t.src line 3: WARNING: entry 'G' has no value; its label takes the number of the entry after it.\r\n"
     "t.src line 5: WARNING: entry 'C' has no value; its label takes the number of the entry after it.\r\n"
     "t.src line 7: WARNING: entry 'F' has no value; its label takes the number of the entry after it.\r\n"
     "t.src line 9: WARNING: entry 'E' has no value; its label takes the number of the entry after it.\r\n",
     {"t.src:2:3: warning: entry 'A' has no value; its label takes the number of the entry after it.",
      "t.src:3:3: warning: entry 'G' has no value; its label takes the number of the entry after it.",
      "t.src:5:3: warning: entry 'C' has no value; its label takes the number of the entry after it.",
      "t.src:7:3: warning: entry 'F' has no value; its label takes the number of the entry after it.",
      "t.src:9:9: warning: entry 'E' has no value; its label takes the number of the entry after it."}},
    {"UTF-8 in strings: two and three bytes, the first sequence of each string",
     "table T A \"caf\xc3\xa9\" C key \"\xe2\x82\xac\xc3\xa9\"\n", A,
     "t.src line 1: WARNING: quoted string holds a UTF-8 sequence of 2 bytes (c3 a9); the target does not use "
     "UTF-8; -charset NAME stores it in the target's code page.\r\n"
     "t.src line 1: WARNING: quoted string holds a UTF-8 sequence of 3 bytes (e2 82 ac); the target does not use "
     "UTF-8; -charset NAME stores it in the target's code page.\r\n",
     {"t.src:1:11: warning: quoted string holds a UTF-8 sequence of 2 bytes (c3 a9); the target does not use "
      "UTF-8; -charset NAME stores it in the target's code page.",
      "t.src:1:25: warning: quoted string holds a UTF-8 sequence of 3 bytes (e2 82 ac); the target does not use "
      "UTF-8; -charset NAME stores it in the target's code page."}},
    // ^0300 counts its leading zero; ^255 fits.
    {"key codes cut to 8 bits", "table T A key \"^300\" C key \"^255^0300^99999999999\"\n", A,
     "t.src line 1: WARNING: key code '^300' does not fit in 8 bits; 44 is stored.\r\n"
     "t.src line 1: WARNING: key code '^0300' does not fit in 8 bits; 44 is stored.\r\n"
     "t.src line 1: WARNING: key code '^99999999999' does not fit in 8 bits; 255 is stored.\r\n",
     {"t.src:1:15: warning: key code '^300' does not fit in 8 bits; 44 is stored.",
      "t.src:1:28: warning: key code '^0300' does not fit in 8 bits; 44 is stored.",
      "t.src:1:28: warning: key code '^99999999999' does not fit in 8 bits; 255 is stored."}},
    // -300 is FED4 as 16 bits, glyph D4; -128 (glyph 128) and 255 fit.
    {"glyph codes cut to 8 bits", "glyph -300 \"\" \"    \" \"    \" \"    \" \"    \" \"    \" \"    \"\n"
     "glyph -128 \"\" \"    \" \"    \" \"    \" \"    \" \"    \" \"    \"\n"
     "glyph 255 \"\" \"    \" \"    \" \"    \" \"    \" \"    \" \"    \"\ntable T A 1\n",
     A, "t.src line 1: WARNING: glyph code '-300' does not fit in 8 bits; glyph 212 is defined.\r\n",
     {"t.src:1:7: warning: glyph code '-300' does not fit in 8 bits; glyph 212 is defined."}},
    // The lines of T and A are checked; a blank line is passed over, and
    // the line of B, whose label the source no longer has, is read by
    // nothing else.
    {"header lines after the last label", "table T\n  A 1\n", {"-f", "a", "t.src"},
     "t.h line 4: WARNING: '#define\tRES_B\t1\t/* entry */' follows the last label of the source; no label "
     "checks it.\r\n",
     {"t.h:4:1: warning: '#define\tRES_B\t1\t/* entry */' follows the last label of the source; no label checks it."},
     define_line("T", 0, "table") + define_line("A", 0, "entry") + "\r\n" + define_line("B", 1, "entry") + "junk\n"},
    {"a header line after the last label that is no define line", "table T\n", {"-f", "a", "t.src"},
     "t.h line 2: WARNING: 'RES_A 0' follows the last label of the source; no label checks it.\r\n",
     {"t.h:2:1: warning: 'RES_A 0' follows the last label of the source; no label checks it."},
     define_line("T", 0, "table") + "RES_A 0"},
    {"a configuration no selector names, and its entry left without a value", "table T A _a 1 _b 2\n",
     {"-f", "zeta", "-new", "t.src"},
     "t.src line 1: WARNING: entry 'A' has no value; its label takes the number of the entry after it.\r\n"
     "WARNING: configuration 'z' is named by no skip selector of the source.\r\n",
     {"t.src:1:9: warning: entry 'A' has no value; its label takes the number of the entry after it.",
      "tabforge: warning: configuration 'z' is named by no skip selector of the source."}},
    // Its one warning: -strict fails the compile for it alone.
    {"a configuration no selector names, its only warning", "table T A 1 _a 2\n", {"-f", "b", "-new", "t.src"},
     "WARNING: configuration 'b' is named by no skip selector of the source.\r\n",
     {"tabforge: warning: configuration 'b' is named by no skip selector of the source."}},
};

// Sources that warn of nothing, -warn or not.
const WarnCase CLEAN[] = {
    {"the widest values that fit", "table T A 65535 C -32768 E list8 255 -128 . G list16 0xFFFF -1 .\n", A, "", {}},
    {"an unlabelled entry without a value", "table T - _a 1 A _b 2\n", {"-f", "b", "-new", "t.src"}, "", {}},
    {"bytes from 128 up that are no UTF-8; a UTF-8 include name", "table T A \"\xe9t\xe9\x80\"\ninclude \"\xc3\xa9.inc\"\n", A,
     "", {}},
    {"a configuration that a selector names, also one dropped unexamined", "table T A 1 _bz 2\n",
     {"-f", "z", "-new", "t.src"}, "", {}},
    {"a configuration without selectors in the source", "table T A 1\n", {"-f", "z", "-new", "t.src"}, "", {}},
    {"a configuration named by a selector in a list dropped whole", "table T A _c list8 ?b 1 . _* 2\n",
     {"-f", "b", "-new", "t.src"}, "", {}},
    {"a configuration named by a list element that a selector drops", "table T A list8 ?a ?b 1 .\n",
     {"-f", "b", "-new", "t.src"}, "", {}},
    {"a configuration named by a value that a selector drops", "table T A _c ?b _* 2\n", {"-f", "b", "-new", "t.src"},
     "", {}},
    {"a configuration named by a glyph item that a selector drops",
     "glyph ?a ?b 65 \"\" \"    \" \"    \" \"    \" \"    \" \"    \" \"    \"\ntable T A 1\n",
     {"-f", "b", "-new", "t.src"}, "", {}},
    {"a header that ends with its last label, and blank lines", "table T\n  A 1\n", {"-f", "a", "t.src"}, "", {},
     define_line("T", 0, "table") + "\r\n" + define_line("A", 0, "entry") + "\r\n \t\r\n"},
};

// The lines that hold ": warning: " or ": error: ": the first line of each
// gnu diagnostic.
std::vector<std::string> first_lines(const std::string& err) {
  // Errors are collected along with warnings, so an unexpected error makes the list differ from
  // the row instead of passing unnoticed. Other lines of a diagnostic are dropped and stay
  // untested here.
  std::vector<std::string> lines;
  std::istringstream in(err);
  // getline removes only '\n'. A '\r' before it would stay in the line and make it unequal to the
  // row, so this shape must end its lines with a bare newline, unlike the classic one.
  for (std::string l; std::getline(in, l);) {
    if (l.find(": warning: ") != std::string::npos || l.find(": error: ") != std::string::npos) lines.push_back(l);
  }
  return lines;
}

// front is taken by value, so it can be extended and returned without touching the caller's list.
// Options go before args, which keeps the source last.
std::vector<std::string> with(std::vector<std::string> front, const std::vector<std::string>& args) {
  front.insert(front.end(), args.begin(), args.end());
  return front;
}

// Runs one row four times in the same directory: plain as the reference, then with -warn, with
// -warn in the gnu shape, and with -warn -strict. The order matters, as each later run is compared
// with what the plain run printed and wrote.
void check(const WarnCase& c) {
  // Adds the row's description to each failure reported below, which otherwise would show only a
  // line of this shared function.
  SCOPED_TRACE(c.what);
  const std::string dir = make_scratch_dir();
  write_file(dir + "/t.src", c.source);
  // Written once, before the first run. The later runs find t.h as the run before them left it,
  // and the rows with a header expect the same warnings from it again.
  if (!c.header.empty()) write_file(dir + "/t.h", c.header);
  // An empty file under a UTF-8 name, for the row that includes it. It is made for each row, and
  // the others do not refer to it.
  write_file(dir + "/\xc3\xa9.inc", "");
  RunResult plain = run_tabforge(c.args, dir);
  // Read now because the next runs write the same files. h is the header after the plain run, not
  // the one given by the row.
  const std::string ri = read_file(dir + "/t.ri"), h = read_file(dir + "/t.h");
  EXPECT_EQ(plain.status, 0);
  // Without -warn a source that has something to warn of must still compile with nothing on
  // standard error.
  EXPECT_EQ(plain.err, "");

  // -warn may add text to standard error and change nothing else: status, standard output and both
  // written files are compared with the plain run.
  RunResult warned = run_tabforge(with({"-warn"}, c.args), dir);
  EXPECT_EQ(warned.status, plain.status);
  EXPECT_EQ(warned.out, plain.out);
  // The whole of standard error is compared, with the "\r\n" line ends, so an extra, repeated or
  // reordered warning fails as well as one left out.
  EXPECT_EQ(warned.err, c.classic);
  EXPECT_EQ(read_file(dir + "/t.ri"), ri);
  EXPECT_EQ(read_file(dir + "/t.h"), h);

  RunResult g = run_tabforge(with({"-warn", "-diagnostics", "gnu"}, c.args), dir);
  EXPECT_EQ(g.status, plain.status);
  EXPECT_EQ(g.out, plain.out);
  // Only the first lines are compared, because a diagnostic in this shape may run over several
  // lines.
  EXPECT_EQ(first_lines(g.err), c.lines);
  EXPECT_EQ(read_file(dir + "/t.ri"), ri);

  // -strict must not alter the warnings themselves, so the text is again the classic one; only the
  // outcome differs. What it leaves in the files is not checked.
  RunResult strict = run_tabforge(with({"-warn", "-strict"}, c.args), dir);
  EXPECT_EQ(strict.err, c.classic);
  // With nothing to warn of, -strict must be no different from the plain run. With one warning or
  // more, even one without a place in the source, the status is 1 and the summary is not printed.
  if (c.classic.empty()) {
    EXPECT_EQ(strict.status, plain.status);
    EXPECT_EQ(strict.out, plain.out);
  } else {
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.out, "");
  }
}

// The checks are EXPECT ones, which do not stop the function, so one failing row does not keep the
// rest from running.
TEST(Warn, EachMistakeAtItsItem) {
  for (const WarnCase& c : CASES) check(c);
}

// These rows sit just inside the limits of the warnings. In 8 bits, 255 and -128 both fit, one
// read as unsigned and the other as signed. A configuration counts as named even if its selector
// stands in a part that another selector drops, and a source without selectors gives no such
// warning. Since classic and lines are empty, check demands silence in both shapes and success
// with -strict.
TEST(Warn, CleanSourcesWarnOfNothing) {
  for (const WarnCase& c : CLEAN) check(c);
}

// -q leaves out the summary line and nothing else; a failed compile is as
// without it.
TEST(Quiet, NoSummaryLine) {
  const std::string dir = make_scratch_dir();
  write_file(dir + "/t.src", "table T A 1\n");
  // Both spellings must act alike. They share the directory, so the second run finds the files of
  // the first; -new is given each time.
  for (const char* q : {"-q", "-quiet"}) {
    RunResult r = run_tabforge({q, "-f", "a", "-new", "t.src"}, dir);
    EXPECT_EQ(r.status, 0) << q;
    // The summary is the only text on standard output for a good compile, so leaving it out must
    // leave the stream empty.
    EXPECT_EQ(r.out, "") << q;
    EXPECT_EQ(r.err, "") << q;
  }
  // zork is neither a number nor a label of the source, so this compile must fail.
  write_file(dir + "/t.src", "table T A zork\n");
  RunResult r = run_tabforge({"-q", "-f", "a", "-new", "t.src"}, dir);
  EXPECT_EQ(r.status, 1);
  // -q must not hold back errors: both messages for the one bad value appear in full, first the
  // label that was not found, then the value that is not valid, the second running over two lines.
  EXPECT_EQ(r.err, "t.src line 1: label 'zork' not found.\r\nt.src line 1: invalid value 'zork':\r\n"
                   "must be number, symbol, or 'key' or string.\r\n");
}

}  // namespace
