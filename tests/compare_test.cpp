// tabforge -compare: the alignment of two sequences in process; the lines
// printed for small pairs of sources, worked out by hand; generated sources
// with one random edit, where the one line printed must describe the edit;
// damaged and truncated files, which get the messages of -dump; the header
// and the command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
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

// The lines for pairs of sources, each compiled with its header; -compare
// names the entries by the labels of the new one's header.
TEST(Compare, LinesForSmallEdits) {
  struct Case {
    const char* what;
    std::string old_source;
    std::string new_source;
    std::string lines;  // standard output, line ends as line feeds
  };
  const std::string glyph_a = "glyph 65 \"Aa\"\n  \" XX \"\n  \"X  X\"\n  \"XXXX\"\n  \"X  X\"\n  \"X  X\"\n";
  const std::string one_to_17 = "list8 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17";
  const std::vector<Case> cases = {
      {"one string changed", "table MAIN\n  GREETING \"Hello\"\n  BYE \"Bye\"\n",
       "table MAIN\n  GREETING \"Hello!\"\n  BYE \"Bye\"\n",
       "changed MAIN.GREETING (table 0 entry 0): \"Hello\" -> \"Hello!\"\n"},
      {"a string with a tab", "table T\n  S \"a\\tb\"\n", "table T\n  S \"a\\tc\"\n",
       "changed T.S (table 0 entry 0): \"a\\tb\" -> \"a\\tc\"\n"},
      {"an entry added at the end", "table T\n  A 1\n", "table T\n  A 1\n  B \"b\"\n",
       "added T.B (table 0 entry 1): \"b\"\n"},
      {"an entry removed from the middle", "table T\n  A 1\n  B 2\n  C 3\n  D 4\n", "table T\n  A 1\n  C 3\n  D 4\n",
       "removed T.- (was table 0 entry 1): 2\n"},
      {"a removal, then a change further on", "table T\n  A 1\n  B 2\n  C 3\n  D 4\n",
       "table T\n  A 1\n  C 3\n  D 5\n",
       "removed T.- (was table 0 entry 1): 2\n"
       "changed T.D (table 0 entry 2, was entry 3): 4 -> 5\n"},
      {"a removal next to a change: the entries most alike pair", "table C\n  R \"Red\"\n  G \"Green\"\n  B \"Blue\"\n",
       "table C\n  G \"Green!\"\n  B \"Blue\"\n",
       "removed C.- (was table 0 entry 0): \"Red\"\n"
       "changed C.G (table 0 entry 0, was entry 1): \"Green\" -> \"Green!\"\n"},
      {"a table added", "table T\n  A 1\n", "table T\n  A 1\ntable U\n  B 2\n  C 3\n",
       "added U (table 1): 2 entries\n"},
      {"a table added before one that changed", "table T\n  A 1\n  B 2\n", "table U\n  - 9\ntable T\n  A 1\n  B 3\n",
       "added U (table 0): 1 entry\n"
       "changed T.B (table 1 entry 1, was table 0 entry 1): 2 -> 3\n"},
      {"a table removed", "table T\n  A 1\ntable U\n  B 2\n", "table T\n  A 1\n", "removed (was table 1): 1 entry\n"},
      {"numbers changed in width", "table T\n  N 127\n  M -1\n", "table T\n  N 128\n  M 1\n",
       "changed T.N (table 0 entry 0): 127 -> 128\n"
       "changed T.M (table 0 entry 1): -1 -> 1\n"},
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
      {"identical files, labels renamed", "table T\n  A \"a\"\n", "table U\n  B \"a\"\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = make_scratch_dir();
    compile(dir, "old", c.old_source);
    compile(dir, "new", c.new_source);
    RunResult r = run_program(TABFORGE_EXE, {"-compare", "old.ri", "new.ri"}, dir);
    EXPECT_EQ(r.status, c.lines.empty() ? 0 : 1);
    EXPECT_EQ(r.out, crlf(c.lines));
    EXPECT_EQ(r.err, "");
  }
}

// The example of the language guide: its two sources compiled, the lines
// it shows are what -compare prints.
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
  ASSERT_EQ(blocks.size(), 3u);
  const std::string dir = make_scratch_dir();
  compile(dir, "old", blocks[0]);
  compile(dir, "new", blocks[1]);
  RunResult r = run_program(TABFORGE_EXE, {"-compare", "old.ri", "new.ri"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, crlf(blocks[2]));
  EXPECT_EQ(r.err, "");
}

// Files with the same tables and entries whose other bytes differ (a file
// that a compile did not lay out) are not the same files: one line says so.
// Bytes past the 16384 that the loader reads are compared too, and where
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
  };
  const Case cases[] = {
      {"bytes after the tables", ri, ri + "xyz", same},
      {"a byte past 16384", full + "abc", full + "abd", past(16386)},
      {"the old file ends past 16384", full + "ab", full + "abc", past(16386)},
      {"the new file ends at 16384", full + "x", full, past(16384)},
      {"past the first piece read", full + long_rest + "a", full + long_rest + "b", past(16384 + 5000)},
      {"an entry changed too", full + "a", full6 + "b", "changed (table 0 entry 0): 5 -> 6\n" + past(16384)},
      {"other bytes before 16384 too", full + "a", padding_changed + "b", same + past(16384)},
      {"the same past 16384", full + long_rest, full + long_rest, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = make_scratch_dir();
    write_file(dir + "/a.ri", c.old_file);
    write_file(dir + "/b.ri", c.new_file);
    RunResult r = run_program(TABFORGE_EXE, {"-compare", "a.ri", "b.ri"}, dir);
    EXPECT_EQ(r.status, c.lines.empty() ? 0 : 1);
    EXPECT_EQ(r.out, crlf(c.lines));
    EXPECT_EQ(r.err, "");
  }
}

// The header: -h names it; without -h it is the new file's name with .h,
// and none there means no labels; one that does not fit the new file is
// reported and left out; one that -h names and that cannot be read is
// trouble.
TEST(Compare, HeaderOfTheNewFile) {
  const std::string dir = five_and_six();
  write_file(dir + "/other.h", define_line("T", 0, "table") + define_line("SIX", 0, "entry"));
  check_commands(dir, {
      {{"-compare", "a.ri", "b.ri"}, 1, "changed (table 0 entry 0): 5 -> 6\r\n", ""},
      {{"-compare", "a.ri", "b.ri", "-h", "other.h"}, 1, "changed T.SIX (table 0 entry 0): 5 -> 6\r\n", ""},
      {{"-compare", "a.ri", "b.ri", "-h", "a.h"}, 2, "", "Cannot open header file 'a.h'.\r\n"},
      {{"-compare", "a.ri", "b.ri", "-h", "."}, 2, "", "Cannot open header file '.'.\r\n"},
  });
  // b.h beside b.ri is the header by default; a.h beside a.ri is not read.
  write_file(dir + "/b.h", define_line("T", 0, "table") + define_line("E", 2, "entry"));
  write_file(dir + "/a.h", "junk\n");
  RunResult misfit = run_program(TABFORGE_EXE, {"-compare", "a.ri", "b.ri"}, dir);
  EXPECT_EQ(misfit.status, 1);
  EXPECT_EQ(misfit.out, "changed (table 0 entry 0): 5 -> 6\r\n");
  EXPECT_EQ(misfit.err, "b.h line 2: '#define\tRES_E\t2\t/* entry */' names entry 2, but table 0 has only 1 entry; "
                        "no labels are taken from the header file.\r\n");
}

// -compare takes the old file as its value and the source argument as the
// new file; it needs no -f and goes with none of the options that read or
// write other files. Every failure of such a command line ends with 2.
TEST(Compare, CommandLine) {
  const std::string dir = five_and_six();
  const std::string line = "changed (table 0 entry 0): 5 -> 6\r\n";
  check_commands(dir, {
      {{"-COMPARE", "a.ri", "b.ri"}, 1, line, ""},
      {{"b.ri", "-compare", "a.ri"}, 1, line, ""},
      {{"-compare", "b.ri", "b.ri"}, 0, "", ""},
      {{"-compare", "a.ri", "b.ri", "-f", "a", "-v", "-strict"}, 1, line, ""},
      {{"-compare", "a.ri", "b.ri", "-dump"}, 2, "", "You may not supply -compare with -dump.\r\n"},
      {{"-decompile", "-compare", "a.ri", "b.ri"}, 2, "", "You may not supply -compare with -decompile.\r\n"},
      {{"-compare", "a.ri", "b.ri", "-new"}, 2, "", "You may not supply -compare with -new.\r\n"},
      {{"-compare", "a.ri", "b.ri", "-o", "c.ri"}, 2, "", "You may not supply -compare with -o.\r\n"},
      {{"-compare", "a.ri"}, 2, "", "You must specify an input file.\r\n"},
      {{"b.ri", "-compare"}, 2, "", "Missing value for -compare option.\r\n"},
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
// take a cut list of changes for the whole one. Files that are the same
// print nothing, so a full device does not matter to them.
TEST(Compare, LostLinesAreTrouble) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  const std::string dir = five_and_six();
  const char* to_full = "exec \"$0\" \"$@\" > /dev/full";
  RunResult differ = run_program("/bin/sh", {"-c", to_full, TABFORGE_EXE, "-compare", "a.ri", "b.ri"}, dir);
  EXPECT_EQ(differ.status, 2);
  EXPECT_EQ(differ.err, "Write error on standard output.\r\n");
  RunResult same = run_program("/bin/sh", {"-c", to_full, TABFORGE_EXE, "-compare", "a.ri", "a.ri"}, dir);
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.err, "");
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

// A line of -compare: its kind, its numbers and the entry label it names.
struct Line {
  std::string kind;   // changed, added or removed
  std::string label;  // the entry label of its name, "" for none
  int table;          // the table (new, or old after "was")
  int entry;          // the entry, or -1 for a table line
  int old_table;      // for a changed entry: its table in the old file
  int old_entry;      // for a changed entry: its number in the old file
};

// Reads one line of -compare; false when it has no shape of the lines.
bool read_line(const std::string& text, Line* line) {
  static const std::regex shape(
      "(changed|added|removed)(?: ([A-Z0-9_-]+)(?:\\.([A-Z0-9_-]+))?)? \\((was )?table ([0-9]+)(?: entry ([0-9]+))?"
      "(?:, was (?:table ([0-9]+) )?entry ([0-9]+))?\\): .*\r\n");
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

// Applies the change that a line reports to the old tables.
Tables apply(Tables tables, const Line& line, const Tables& now) {
  auto at = [](auto& v, int i) { return v.begin() + i; };
  if (line.entry < 0 && line.kind == "added") tables.insert(at(tables, line.table), now[line.table]);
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

// The source with one random edit of its lines: an entry's value replaced,
// an entry removed, an entry added, or a table added.
std::string edited(const std::string& source, std::mt19937& rng) {
  std::vector<std::string> lines;
  std::istringstream in(source);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  std::vector<size_t> entries, tables;
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i].rfind("  ", 0) == 0) entries.push_back(i);
    if (lines[i].rfind("table ", 0) == 0 || lines[i].rfind("menu ", 0) == 0) tables.push_back(i);
  }
  switch (entries.empty() ? 3 : pick(4)) {
    case 0: {
      size_t i = entries[pick(entries.size())];
      lines[i] = lines[i].substr(0, lines[i].find(' ', 2)) + " \"@edit@\"";
      break;
    }
    case 1: lines.erase(lines.begin() + static_cast<long>(entries[pick(entries.size())])); break;
    case 2: {
      const std::vector<size_t>& after = pick(3) == 0 ? tables : entries;
      lines.insert(lines.begin() + static_cast<long>(after[pick(after.size())]) + 1, "  - \"@new@\"");
      break;
    }
    default: {
      const size_t at = tables.empty() || pick(3) == 0 ? lines.size() : tables[pick(tables.size())];
      lines.insert(lines.begin() + static_cast<long>(at), "table -\n  - \"@table@\"");
      break;
    }
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// A generated source and the same source with one edit, both compiled:
// -compare prints one line, and that line turns the old tables into the new
// ones; an entry it names by label has that label in the new header. An
// edit that leaves the resource file as it was prints nothing.
TEST(Compare, GeneratedSourcesWithOneEdit) {
  const std::string dir = make_scratch_dir();
  SourceGen gen(26);
  std::mt19937 rng(2626);
  int compared = 0;
  int changed = 0;
  for (int i = 0; i < 4000 && changed < 600; i++) {
    const std::string source = gen.source();
    if (!labels_unused(source)) continue;
    const std::string edit = edited(source, rng);
    write_file(dir + "/old.src", source);
    write_file(dir + "/new.src", edit);
    if (tabforge({"-f", "a", "-new", dir + "/old.src"}).status != 0) continue;
    if (tabforge({"-f", "a", "-new", dir + "/new.src"}).status != 0) continue;
    const std::string old_ri = read_file(dir + "/old.ri");
    const std::string new_ri = read_file(dir + "/new.ri");
    // A source without tables gives a file that the loader refuses.
    if (old_ri.size() == 134 || new_ri.size() == 134) continue;
    SCOPED_TRACE("source " + std::to_string(i) + ":\n" + source + "edited:\n" + edit);
    compared++;
    InRun r = tabforge({"-compare", dir + "/old.ri", dir + "/new.ri"});
    ASSERT_EQ(r.err, "");
    if (old_ri == new_ri) {
      ASSERT_EQ(r.status, 0);
      ASSERT_EQ(r.out, "");
      continue;
    }
    changed++;
    ASSERT_EQ(r.status, 1);
    Line line;
    ASSERT_TRUE(read_line(r.out, &line)) << r.out;
    const Tables now = tables_of(new_ri);
    ASSERT_EQ(resource_file(apply(tables_of(old_ri), line, now)), new_ri) << r.out;
    if (!line.label.empty() && line.kind != "removed") {
      ASSERT_NE(read_file(dir + "/new.h").find(define_line(line.label, line.entry, "entry")), std::string::npos)
          << r.out;
    }
  }
  EXPECT_GE(changed, 300) << compared;
}

}  // namespace
