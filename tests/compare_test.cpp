// tabforge -compare: the alignment of two sequences in process; the lines
// printed for small pairs of sources, worked out by hand; generated sources
// with one random edit, where the one line printed must describe the edit;
// damaged and truncated files, which get the messages of -dump; the header
// and the command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "capture.h"
#include "compare_align.h"
#include "e2e.h"
#include "expected.h"
#include "source_gen.h"

namespace {

using Tables = std::vector<std::vector<std::string>>;

// ---- The alignment ----

// Aligns the words of old_text with those of new_text (blank-separated):
// equal words are equal items, and words of a gap are as alike as the
// letters they begin with alike. The steps as "=A" (same), "-A" (removed),
// "+A" (added) and "~A:B" (changed), blank-separated.
std::string aligned(const std::string& old_text, const std::string& new_text) {
  auto words = [](const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
  };
  const std::vector<std::string> a = words(old_text);
  const std::vector<std::string> b = words(new_text);
  align_reset(static_cast<int>(a.size()), static_cast<int>(b.size()));
  for (size_t i = 0; i < a.size(); i++)
    for (size_t j = 0; j < b.size(); j++)
      if (a[i] == b[j]) align_equal(static_cast<int>(i), static_cast<int>(j));
  align_keep();
  for (size_t i = 0; i < a.size(); i++) {
    for (size_t j = 0; j < b.size(); j++) {
      size_t k = 0;
      while (k < a[i].size() && k < b[j].size() && a[i][k] == b[j][k]) k++;
      if (align_in_gap(static_cast<int>(i), static_cast<int>(j)))
        align_alike(static_cast<int>(i), static_cast<int>(j), static_cast<int>(k));
    }
  }
  std::vector<AlignStep> steps(a.size() + b.size() + 1);
  const int n = align_steps(steps.data());
  std::string out;
  for (int s = 0; s < n; s++) {
    const AlignStep& st = steps[static_cast<size_t>(s)];
    if (!out.empty()) out += ' ';
    switch (st.kind) {
      case ALIGN_SAME: out += "=" + a[static_cast<size_t>(st.old_item)]; break;
      case ALIGN_REMOVED: out += "-" + a[static_cast<size_t>(st.old_item)]; break;
      case ALIGN_ADDED: out += "+" + b[static_cast<size_t>(st.new_item)]; break;
      case ALIGN_CHANGED:
        out += "~" + a[static_cast<size_t>(st.old_item)] + ":" + b[static_cast<size_t>(st.new_item)];
        break;
    }
  }
  return out;
}

TEST(CompareAlign, Steps) {
  struct Case {
    const char* old_text;
    const char* new_text;
    const char* steps;
  };
  const Case cases[] = {
      {"a b c", "a b c", "=a =b =c"},
      {"a b c d", "a c d", "=a -b =c =d"},               // removed from the middle, the rest kept
      {"a b c", "a b x c", "=a =b +x =c"},
      {"a b c", "a x c", "=a ~b:x =c"},
      {"a b c d", "a c e", "=a -b =c ~d:e"},
      {"", "a b", "+a +b"},
      {"a b", "", "-a -b"},
      {"", "", ""},
      {"x y", "p q r", "~x:p ~y:q +r"},                  // nothing alike: paired from the front
      {"red green", "greener", "-red ~green:greener"},   // the pair most alike
      {"red green blue", "reddish blue", "~red:reddish -green =blue"},
      {"a b a b", "b a b a", "-a =b =a =b +a"},          // two runs as long: the old item goes first
      {"x e e", "e e e", "~x:e =e =e"},                  // of the runs as long, the one of fewest lines
      {"e e x", "e e e e", "=e =e ~x:e +e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.old_text) + " / " + c.new_text);
    EXPECT_EQ(aligned(c.old_text, c.new_text), c.steps);
  }
}

// 256 items a side, the most a table has, and counts past it cut to it.
TEST(CompareAlign, LargestSequences) {
  std::string all_old, all_new, expected;
  for (int i = 0; i < 256; i++) {
    all_old += " o" + std::to_string(i);
    all_new += " n" + std::to_string(i);
    expected += std::string(i > 0 ? " " : "") + "~o" + std::to_string(i) + ":n" + std::to_string(i);
  }
  EXPECT_EQ(aligned(all_old, all_new), expected);
  EXPECT_EQ(aligned(all_old, all_old).size(), all_old.size() + 256 - 1);  // "=" for each blank
  align_reset(300, 1000);
  align_keep();
  std::vector<AlignStep> steps(600);
  ASSERT_EQ(align_steps(steps.data()), 256);  // nothing equal, all paired
  for (int i = 0; i < 256; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(steps[i].kind, ALIGN_CHANGED);
    EXPECT_EQ(steps[i].old_item, i);
    EXPECT_EQ(steps[i].new_item, i);
  }
}

// ---- Whole runs on compiled sources ----

// Compiles source as <dir>/<stem>.src with -f a -new.
void compile(const std::string& dir, const std::string& stem, const std::string& source) {
  write_file(dir + "/" + stem + ".src", source);
  RunResult r = run_program(TABFORGE_EXE, {"-f", "a", "-new", stem + ".src"}, dir);
  ASSERT_EQ(r.status, 0) << source << r.out << r.err;
}

// A fresh scratch directory with a.ri and b.ri, one table of one entry each:
// 5 in a.ri, 6 in b.ri, so that table 0 entry 0 is their one change.
std::string five_and_six() {
  const std::string dir = make_scratch_dir();
  write_file(dir + "/a.ri", resource_file({{"\x05"}}));
  write_file(dir + "/b.ri", resource_file({{"\x06"}}));
  return dir;
}

// A command line of tabforge and what it must give.
struct CommandCase {
  std::vector<std::string> args;  // the arguments
  int status;                     // the exit status
  std::string out;                // standard output
  std::string err;                // standard error
};

// Runs every case's command line in dir and checks its status and outputs.
void check_commands(const std::string& dir, const std::vector<CommandCase>& cases) {
  for (const CommandCase& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += (line.empty() ? "" : " ") + a;
    SCOPED_TRACE(line);
    RunResult r = run_program(TABFORGE_EXE, c.args, dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// The compile of a pair of sources, old.src and new.src, each with its
// header, in a fresh scratch directory; the directory.
std::string compiled_pair(const std::string& old_source, const std::string& new_source) {
  const std::string dir = make_scratch_dir();
  compile(dir, "old", old_source);
  compile(dir, "new", new_source);
  return dir;
}

// A pair of sources and the lines that one block of -compare prints for
// them.
struct PairCase {
  const char* what;
  std::string old_source;
  std::string new_source;
  std::string lines;  // standard output, line ends as line feeds
};

// Compiles each pair with its headers and checks what the option
// (-compare-values or -compare-labels) prints, without the summary, and
// its status.
void check_pairs(const char* option, const std::vector<PairCase>& cases) {
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = compiled_pair(c.old_source, c.new_source);
    RunResult r = run_program(TABFORGE_EXE, {option, "old.ri", "new.ri", "-q"}, dir);
    EXPECT_EQ(r.status, c.lines.empty() ? 0 : 1);
    EXPECT_EQ(r.out, crlf(c.lines));
    EXPECT_EQ(r.err, "");
  }
}

// The value lines for pairs of sources, each compiled with its header
// (-compare-values: the labels have a test of their own): what was kept or
// added is named by the new header, what was removed by the old one.
TEST(Compare, LinesForSmallEdits) {
  const std::string glyph_a = "glyph 65 \"Aa\"\n  \" XX \"\n  \"X  X\"\n  \"XXXX\"\n  \"X  X\"\n  \"X  X\"\n";
  const std::string one_to_17 = "list8 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17";
  const std::vector<PairCase> cases = {
      {"one string changed", "table MAIN\n  GREETING \"Hello\"\n  BYE \"Bye\"\n",
       "table MAIN\n  GREETING \"Hello!\"\n  BYE \"Bye\"\n",
       "changed MAIN.GREETING (table 0 entry 0): \"Hello\" -> \"Hello!\"\n"},
      {"a string with a tab", "table T\n  S \"a\\tb\"\n", "table T\n  S \"a\\tc\"\n",
       "changed T.S (table 0 entry 0): \"a\\tb\" -> \"a\\tc\"\n"},
      {"an entry added at the end", "table T\n  A 1\n", "table T\n  A 1\n  B \"b\"\n",
       "added T.B (table 0 entry 1): \"b\"\n"},
      {"an entry removed from the middle, named by the old header", "table T\n  A 1\n  B 2\n  C 3\n  D 4\n",
       "table T\n  A 1\n  C 3\n  D 4\n", "removed T.B (was table 0 entry 1): 2\n"},
      {"a removal, then a change further on", "table T\n  A 1\n  B 2\n  C 3\n  D 4\n",
       "table T\n  A 1\n  C 3\n  D 5\n",
       "removed T.B (was table 0 entry 1): 2\n"
       "changed T.D (table 0 entry 2, was entry 3): 4 -> 5\n"},
      {"a removal next to a change: the entries most alike pair", "table C\n  R \"Red\"\n  G \"Green\"\n  B \"Blue\"\n",
       "table C\n  G \"Green!\"\n  B \"Blue\"\n",
       "removed C.R (was table 0 entry 0): \"Red\"\n"
       "changed C.G (table 0 entry 0, was entry 1): \"Green\" -> \"Green!\"\n"},
      // Each string ends with its 0: "abc" and "abd" have three bytes alike
      // (two at the front, the 0 at the back), "abc" and "xyz" one.
      {"an entry added before a changed one: the change paired with the entry alike at the front",
       "table T\n  X \"abc\"\n", "table T\n  Y \"xyz\"\n  Z \"abd\"\n",
       "added T.Y (table 0 entry 0): \"xyz\"\n"
       "changed T.Z (table 0 entry 1, was entry 0): \"abc\" -> \"abd\"\n"},
      {"an entry added before a changed one: the change paired with the entry alike at the back",
       "table T\n  X \"abc\"\n", "table T\n  Y \"xyz\"\n  Z \"zbc\"\n",
       "added T.Y (table 0 entry 0): \"xyz\"\n"
       "changed T.Z (table 0 entry 1, was entry 0): \"abc\" -> \"zbc\"\n"},
      {"a removed entry whose table has another label now", "table OLD\n  A 1\n  B 2\n", "table NEW\n  A 1\n",
       "removed OLD.B (was table 0 entry 1): 2\n"},
      {"a table added, each entry on its line", "table T\n  A 1\n", "table T\n  A 1\ntable U\n  B 2\n  C 3\n",
       "added U (table 1): 2 entries\n"
       "added U.B (table 1 entry 0): 2\n"
       "added U.C (table 1 entry 1): 3\n"},
      {"a table added before one that changed", "table T\n  A 1\n  B 2\n", "table U\n  - 9\ntable T\n  A 1\n  B 3\n",
       "added U (table 0): 1 entry\n"
       "added U.- (table 0 entry 0): 9\n"
       "changed T.B (table 1 entry 1, was table 0 entry 1): 2 -> 3\n"},
      {"a table removed, named by the old header", "table T\n  A 1\ntable U\n  B 2\n", "table T\n  A 1\n",
       "removed U (was table 1): 1 entry\n"
       "removed U.B (was table 1 entry 0): 2\n"},
      {"an empty table added", "table T\n  A 1\n", "table T\n  A 1\ntable -\n", "added (table 1): 0 entries\n"},
      {"numbers changed in width", "table T\n  N 127\n  M -1\n", "table T\n  N 128\n  M 1\n",
       "changed T.N (table 0 entry 0): 127 -> 128\n"
       "changed T.M (table 0 entry 1): -1 -> 1\n"},
      {"list16 words, signed", "table T\n  W list16 1000 2000 -1 .\n", "table T\n  W list16 1000 2500 -1 .\n",
       "changed T.W (table 0 entry 0): list16 1000 2000 -1 . -> list16 1000 2500 -1 .\n"},
      {"list8 bytes", "table T\n  B list8 1 2 3 .\n", "table T\n  B list8 1 2 4 .\n",
       "changed T.B (table 0 entry 0): list8 1 2 3 . -> list8 1 2 4 .\n"},
      {"a key sequence changed", "table KEYS\n  SAVE key \"^S\"\n  GO key \"go^M\"\n",
       "table KEYS\n  SAVE key \"^S\"\n  GO key \"go^59\"\n",
       "changed KEYS.GO (table 0 entry 1): key \"go^M\" -> key \"go^59\"\n"},
      {"one glyph of a font map changed", glyph_a + "  \"    \"\ntable FONT\n  MAP list8 fontmap .\n",
       glyph_a + "  \"XXXX\"\ntable FONT\n  MAP list8 fontmap .\n",
       "changed FONT.MAP (table 0 entry 0): font map glyph 65 \" XX \" \"X  X\" \"XXXX\" \"X  X\" \"X  X\" \"    \" -> "
       "\" XX \" \"X  X\" \"XXXX\" \"X  X\" \"X  X\" \"XXXX\"\n"},
      {"a font map added", "table FONT\n  - 1\n",
       "glyph 2 \"\" \"X   \" \"    \" \"    \" \"    \" \"    \" \"   X\"\ntable FONT\n  - 1\n  MAP list8 fontmap .\n",
       "added FONT.MAP (table 0 entry 1): font map with glyph 2 \"X   \" \"    \" \"    \" \"    \" \"    \" \"   X\"\n"},
      {"no labels", "table -\n  - 1\n", "table -\n  - 2\n", "changed (table 0 entry 0): 1 -> 2\n"},
      {"an entry label in a table without one", "table -\n  E \"x\"\n", "table -\n  E \"y\"\n",
       "changed -.E (table 0 entry 0): \"x\" -> \"y\"\n"},
      // The header's one line, C as entry 1, fits entry 1 of either table:
      // it names neither.
      {"an entry label that either of two unlabelled tables could hold", "table -\n  - 1\n  - 2\ntable -\n  - 3\n  C 4\n",
       "table -\n  - 1\n  - 20\ntable -\n  - 3\n  C 40\n",
       "changed (table 0 entry 1): 2 -> 20\n"
       "changed (table 1 entry 1): 4 -> 40\n"},
      // C as entry 2 fits only the second table, of three entries.
      {"an entry label that one unlabelled table only can hold", "table -\n  - 1\ntable -\n  - 2\n  - 3\n  C 4\n",
       "table -\n  - 1\ntable -\n  - 2\n  - 3\n  C 40\n", "changed -.C (table 1 entry 2): 4 -> 40\n"},
      // A and B as entries 0 and 1 fit table T or the unlabelled table
      // after it, which has two entries too.
      {"entry labels that the unlabelled table after theirs could hold", "table T\n  A 1\n  B 2\ntable -\n  - 3\n  - 4\n",
       "table T\n  A 10\n  B 2\ntable -\n  - 3\n  - 4\n", "changed T.- (table 0 entry 0): 1 -> 10\n"},
      {"a long list on one line", "table T\n  L " + one_to_17 + " .\n", "table T\n  L " + one_to_17 + " 18 .\n",
       "changed T.L (table 0 entry 0): " + one_to_17 + " . -> " + one_to_17 + " 18 .\n"},
      {"identical files", "table T\n  A \"a\"\n", "table T\n  A \"a\"\n", ""},
      {"identical files, labels renamed: no value differs", "table T\n  A \"a\"\n", "table U\n  B \"a\"\n", ""},
  };
  check_pairs("-compare-values", cases);
}

// The lines of the labels (-compare-labels), each source compiled with its
// header: every label whose number or kind changed, in the new header's
// order; the labels only the new header has, then those only the old one
// has; every table or entry kept under another label, in table and entry
// order. Values that changed are not this block's.
TEST(Compare, LabelLines) {
  const std::vector<PairCase> cases = {
      {"entries after an inserted one renumbered", "table T\n  A 1\n  B 2\n", "table T\n  Z 0\n  A 1\n  B 2\n",
       "renumbered A: RES_A 0 -> 1\n"
       "renumbered B: RES_B 1 -> 2\n"
       "header: RES_Z added\n"},
      {"a table after an inserted one renumbered, its entries not", "table T\n  A 1\n",
       "table U\n  - 0\ntable T\n  A 1\n",
       "renumbered T: RES_T 0 -> 1\n"
       "header: RES_U added\n"},
      {"a removed entry's label, and the one after it", "table T\n  A 1\n  B 2\n  C 3\n", "table T\n  A 1\n  C 3\n",
       "renumbered C: RES_C 2 -> 1\n"
       "header: RES_B removed\n"},
      {"an entry kept under another label", "table T\n  A 1\n  B 2\n", "table T\n  A 1\n  C 2\n",
       "header: RES_C added\n"
       "header: RES_B removed\n"
       "relabelled T.B -> T.C (table 0 entry 1)\n"},
      {"an entry kept under another label that moved", "table T\n  A 1\n  B 2\n", "table T\n  - 0\n  A 1\n  C 2\n",
       "renumbered A: RES_A 0 -> 1\n"
       "header: RES_C added\n"
       "header: RES_B removed\n"
       "relabelled T.B -> T.C (table 0 entry 2, was entry 1)\n"},
      {"an entry's label gone", "table T\n  A 1\n", "table T\n  - 1\n",
       "header: RES_A removed\n"
       "relabelled T.A -> T.- (table 0 entry 0)\n"},
      {"a table's label gone", "table T\n  - 1\n", "table -\n  - 1\n",
       "header: RES_T removed\n"
       "relabelled T -> - (table 0)\n"},
      {"a table label that names an entry now", "table A\n  B 1\n", "table C\n  A 1\n",
       "renumbered A: RES_A table 0 -> entry 0\n"
       "header: RES_C added\n"
       "header: RES_B removed\n"
       "relabelled A -> C (table 0)\n"
       "relabelled A.B -> C.A (table 0 entry 0)\n"},
      {"a changed entry under another label: the header lines only", "table T\n  A 1\n", "table T\n  B 2\n",
       "header: RES_B added\n"
       "header: RES_A removed\n"},
      {"a changed value under the same labels", "table T\n  A 1\n", "table T\n  A 2\n", ""},
      // In the new header A and B may be the entries of the unlabelled
      // table as well: it cannot tell that they are kept under them.
      {"entry labels that an unlabelled table after theirs leaves open", "table T\n  A 1\n  B 2\n",
       "table T\n  A 1\n  B 2\ntable -\n  - 3\n  - 4\n", ""},
  };
  check_pairs("-compare-labels", cases);
}

// The thermostat of the review that asked for both headers: two releases of
// a source of two configurations, each compiled with its header, compared
// for each configuration: the value lines, then the labels, the summary on
// standard error.
TEST(Compare, ReviewOfTwoReleases) {
  const std::string values_a =
      "added MESSAGES.MSG_ES_HELLO (table 0 entry 2): \"Hola\"\n"
      "removed MESSAGES.MSG_FR_TEMP (was table 0 entry 3): \"Temp\\x82rature\"\n";
  const std::string values_b = values_a + "changed MESSAGES.MSG_TITLE (table 0 entry 4): \"Remote\" -> \"Remote unit\"\n";
  const std::string values_rest =
      "added UNITS (table 1): 2 entries\n"
      "added UNITS.UNIT_C (table 1 entry 0): \"\\xf8C\"\n"
      "added UNITS.UNIT_F (table 1 entry 1): \"\\xf8F\"\n"
      "changed LIMITS.LIMIT_STEPS (table 2 entry 0, was table 1 entry 0): list16 1000 2000 -1 . -> "
      "list16 1000 2500 -1 .\n";
  const std::string labels =
      "renumbered MSG_DE_HELLO: RES_MSG_DE_HELLO 2 -> 3\n"
      "renumbered LIMITS: RES_LIMITS 1 -> 2\n"
      "header: RES_MSG_ES_HELLO added\n"
      "header: RES_UNITS added\n"
      "header: RES_UNIT_C added\n"
      "header: RES_UNIT_F added\n"
      "header: RES_LIMIT_HOTKEYS added\n"
      "header: RES_MSG_FR_TEMP removed\n"
      "header: RES_LIMIT_KEYS removed\n"
      "relabelled LIMITS.LIMIT_KEYS -> LIMITS.LIMIT_HOTKEYS (table 2 entry 1, was table 1 entry 1)\n";
  const std::string label_counts = "2 renumbered, 5 labels added, 2 labels removed, 1 relabelled\n";
  struct Case {
    const char* config;
    std::string values;        // the value lines
    std::string value_counts;  // their part of the summary
  };
  const Case cases[] = {
      {"a", values_a + values_rest, "1 changed, 4 added, 1 removed"},
      {"b", values_b + values_rest, "2 changed, 4 added, 1 removed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    const std::string dir = make_scratch_dir();
    for (const char* release : {"thermo-v1", "thermo-v2"}) {
      write_file(dir + "/" + release + ".src", read_file(std::string(TESTS_DIR) + "/compare/" + release + ".src"));
      ASSERT_EQ(run_program(TABFORGE_EXE, {"-f", c.config, "-new", "-q", std::string(release) + ".src"}, dir).status,
                0);
    }
    RunResult r = run_program(TABFORGE_EXE, {"-compare", "thermo-v1.ri", "thermo-v2.ri"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf(c.values + labels));
    EXPECT_EQ(r.err, crlf(c.value_counts + ", " + label_counts));
    // Each block alone, and the status and summary of what it shows.
    RunResult values = run_program(TABFORGE_EXE, {"-compare-values", "thermo-v1.ri", "thermo-v2.ri"}, dir);
    EXPECT_EQ(values.status, 1);
    EXPECT_EQ(values.out, crlf(c.values));
    EXPECT_EQ(values.err, crlf(c.value_counts + "\n"));
    RunResult named = run_program(TABFORGE_EXE, {"-compare-labels", "thermo-v1.ri", "thermo-v2.ri"}, dir);
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.out, crlf(labels));
    EXPECT_EQ(named.err, crlf(label_counts));
  }
}

// The example of the language guide: its two sources compiled, the lines
// it shows are what -compare prints, and the summary after them what it
// prints on standard error.
TEST(Compare, LanguageGuideExample) {
  std::ifstream guide(std::string(TESTS_DIR) + "/../docs/language.md");
  std::vector<std::string> blocks;
  bool section = false;
  bool inside = false;
  for (std::string line; std::getline(guide, line);) {
    if (line.rfind("## ", 0) == 0) section = line.find("-compare") != std::string::npos;
    if (!section) continue;
    if (line.rfind("```", 0) == 0) {
      if (!inside) blocks.emplace_back();
      inside = !inside;
    } else if (inside) {
      blocks.back() += line + "\n";
    }
  }
  ASSERT_EQ(blocks.size(), 4u);
  const std::string dir = compiled_pair(blocks[0], blocks[1]);
  RunResult r = run_program(TABFORGE_EXE, {"-compare", "old.ri", "new.ri"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, crlf(blocks[2]));
  EXPECT_EQ(r.err, crlf(blocks[3]));
}

// The summary line: each kind of line counted, in a fixed order, only the
// kinds that were printed; "no differences" when none was; nothing with -q.
TEST(Compare, SummaryLine) {
  struct Case {
    const char* what;
    std::string old_source;
    std::string new_source;
    std::vector<std::string> options;  // after -compare old.ri new.ri
    std::string err;                   // standard error, line end as a line feed
  };
  const std::vector<Case> cases = {
      {"the same files", "table T\n  A 1\n", "table T\n  A 1\n", {}, "no differences\n"},
      {"one of each kind of the values", "table T\n  A 1\n  B 2\n  C 3\n", "table T\n  A 9\n  C 3\n  D 4\n", {},
       "1 changed, 1 added, 1 removed, 1 renumbered, 1 label added, 1 label removed\n"},
      {"plural", "table T\n  A 1\n", "table T\n  A 2\n  B 3\n  C 4\n", {},
       "1 changed, 2 added, 2 labels added\n"},
      {"the values alone", "table T\n  A 1\n", "table T\n  B 1\n", {"-compare-values"}, "no differences\n"},
      {"the labels alone", "table T\n  A 1\n", "table T\n  A 2\n", {"-compare-labels"}, "no differences\n"},
      {"-q", "table T\n  A 1\n", "table T\n  A 2\n", {"-q"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = compiled_pair(c.old_source, c.new_source);
    std::vector<std::string> args = {"-compare", "old.ri", "new.ri"};
    // -compare-values and -compare-labels stand in the place of -compare.
    if (!c.options.empty() && c.options[0].rfind("-compare", 0) == 0)
      args[0] = c.options[0];
    else
      args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult r = run_program(TABFORGE_EXE, args, dir);
    EXPECT_EQ(r.err, crlf(c.err));
    EXPECT_EQ(r.status, c.err == "no differences\n" ? 0 : 1);
  }
}

// Files with the same tables and entries whose other bytes differ (a file
// that a compile did not lay out) are not the same files: one line says so,
// and it counts as a change. Bytes past the 16384 that the loader reads are compared too, and where
// the files differ there (a byte, or one file going on where the other
// ends) a line gives the offset, also after the lines of other changes.
TEST(Compare, LayoutLines) {
  const std::string ri = resource_file({{"\x05"}});
  // The file padded to the 16384 bytes the loader reads, and so with 6.
  const std::string full = ri + std::string(16384 - ri.size(), '\0');
  const std::string full6 = resource_file({{"\x06"}}) + std::string(16384 - ri.size(), '\0');
  const std::string padding_changed = patched(full, 200, {1});
  const std::string same = "changed (layout): the tables and entries are the same, other bytes differ\n";
  auto past = [](int offset) {
    return "changed (layout): the files differ at offset " + std::to_string(offset) +
           ", past the 16384 bytes a resource file holds\n";
  };
  const std::string long_rest(5000, 'r');
  struct Case {
    const char* what;
    std::string old_file, new_file;
    std::string lines;  // standard output, line ends as line feeds
    const char* counts;  // the summary
  };
  const Case cases[] = {
      {"bytes after the tables", ri, ri + "xyz", same, "1 changed\n"},
      {"bytes after the tables, files of one size", ri + "xyz", ri + "xyw", same, "1 changed\n"},
      {"bytes after the tables, the new file a part of the old", ri + "xyz", ri, same, "1 changed\n"},
      {"a byte past 16384", full + "abc", full + "abd", past(16386), "1 changed\n"},
      {"the old file ends past 16384", full + "ab", full + "abc", past(16386), "1 changed\n"},
      {"the new file ends at 16384", full + "x", full, past(16384), "1 changed\n"},
      {"past the first piece read", full + long_rest + "a", full + long_rest + "b", past(16384 + 5000),
       "1 changed\n"},
      {"an entry changed too", full + "a", full6 + "b", "changed (table 0 entry 0): 5 -> 6\n" + past(16384),
       "2 changed\n"},
      {"other bytes before 16384 too", full + "a", padding_changed + "b", same + past(16384), "2 changed\n"},
      {"the same past 16384", full + long_rest, full + long_rest, "", "no differences\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = make_scratch_dir();
    write_file(dir + "/a.ri", c.old_file);
    write_file(dir + "/b.ri", c.new_file);
    RunResult r = run_program(TABFORGE_EXE, {"-compare", "a.ri", "b.ri"}, dir);
    EXPECT_EQ(r.status, c.lines.empty() ? 0 : 1);
    EXPECT_EQ(r.out, crlf(c.lines));
    EXPECT_EQ(r.err, crlf(c.counts));
  }
}

// The headers: each file's name with .h by default, a missing one meaning
// no labels for that file; -h names the new file's, -oldh (-oldheader) the
// old file's, and one named that cannot be read is trouble; -compare-labels
// needs both. What was removed is named by the old header, what was kept
// by the new one, and the labels are compared only when both were read.
TEST(Compare, HeadersOfBothFiles) {
  const std::string dir = make_scratch_dir();
  write_file(dir + "/a.ri", resource_file({{"\x05", "\x07"}}));
  write_file(dir + "/b.ri", resource_file({{"\x06"}}));
  write_file(dir + "/seven.h", define_line("T", 0, "table") + define_line("FIVE", 0, "entry") +
                                   define_line("SEVEN", 1, "entry"));
  write_file(dir + "/six.h", define_line("T", 0, "table") + define_line("SIX", 0, "entry"));
  const std::string unnamed = "changed (table 0 entry 0): 5 -> 6\r\nremoved (was table 0 entry 1): 7\r\n";
  const std::string old_named = "changed (table 0 entry 0): 5 -> 6\r\nremoved T.SEVEN (was table 0 entry 1): 7\r\n";
  const std::string new_named = "changed T.SIX (table 0 entry 0): 5 -> 6\r\nremoved (was table 0 entry 1): 7\r\n";
  const std::string both_named = "changed T.SIX (table 0 entry 0): 5 -> 6\r\nremoved T.SEVEN (was table 0 entry 1): 7\r\n"
                                 "header: RES_SIX added\r\nheader: RES_FIVE removed\r\nheader: RES_SEVEN removed\r\n";
  const std::string counts = "1 changed, 1 removed\r\n";
  const std::string all_counts = "1 changed, 1 removed, 1 label added, 2 labels removed\r\n";
  check_commands(dir, {
      {{"-compare", "a.ri", "b.ri"}, 1, unnamed, counts},
      {{"-compare", "a.ri", "b.ri", "-oldh", "seven.h"}, 1, old_named, counts},
      {{"-compare", "a.ri", "b.ri", "-OLDHEADER", "seven.h"}, 1, old_named, counts},
      {{"-compare", "a.ri", "b.ri", "-h", "six.h"}, 1, new_named, counts},
      {{"-compare", "a.ri", "b.ri", "-h", "six.h", "-oldh", "seven.h"}, 1, both_named, all_counts},
      {{"-compare", "a.ri", "b.ri", "-oldh", "a.h"}, 2, "", "Cannot open header file 'a.h'.\r\n"},
      {{"-compare", "a.ri", "b.ri", "-h", "."}, 2, "", "Cannot open header file '.'.\r\n"},
      {{"-compare-labels", "a.ri", "b.ri"}, 2, "",
       "Cannot open header file 'a.h'.\r\nCannot open header file 'b.h'.\r\n"},
      {{"-compare-labels", "a.ri", "b.ri", "-h", "six.h", "-oldh", "seven.h"}, 1,
       "header: RES_SIX added\r\nheader: RES_FIVE removed\r\nheader: RES_SEVEN removed\r\n",
       "1 label added, 2 labels removed\r\n"},
      {{"-compare", "a.ri", "b.ri", "-oldh"}, 2, "", "Missing value for -oldh option.\r\n"},
      {{"-f", "a", "x.src", "-oldh", "seven.h"}, 1, "", "You may not supply -oldh without -compare.\r\n"},
  });
  // Beside the files, each header is read by default.
  write_file(dir + "/a.h", read_file(dir + "/seven.h"));
  write_file(dir + "/b.h", read_file(dir + "/six.h"));
  check_commands(dir, {
      {{"-compare", "a.ri", "b.ri"}, 1, both_named, all_counts},
      {{"-compare", "b.ri", "a.ri"}, 1,
       "changed T.FIVE (table 0 entry 0): 6 -> 5\r\nadded T.SEVEN (table 0 entry 1): 7\r\n"
       "header: RES_FIVE added\r\nheader: RES_SEVEN added\r\nheader: RES_SIX removed\r\n",
       "1 changed, 1 added, 2 labels added, 1 label removed\r\n"},
  });
}

// A header that does not describe its file is trouble, as the old file's
// header and as the new one's: the message says which label or line does
// not fit, and nothing is printed on standard output. The file has two
// tables, of 4 entries and of 1.
TEST(Compare, HeaderThatDoesNotDescribeItsFile) {
  const std::string dir = make_scratch_dir();
  const std::string ri = resource_file({{"\x01", "\x02", "\x03", "\x04"}, {"\x09"}});
  write_file(dir + "/a.ri", ri);
  write_file(dir + "/b.ri", ri);
  std::string too_many;
  for (int i = 0; i < 513; i++) too_many += define_line("L" + std::to_string(i), 0, "entry");
  struct Case {
    const char* what;
    std::string header;
    std::string says;  // what the message says after the colon
  };
  const std::vector<Case> cases = {
      {"an entry past the end of its table",
       define_line("T", 0, "table") + define_line("X", 9, "entry") + define_line("U", 1, "table"),
       "RES_X is entry 9 of table 0, which has 4 entries"},
      {"an entry past the end of a table of one",
       define_line("U", 1, "table") + define_line("X", 2, "entry"), "RES_X is entry 2 of table 1, which has 1 entry"},
      {"an entry that no table holds", define_line("X", 9, "entry"),
       "RES_X is entry 9, which none of tables 0 to 1 holds in this order"},
      {"entries out of order",
       define_line("T", 0, "table") + define_line("A", 3, "entry") + define_line("B", 1, "entry") +
           define_line("U", 1, "table"),
       "RES_B is entry 1 of table 0, after its entry 3"},
      {"a table the file has not", define_line("V", 2, "table"), "RES_V is table 2, but the file has 2 tables"},
      {"tables out of order", define_line("U", 1, "table") + define_line("T", 0, "table"),
       "RES_T is table 0, after a label of table 1"},
      {"an entry between tables out of order",
       define_line("U", 1, "table") + define_line("X", 0, "entry") + define_line("T", 0, "table"),
       "RES_X is entry 0, after a label of table 1 and before the label of table 0"},
      {"a line that is not the writer's", "\r\n#define RES_T 0 /* table */\r\n", "its line 2 is not a line that tabforge writes"},
      {"a label twice", define_line("T", 0, "table") + define_line("T", 0, "entry"),
       "its line 2 repeats a label of an earlier line"},
      {"a label more than a compile takes", too_many, "its line 513 is one label more than a compile takes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir + "/bad.h", c.header);
    const std::string old_says = "Header 'bad.h' does not describe 'a.ri': " + c.says + ".\r\n";
    const std::string new_says = "Header 'bad.h' does not describe 'b.ri': " + c.says + ".\r\n";
    check_commands(dir, {
        {{"-compare", "a.ri", "b.ri", "-oldh", "bad.h"}, 2, "", old_says},
        {{"-compare", "a.ri", "b.ri", "-h", "bad.h"}, 2, "", new_says},
        {{"-compare-values", "a.ri", "b.ri", "-oldh", "bad.h", "-h", "bad.h"}, 2, "", old_says + new_says},
    });
  }
}

// -compare takes the old file as its value and the source argument as the
// new file, as -compare-values and -compare-labels do; it needs no -f and
// goes with none of the options that read or write other files. Every
// failure of such a command line ends with 2.
TEST(Compare, CommandLine) {
  const std::string dir = five_and_six();
  const std::string line = "changed (table 0 entry 0): 5 -> 6\r\n";
  const std::string counted = "1 changed\r\n";
  check_commands(dir, {
      {{"-COMPARE", "a.ri", "b.ri"}, 1, line, counted},
      {{"b.ri", "-compare", "a.ri"}, 1, line, counted},
      {{"-compare", "b.ri", "b.ri"}, 0, "", "no differences\r\n"},
      {{"-compare", "a.ri", "b.ri", "-f", "a", "-v", "-strict"}, 1, line, counted},
      {{"-Compare-Values", "a.ri", "b.ri"}, 1, line, counted},
      {{"-compare-labels", "a.ri", "b.ri", "-compare", "b.ri"}, 0, "", "no differences\r\n"},  // the last one counts
      {{"-compare", "a.ri", "b.ri", "-dump"}, 2, "", "You may not supply -compare with -dump.\r\n"},
      {{"-decompile", "-compare", "a.ri", "b.ri"}, 2, "", "You may not supply -compare with -decompile.\r\n"},
      {{"-compare", "a.ri", "b.ri", "-new"}, 2, "", "You may not supply -compare with -new.\r\n"},
      {{"-compare", "a.ri", "b.ri", "-o", "c.ri"}, 2, "", "You may not supply -compare with -o.\r\n"},
      {{"-compare-values", "a.ri", "b.ri", "-dump"}, 2, "", "You may not supply -compare-values with -dump.\r\n"},
      {{"-compare-labels", "a.ri", "b.ri", "-o", "c.ri"}, 2, "", "You may not supply -compare-labels with -o.\r\n"},
      {{"-compare", "a.ri"}, 2, "", "You must specify an input file.\r\n"},
      {{"b.ri", "-compare"}, 2, "", "Missing value for -compare option.\r\n"},
      {{"b.ri", "-compare-labels"}, 2, "", "Missing value for -compare-labels option.\r\n"},
      {{"-compare", std::string(4096, 'x'), "b.ri"}, 2, "", "File name '" + std::string(4096, 'x') + "' is too long.\r\n"},
  });
  // An unknown option after -compare: its message and the usage text, as
  // always, and the status of trouble; before it, the status of any other
  // command line.
  RunResult after = run_program(TABFORGE_EXE, {"-compare", "a.ri", "b.ri", "-x"}, dir);
  EXPECT_EQ(after.status, 2);
  EXPECT_EQ(after.out.rfind("Unknown option '-x'.\r\nResource file compilation program\r\n", 0), 0u);
  RunResult before = run_program(TABFORGE_EXE, {"-x", "-compare", "a.ri", "b.ri"}, dir);
  EXPECT_EQ(before.status, 1);
  EXPECT_EQ(before.out, after.out);
}

// Standard output that cannot take the lines is trouble: a build must not
// take a cut list of changes for the whole one, and no summary follows the
// message. Files that are the same print nothing, so a full device does
// not matter to them.
TEST(Compare, LostLinesAreTrouble) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  const std::string dir = five_and_six();
  const char* to_full = "exec \"$0\" \"$@\" > /dev/full";
  RunResult differ = run_program("/bin/sh", {"-c", to_full, TABFORGE_EXE, "-compare", "a.ri", "b.ri"}, dir);
  EXPECT_EQ(differ.status, 2);
  EXPECT_EQ(differ.err, "Write error on standard output.\r\n");
  RunResult same = run_program("/bin/sh", {"-c", to_full, TABFORGE_EXE, "-compare", "a.ri", "a.ri"}, dir);
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.err, "no differences\r\n");
}

// ---- Damaged and truncated files ----

// Damaged files, old or new, get the messages of -dump and nothing on
// standard output, with status 2; when both are damaged, both are reported.
TEST(Compare, DamagedFilesAsTheListingReportsThem) {
  const std::string one = resource_file({{"\x05", std::string("AB\0", 3)}});  // 146 bytes, directory at 138
  struct Case {
    const char* what;
    std::string ri;  // "" for no file
  };
  const std::vector<Case> cases = {
      {"no file", ""},
      {"no tables: 134 bytes", resource_file({})},
      {"wrong significator", patched(one, 0, {0xFB})},
      {"65 tables", patched(one, 2, {65, 0})},
      {"slot past the end", patched(one, 4, {0x90, 0x01})},
      {"count word 300", patched(one, 138, {0x2C, 0x01})},
      {"entries reversed", patched(one, 140, {0x88, 0x00})},
      {"entry past the end", patched(one, 144, {0x00, 0x10})},
  };
  const std::string dir = make_scratch_dir();
  write_file(dir + "/good.ri", one);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((dir + "/bad.ri").c_str());
    if (!c.ri.empty()) write_file(dir + "/bad.ri", c.ri);
    const std::string message = run_program(TABFORGE_EXE, {"-dump", "-o", "bad.ri", "x"}, dir).err;
    ASSERT_NE(message, "");
    for (const auto& args : {std::vector<std::string>{"-compare", "bad.ri", "good.ri"},
                             std::vector<std::string>{"-compare", "good.ri", "bad.ri"}}) {
      RunResult r = run_program(TABFORGE_EXE, args, dir);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, message);
    }
    RunResult both = run_program(TABFORGE_EXE, {"-compare", "bad.ri", "bad.ri"}, dir);
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err, message + message);
  }
}

// The bundled example cut short at every length: each cut file is trouble,
// as old file and as new, with the message -dump gives it.
TEST(Compare, TruncatedFiles) {
  const std::string dir = make_scratch_dir();
  write_file(dir + "/demo.src", read_file(std::string(EXAMPLES_DIR) + "/demo.src"));
  write_file(dir + "/strings.inc", read_file(std::string(EXAMPLES_DIR) + "/strings.inc"));
  ASSERT_EQ(run_program(TABFORGE_EXE, {"-f", "a", "-new", "demo.src"}, dir).status, 0);
  const std::string whole = read_file(dir + "/demo.ri");
  const std::string good = dir + "/demo.ri";
  const std::string cut = dir + "/cut.ri";
  for (size_t length = 0; length < whole.size(); length++) {
    SCOPED_TRACE(length);
    write_file(cut, whole.substr(0, length));
    const std::string message = tabforge({"-dump", "-o", cut, "x"}).err;
    ASSERT_NE(message, "");
    InRun as_old = tabforge({"-compare", cut, good});
    EXPECT_EQ(as_old.status, 2);
    EXPECT_EQ(as_old.out, "");
    EXPECT_EQ(as_old.err, message);
    InRun as_new = tabforge({"-compare", good, cut});
    EXPECT_EQ(as_new.status, 2);
    EXPECT_EQ(as_new.err, message);
    if (HasFailure()) return;
  }
}

// ---- Generated sources with one edit ----

// The tables of a resource file laid out as a compile lays one out.
Tables tables_of(const std::string& ri) {
  auto word = [&ri](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(ri[at]) | static_cast<unsigned char>(ri[at + 1]) << 8);
  };
  Tables tables(word(2));
  for (size_t t = 0; t < tables.size(); t++) {
    const size_t directory = word(4 + 2 * t);
    const size_t count = word(directory);
    for (size_t e = 0; e + 1 < count; e++) {
      const size_t start = word(directory + 2 + 2 * e);
      tables[t].push_back(ri.substr(start, word(directory + 4 + 2 * e) - start));
    }
  }
  return tables;
}

// True when no label of the source is used as a value: an edit then moves
// no number but those of the entries and tables it touches.
bool labels_unused(const std::string& source) {
  const std::regex defined("^(?:table |menu |  )([A-Z][A-Z0-9_]*)(?: |$)", std::regex::multiline);
  for (auto it = std::sregex_iterator(source.begin(), source.end(), defined); it != std::sregex_iterator(); ++it) {
    const std::regex use("(^|[^A-Z0-9_])" + (*it)[1].str() + "(?=$|[^A-Z0-9_])");
    auto uses = std::sregex_iterator(source.begin(), source.end(), use);
    if (std::distance(uses, std::sregex_iterator()) > 1) return false;
  }
  return true;
}

// The labels of a header file as -new writes it: each name's number and
// whether it names a table.
struct HeaderLabel {
  int value;   // its number
  bool table;  // a table label
};
using HeaderLabels = std::map<std::string, HeaderLabel>;

HeaderLabels header_labels(const std::string& text) {
  static const std::regex line("#define\tRES_([A-Z0-9_]+)\t([0-9]+)\t/\\* (table|entry) \\*/\r\n");
  HeaderLabels labels;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
    labels[(*it)[1]] = HeaderLabel{std::stoi((*it)[2]), (*it)[3] == "table"};
  return labels;
}

// A line of the generated sources: a table statement, an entry or another.
struct SourceLine {
  std::string text;   // the line
  bool is_table;      // a table or menu statement
  bool is_entry;      // an entry of a table
  std::string label;  // the label it defines, "" for none
  int table;          // the table it is in (or begins), -1 before the first
};

std::vector<SourceLine> source_lines(const std::string& source) {
  std::vector<SourceLine> lines;
  std::istringstream in(source);
  int table = -1;
  for (std::string l; std::getline(in, l);) {
    SourceLine line = {l, l.rfind("table ", 0) == 0 || l.rfind("menu ", 0) == 0, l.rfind("  ", 0) == 0, "", 0};
    if (line.is_table) table++;
    std::istringstream words(l);
    std::string word;
    words >> word;
    if (line.is_table) words >> word;
    if ((line.is_table || line.is_entry) && word != "-") line.label = word;
    line.table = table;
    lines.push_back(line);
  }
  return lines;
}

// A random edit of a source's lines.
enum EditKind { EDIT_CHANGE, EDIT_DELETE, EDIT_INSERT, EDIT_INSERT_TABLE, EDIT_RENAME, EDIT_KINDS };

struct Edit {
  EditKind kind;        // what was done
  std::string source;   // the source after it
  size_t line;          // the line changed, deleted or renamed; the one an entry went after or a table before
  std::string removed;  // a label it removes (or renames), "" for none
  std::string added;    // a label it adds (or a label's new name), "" for none
};

// The label of a rename and the labels of what an insert adds: names that
// the generated sources never hold.
const char* const RENAMED = "RN_EDIT";
const char* const NEW_ENTRY = "RN_ENTRY";
const char* const NEW_TABLE = "RN_TABLE";

// The source with one random edit of its lines: an entry's value replaced,
// an entry removed, an entry or a table added (with a label or without), a
// label renamed. A label is renamed only where the header leaves its table
// no doubt: a table label, or the label of a string in a labelled table
// that the next table statement, if any, labels too.
Edit edited(const std::string& source, std::mt19937& rng) {
  const std::vector<SourceLine> at = source_lines(source);
  std::vector<std::string> lines;
  for (const SourceLine& l : at) lines.push_back(l.text);
  auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  std::vector<size_t> entries, tables, renamable;
  for (size_t i = 0; i < at.size(); i++) {
    if (at[i].is_entry) entries.push_back(i);
    if (at[i].is_table) tables.push_back(i);
    if (at[i].is_table && !at[i].label.empty()) renamable.push_back(i);
  }
  for (size_t i : entries) {
    size_t table_line = i;
    while (!at[table_line].is_table) table_line--;
    size_t next = i;
    while (next < at.size() && !at[next].is_table) next++;
    const bool labelled_after = next == at.size() || !at[next].label.empty();
    const bool string = at[i].text.find(' ', 2) != std::string::npos && at[i].text[at[i].text.find(' ', 2) + 1] == '"';
    if (!at[i].label.empty() && string && !at[table_line].label.empty() && labelled_after) renamable.push_back(i);
  }
  Edit edit = {EDIT_CHANGE, "", 0, "", ""};
  const bool labelled = pick(2) == 0;
  switch (entries.empty() ? EDIT_INSERT_TABLE : static_cast<EditKind>(pick(EDIT_KINDS))) {
    case EDIT_RENAME:
      if (!renamable.empty()) {
        edit = {EDIT_RENAME, "", renamable[pick(renamable.size())], "", RENAMED};
        std::string& l = lines[edit.line];
        edit.removed = at[edit.line].label;
        l.replace(l.find(edit.removed), edit.removed.size(), RENAMED);
        break;
      }
      [[fallthrough]];
    case EDIT_CHANGE: {
      edit = {EDIT_CHANGE, "", entries[pick(entries.size())], "", ""};
      lines[edit.line] = lines[edit.line].substr(0, lines[edit.line].find(' ', 2)) + " \"@edit@\"";
      break;
    }
    case EDIT_DELETE:
      edit = {EDIT_DELETE, "", entries[pick(entries.size())], "", ""};
      edit.removed = at[edit.line].label;
      lines.erase(lines.begin() + static_cast<long>(edit.line));
      break;
    case EDIT_INSERT: {
      const std::vector<size_t>& after = pick(3) == 0 ? tables : entries;
      edit = {EDIT_INSERT, "", after[pick(after.size())], "", labelled ? NEW_ENTRY : ""};
      lines.insert(lines.begin() + static_cast<long>(edit.line) + 1,
                   std::string("  ") + (labelled ? NEW_ENTRY : "-") + " \"@new@\"");
      break;
    }
    default: {
      const size_t before = tables.empty() || pick(3) == 0 ? lines.size() : tables[pick(tables.size())];
      edit = {EDIT_INSERT_TABLE, "", before, "", labelled ? NEW_TABLE : ""};
      lines.insert(lines.begin() + static_cast<long>(before),
                   std::string("table ") + (labelled ? NEW_TABLE : "-") + "\n  - \"@table@\"");
      break;
    }
  }
  for (const std::string& l : lines) edit.source += l + "\n";
  return edit;
}

// The lines of the labels that an edit must give, worked out from the old
// source, its header and the edit: the labels after an edited entry in its
// table renumbered by the entries the edit adds to the table (by: one for
// an insert, and for a change or deletion of an entry that stored
// something or nothing before, 0, 1 or -1), or after an inserted table by
// one; the label added or removed; the rename's table or entry relabelled.
std::vector<std::string> label_lines(const std::string& source, const HeaderLabels& old_labels, const Edit& edit,
                                     int by) {
  const std::vector<SourceLine> at = source_lines(source);
  std::vector<std::string> lines;
  auto renumbered = [&](const std::string& label, int by) {
    const int n = old_labels.at(label).value;
    lines.push_back("renumbered " + label + ": RES_" + label + " " + std::to_string(n) + " -> " +
                    std::to_string(n + by));
  };
  if (edit.kind == EDIT_INSERT || edit.kind == EDIT_CHANGE || edit.kind == EDIT_DELETE) {
    for (size_t i = edit.line + 1; by != 0 && i < at.size() && at[i].is_entry; i++)
      if (!at[i].label.empty()) renumbered(at[i].label, by);
  }
  if (edit.kind == EDIT_INSERT_TABLE) {
    for (size_t i = edit.line; i < at.size(); i++)
      if (at[i].is_table && !at[i].label.empty()) renumbered(at[i].label, 1);
  }
  if (!edit.added.empty()) lines.push_back("header: RES_" + edit.added + " added");
  if (!edit.removed.empty()) lines.push_back("header: RES_" + edit.removed + " removed");
  if (edit.kind == EDIT_RENAME) {
    const SourceLine& l = at[edit.line];
    const std::string table = std::to_string(l.table);
    if (l.is_table) {
      lines.push_back("relabelled " + edit.removed + " -> " + edit.added + " (table " + table + ")");
    } else {
      size_t t = edit.line;
      while (!at[t].is_table) t--;
      const std::string entry = std::to_string(old_labels.at(edit.removed).value);
      lines.push_back("relabelled " + at[t].label + "." + edit.removed + " -> " + at[t].label + "." + edit.added +
                      " (table " + table + " entry " + entry + ")");
    }
  }
  return lines;
}

// A line of -compare's values: its kind, its numbers and the entry label it
// names.
struct Line {
  std::string kind;   // changed, added or removed
  std::string label;  // the entry label of its name, "" for none
  int table;          // the table (new, or old after "was")
  int entry;          // the entry, or -1 for a table line
  int old_table;      // for a changed entry: its table in the old file
  int old_entry;      // for a changed entry: its number in the old file
};

// Reads one value line of -compare (its line end taken off); false when it
// has no shape of those lines.
bool read_line(const std::string& text, Line* line) {
  static const std::regex shape(
      "(changed|added|removed)(?: ([A-Z0-9_-]+)(?:\\.([A-Z0-9_-]+))?)? \\((was )?table ([0-9]+)(?: entry ([0-9]+))?"
      "(?:, was (?:table ([0-9]+) )?entry ([0-9]+))?\\): .*\r");
  std::smatch m;
  if (!std::regex_match(text, m, shape)) return false;
  line->kind = m[1];
  line->label = m[3].matched && m[3] != "-" ? m[3].str() : "";
  line->table = std::stoi(m[5]);
  line->entry = m[6].matched ? std::stoi(m[6]) : -1;
  line->old_table = m[7].matched ? std::stoi(m[7]) : line->table;
  line->old_entry = m[8].matched ? std::stoi(m[8]) : line->entry;
  return true;
}

// Applies the change that a line reports to the old tables: an added table
// comes in empty, and its entries' lines follow.
Tables apply(Tables tables, const Line& line, const Tables& now) {
  auto at = [](auto& v, int i) { return v.begin() + i; };
  if (line.entry < 0 && line.kind == "added") tables.insert(at(tables, line.table), std::vector<std::string>{});
  if (line.entry < 0 && line.kind == "removed") tables.erase(at(tables, line.table));
  if (line.entry >= 0 && line.kind == "added")
    tables[line.table].insert(at(tables[line.table], line.entry), now[line.table][line.entry]);
  if (line.entry >= 0 && line.kind == "removed") tables[line.table].erase(at(tables[line.table], line.entry));
  if (line.kind == "changed") {
    tables[line.old_table].erase(at(tables[line.old_table], line.old_entry));
    tables[line.table].insert(at(tables[line.table], line.entry), now[line.table][line.entry]);
  }
  return tables;
}

// True when a relabelled line tells the truth: the table or entry it names
// holds the same bytes at both places, and each name is the label its
// header gives that place, or "-".
bool relabel_true(const std::string& text, const Tables& was, const Tables& now, const HeaderLabels& old_labels,
                  const HeaderLabels& new_labels) {
  static const std::regex shape(
      "relabelled ([A-Z0-9_-]+)(?:\\.([A-Z0-9_-]+))? -> ([A-Z0-9_-]+)(?:\\.([A-Z0-9_-]+))? \\(table ([0-9]+)"
      "(?: entry ([0-9]+))?(?:, was (?:table ([0-9]+)(?: entry ([0-9]+))?|entry ([0-9]+)))?\\)\r");
  std::smatch m;
  if (!std::regex_match(text, m, shape)) return false;
  const bool entry = m[6].matched;
  const size_t b = std::stoul(m[5]);
  const size_t a = m[7].matched ? std::stoul(m[7]) : b;
  const size_t j = entry ? std::stoul(m[6]) : 0;
  const size_t i = m[8].matched ? std::stoul(m[8]) : m[9].matched ? std::stoul(m[9]) : j;
  auto names = [entry](const HeaderLabels& labels, const std::string& name, size_t number) {
    auto it = labels.find(name);
    return name == "-" || (it != labels.end() && it->second.table != entry && it->second.value == static_cast<int>(number));
  };
  const std::string old_name = entry ? m[2].str() : m[1].str();
  const std::string new_name = entry ? m[4].str() : m[3].str();
  if (old_name == new_name || !names(old_labels, old_name, entry ? i : a) || !names(new_labels, new_name, entry ? j : b))
    return false;
  return entry ? was.at(a).at(i) == now.at(b).at(j) : was.at(a) == now.at(b);
}

// A generated source and the same source with one edit, both compiled with
// their headers and compared: the value lines turn the old tables into the
// new ones, and name each entry by a label its own file's header gives it;
// the lines of the labels are exactly those the edit makes (renumbered
// labels after an insert or a delete, the label added or removed, the
// rename), but for a table or entry that the alignment keeps in another
// place, which a relabelled line may show as it is.
TEST(Compare, GeneratedSourcesWithOneEdit) {
  const std::string dir = make_scratch_dir();
  SourceGen gen(26);
  std::mt19937 rng(2626);
  int compared[EDIT_KINDS] = {};
  for (int i = 0; i < 10000; i++) {
    const std::string source = gen.source();
    if (!labels_unused(source)) continue;
    const Edit edit = edited(source, rng);
    write_file(dir + "/old.src", source);
    write_file(dir + "/new.src", edit.source);
    if (tabforge({"-f", "a", "-new", dir + "/old.src"}).status != 0) continue;
    if (tabforge({"-f", "a", "-new", dir + "/new.src"}).status != 0) continue;
    const std::string old_ri = read_file(dir + "/old.ri");
    const std::string new_ri = read_file(dir + "/new.ri");
    // A source without tables gives a file that the loader refuses.
    if (old_ri.size() == 134 || new_ri.size() == 134) continue;
    SCOPED_TRACE("source " + std::to_string(i) + ":\n" + source + "edited:\n" + edit.source);
    compared[edit.kind]++;
    InRun r = tabforge({"-compare", dir + "/old.ri", dir + "/new.ri", "-q"});
    ASSERT_EQ(r.err, "");
    const Tables was = tables_of(old_ri);
    const Tables now = tables_of(new_ri);
    const HeaderLabels old_labels = header_labels(read_file(dir + "/old.h"));
    const HeaderLabels new_labels = header_labels(read_file(dir + "/new.h"));
    Tables applied = was;
    std::vector<std::string> labels;
    std::istringstream out(r.out);
    for (std::string text; std::getline(out, text);) {
      Line line;
      if (read_line(text, &line)) {
        ASSERT_TRUE(labels.empty()) << "a value line after the labels: " << r.out;
        applied = apply(applied, line, now);
        if (line.label.empty()) continue;
        const bool removed = line.kind == "removed";
        const HeaderLabels& named = removed ? old_labels : new_labels;
        const auto it = named.find(line.label);
        ASSERT_TRUE(it != named.end() && !it->second.table && it->second.value == line.entry) << r.out;
      } else if (text.rfind("relabelled ", 0) == 0 && edit.kind != EDIT_RENAME) {
        ASSERT_TRUE(relabel_true(text, was, now, old_labels, new_labels)) << r.out;
      } else {
        labels.push_back(text.substr(0, text.size() - 1));  // its carriage return left out
      }
    }
    ASSERT_EQ(resource_file(applied), new_ri) << r.out;
    // The entries an edit of an entry adds to its table.
    int by = 0;
    if (edit.kind != EDIT_INSERT_TABLE && edit.kind != EDIT_RENAME) {
      const size_t t = static_cast<size_t>(source_lines(source)[edit.line].table);
      by = static_cast<int>(now.at(t).size()) - static_cast<int>(was.at(t).size());
    }
    ASSERT_EQ(labels, label_lines(source, old_labels, edit, by)) << r.out;
    ASSERT_EQ(r.status, r.out.empty() ? 0 : 1);
  }
  for (int k = 0; k < EDIT_KINDS; k++) EXPECT_GE(compared[k], 100) << "edits of kind " << k;
}

}  // namespace
