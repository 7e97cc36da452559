// Labels and the header file: the name rules, the label limit, the lines
// written with -new and the verification of an existing header file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "compile.h"
#include "e2e.h"
#include "expected.h"
#include "header.h"
#include "image.h"
#include "labels.h"
#include "reader.h"
#include "settings.h"

namespace {

class Labels : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_scratch_dir();
    header = dir + "/prog.h";
    settings_reset();
    ASSERT_TRUE(set_name(settings_edit().output_name, dir + "/prog.ri"));
    set_header_name(header);
    ASSERT_NO_FATAL_FAILURE(begin_compile());
  }
  void TearDown() override { compile_reset(); }

  // Starts a compile: every module reset, the resource file created afresh.
  void begin_compile() {
    compile_reset();
    ASSERT_TRUE(image_create());
  }

  void set_header_name(const std::string& name) {
    ASSERT_TRUE(set_name(settings_edit().header_name, name));
  }

  // Starts a compile with the header file written afresh.
  void open_new() {
    ASSERT_NO_FATAL_FAILURE(begin_compile());
    settings_edit().new_header = true;
    ASSERT_TRUE(header_open()) << g_err;
  }

  // Writes content as the existing header file and starts a compile that
  // checks against it.
  void open_existing(const std::string& content) {
    ASSERT_NO_FATAL_FAILURE(begin_compile());
    write_file(header, content);
    settings_edit().new_header = false;
    ASSERT_TRUE(header_open()) << g_err;
  }

  bool entry(const std::string& name) {
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    return label_define_entry(buffer.data());
  }

  bool table(const std::string& name) {
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    return label_define_table(buffer.data(), "table");
  }

  OutputCapture capture_;  // the output of the test
  std::string dir;
  std::string header;
};

TEST_F(Labels, NameRules) {
  open_new();
  struct Case {
    const char* name;
    bool valid;
  };
  const Case cases[] = {
      {"A", true},    {"A1_", true},  {"B_2", true},  {"Z9", true},   {"a_B", false},
      {"1ABC", false}, {"_A", false}, {"A-B", false}, {"AB c", false}, {"", false},
  };
  for (const Case& c : cases) {
    g_err.clear();
    EXPECT_EQ(entry(c.name), c.valid) << c.name;
    std::string expected =
        c.valid ? "" : position_prefix() + "label '" + c.name + "' has invalid characters.\r\n";
    EXPECT_EQ(g_err, expected) << c.name;
  }
  EXPECT_EQ(label_count(), 4);
  header_close();
  EXPECT_EQ(read_file(header), define_line("A", 0, "entry") + define_line("A1_", 0, "entry") +
                                   define_line("B_2", 0, "entry") + define_line("Z9", 0, "entry"));
}

TEST_F(Labels, DashRegistersNothing) {
  open_new();
  EXPECT_TRUE(entry("-"));
  EXPECT_TRUE(table("-"));  // opens table 0
  EXPECT_TRUE(table("T"));  // closes it and opens table 1
  EXPECT_EQ(label_count(), 1);
  header_close();
  EXPECT_EQ(read_file(header), define_line("T", 1, "table"));
  EXPECT_EQ(g_err, "");
}

TEST_F(Labels, LongNamesAreCutInTheCallersBuffer) {
  open_new();
  char name[] = "ABCDEFGHIJKLMNOPqrst";
  ASSERT_TRUE(label_define_entry(name)) << g_err;
  EXPECT_STREQ(name, "ABCDEFGHIJKLMNOP");

  // The cut comes before the tests, and the messages show the cut name.
  char invalid[] = "aBCDEFGHIJKLMNOPQRSTU";
  EXPECT_FALSE(label_define_entry(invalid));
  char duplicate[] = "ABCDEFGHIJKLMNOPXYZ";
  EXPECT_FALSE(label_define_table(duplicate, "table"));
  EXPECT_EQ(g_err, position_prefix() + "label 'aBCDEFGHIJKLMNOP' has invalid characters.\r\n" +
                       position_prefix() + "duplicate label 'ABCDEFGHIJKLMNOP'.\r\n");

  // Lookups are not cut: only the first 16 characters find the label.
  g_err.clear();
  int16_t value = -5;
  EXPECT_FALSE(label_lookup("ABCDEFGHIJKLMNOPqrst", &value));
  EXPECT_EQ(g_err, position_prefix() + "label 'ABCDEFGHIJKLMNOPqrst' not found.\r\n");
  EXPECT_EQ(value, -5);
  EXPECT_TRUE(label_lookup("ABCDEFGHIJKLMNOP", &value));
  EXPECT_EQ(value, 0);

  header_close();
  EXPECT_EQ(read_file(header), define_line("ABCDEFGHIJKLMNOP", 0, "entry"));
}

TEST_F(Labels, TablesAndEntriesShareOneNameSpace) {
  open_new();
  ASSERT_TRUE(table("MAIN"));
  EXPECT_FALSE(entry("MAIN"));
  ASSERT_TRUE(entry("ITEM"));
  EXPECT_FALSE(table("ITEM"));
  EXPECT_EQ(g_err, position_prefix() + "duplicate label 'MAIN'.\r\n" + position_prefix() +
                       "duplicate label 'ITEM'.\r\n");
  // The refused table label closed nothing.
  EXPECT_EQ(image_open_table(), 0);
  EXPECT_EQ(label_count(), 2);
  // Names are compared with their case.
  int16_t value;
  g_err.clear();
  EXPECT_FALSE(label_lookup("Main", &value));
  EXPECT_EQ(g_err, position_prefix() + "label 'Main' not found.\r\n");
}

TEST_F(Labels, FiveHundredTwelveLabelsAtMost) {
  open_new();
  std::string expected;
  for (int i = 0; i < LABEL_MAX; i++) {
    std::string name = "L" + std::to_string(i);
    ASSERT_TRUE(entry(name)) << name << g_err;
    expected += define_line(name, 0, "entry");
  }
  EXPECT_EQ(label_count(), 512);
  EXPECT_EQ(g_err, "");

  // A duplicate is reported as such before the limit.
  EXPECT_FALSE(entry("L7"));
  EXPECT_EQ(g_err, position_prefix() + "duplicate label 'L7'.\r\n");
  g_err.clear();
  EXPECT_FALSE(entry("L512"));
  EXPECT_EQ(g_err, position_prefix() + "too many labels.\r\n");
  // A table refused for the limit closes nothing.
  g_err.clear();
  int open_before = image_open_table();
  EXPECT_FALSE(table("T"));
  EXPECT_EQ(g_err, position_prefix() + "too many labels.\r\n");
  EXPECT_EQ(image_open_table(), open_before);
  EXPECT_EQ(label_count(), 512);

  int16_t value = -1;
  EXPECT_TRUE(label_lookup("L511", &value));
  EXPECT_EQ(value, 0);
  header_close();
  EXPECT_EQ(read_file(header), expected);
}

TEST_F(Labels, NewHeaderLinesAndValues) {
  open_new();
  settings_edit().verbose = true;
  const unsigned char zero[] = {0};
  ASSERT_TRUE(table("MAIN"));
  ASSERT_TRUE(entry("GREETING"));
  ASSERT_TRUE(image_put_entry_bytes(zero, 1));
  ASSERT_TRUE(entry("BYE"));
  ASSERT_TRUE(image_put_entry_bytes(zero, 1));
  ASSERT_TRUE(table("-"));
  char colors[] = "COLORS";
  ASSERT_TRUE(label_define_table(colors, "table"));
  ASSERT_TRUE(entry("RED"));
  EXPECT_EQ(label_count(), 5);
  EXPECT_EQ(g_err, "");
  header_close();

  EXPECT_EQ(read_file(header),
            "#define\tRES_MAIN\t0\t/* table */\r\n"
            "#define\tRES_GREETING\t0\t/* entry */\r\n"
            "#define\tRES_BYE\t1\t/* entry */\r\n"
            "#define\tRES_COLORS\t2\t/* table */\r\n"
            "#define\tRES_RED\t0\t/* entry */\r\n");
  EXPECT_EQ(g_out,
            "registered table 'MAIN' value 0\r\n"
            "registered entry 'GREETING' value 0\r\n"
            "registered entry 'BYE' value 1\r\n"
            "registered table 'COLORS' value 2\r\n"
            "registered entry 'RED' value 0\r\n");

  int16_t value = -1;
  EXPECT_TRUE(label_lookup("BYE", &value));
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(label_lookup("COLORS", &value));
  EXPECT_EQ(value, 2);
}

TEST_F(Labels, KindWordIsPassedThrough) {
  open_new();
  char name[] = "M";
  ASSERT_TRUE(label_define_table(name, "menu"));
  header_close();
  EXPECT_EQ(read_file(header), "#define\tRES_M\t0\t/* menu */\r\n");
}

TEST_F(Labels, WithoutVerboseNothingIsPrinted) {
  open_new();
  ASSERT_TRUE(table("MAIN"));
  ASSERT_TRUE(entry("E"));
  EXPECT_EQ(g_out, "");
}

TEST_F(Labels, RefusedTableCloseRegistersNothing) {
  open_new();
  // 65 anonymous definitions open tables 0 to 64; closing table 64 fails.
  for (int i = 0; i <= RESFILE_MAX_TABLES; i++) ASSERT_TRUE(table("-")) << i;
  ASSERT_TRUE(entry("E"));
  g_err.clear();
  EXPECT_FALSE(table("LAST"));
  EXPECT_EQ(g_err, position_prefix() + "More than 64 tables.\r\n");
  EXPECT_EQ(label_count(), 1);
  int16_t value;
  EXPECT_FALSE(label_lookup("LAST", &value));
  EXPECT_FALSE(table("-"));
  header_close();
  EXPECT_EQ(read_file(header), define_line("E", 0, "entry"));
}

TEST_F(Labels, WriteErrorNamesTheSourcePosition) {
  set_header_name("/dev/full");
  settings_edit().new_header = true;
  if (!header_open()) GTEST_SKIP() << "no /dev/full here";
  EXPECT_FALSE(entry("A"));
  EXPECT_EQ(g_err, position_prefix() + "write error on header file.\r\n");
  // The label was registered before its line failed.
  EXPECT_EQ(label_count(), 1);
}

TEST_F(Labels, OpenFailures) {
  set_header_name(dir + "/missing.h");
  settings_edit().new_header = false;
  EXPECT_FALSE(header_open());
  EXPECT_EQ(g_err, "Cannot open header file '" + dir + "/missing.h'.\r\n");

  g_err.clear();
  set_header_name(dir + "/no/such/dir.h");
  settings_edit().new_header = true;
  EXPECT_FALSE(header_open());
  EXPECT_EQ(g_err, "Cannot create header file '" + dir + "/no/such/dir.h'.\r\n");
}

// A new compile starts with an empty label table.
TEST_F(Labels, ANewCompileStartsWithNoLabels) {
  open_new();
  ASSERT_TRUE(entry("A"));
  header_close();
  open_new();
  EXPECT_EQ(label_count(), 0);
  EXPECT_TRUE(entry("A")) << g_err;
  header_close();
  EXPECT_EQ(read_file(header), define_line("A", 0, "entry"));
}

// The label sequence of NewHeaderLinesAndValues without verbose output.
void define_sample(bool& ok) {
  char main_name[] = "MAIN", greeting[] = "GREETING", bye[] = "BYE", dash[] = "-", colors[] = "COLORS",
       red[] = "RED";
  const unsigned char zero[] = {0};
  ok = label_define_table(main_name, "table") && label_define_entry(greeting) &&
       image_put_entry_bytes(zero, 1) && label_define_entry(bye) && image_put_entry_bytes(zero, 1) &&
       label_define_table(dash, "table") && label_define_table(colors, "table") && label_define_entry(red);
}

const char* const SAMPLE_HEADER =
    "#define\tRES_MAIN\t0\t/* table */\r\n"
    "#define\tRES_GREETING\t0\t/* entry */\r\n"
    "#define\tRES_BYE\t1\t/* entry */\r\n"
    "#define\tRES_COLORS\t2\t/* table */\r\n"
    "#define\tRES_RED\t0\t/* entry */\r\n";

TEST_F(Labels, MatchingHeaderIsAcceptedAndLeftAlone) {
  open_existing(SAMPLE_HEADER);
  bool ok = false;
  define_sample(ok);
  EXPECT_TRUE(ok) << g_err;
  EXPECT_EQ(g_err, "");
  EXPECT_EQ(label_count(), 5);
  header_close();
  EXPECT_EQ(read_file(header), SAMPLE_HEADER);
}

TEST_F(Labels, HeaderWordsMaySitBetweenAnyBlanks) {
  // Line feeds alone, spaces for tabs, runs of blanks and form feeds.
  open_existing(
      "  #define RES_MAIN   0 /*\ttable\f*/\n"
      "#define\t\tRES_GREETING\t0\t/* entry */  \r\n"
      "\f#define RES_BYE 1 /* entry */\n"
      "#define RES_COLORS 2 /* table */\n"
      "#define RES_RED 0 /* entry */");  // the last line has no line end
  bool ok = false;
  define_sample(ok);
  EXPECT_TRUE(ok) << g_err;
  EXPECT_EQ(g_err, "");
}

TEST_F(Labels, MismatchReportsBothSides) {
  struct Case {
    const char* second_line;
    const char* expected;  // after "<header> line 2: "
  };
  const Case cases[] = {
      {"#define\tRES_GREETING\t1\t/* entry */\r\n",
       "header file has GREETING 1 entry and label is GREETING 0 entry\r\n"},
      {"#define\tRES_HELLO\t0\t/* entry */\r\n", "header file has HELLO 0 entry and label is GREETING 0 entry\r\n"},
      {"#define\tRES_GREETING\t0\t/* table */\r\n",
       "header file has GREETING 0 table and label is GREETING 0 entry\r\n"},
      {"#define\tRES_greeting\t0\t/* entry */\r\n",
       "header file has greeting 0 entry and label is GREETING 0 entry\r\n"},
      {"#define\tRES_GREETING\t00\t/* entry */\r\n",
       "header file has GREETING 00 entry and label is GREETING 0 entry\r\n"},
      {"#define\tRES_\t0\t/* entry */\r\n", "header file has  0 entry and label is GREETING 0 entry\r\n"},
  };
  for (const Case& c : cases) {
    g_err.clear();
    open_existing(std::string("#define\tRES_MAIN\t0\t/* table */\r\n") + c.second_line);
    ASSERT_TRUE(table("MAIN")) << g_err;
    EXPECT_FALSE(entry("GREETING"));
    EXPECT_EQ(g_err, header + " line 2: " + c.expected) << c.second_line;
    // The label whose line failed is registered all the same.
    EXPECT_EQ(label_count(), 2);
    header_close();
    ASSERT_TRUE(image_create());
  }
}

TEST_F(Labels, NegativeValueIsComparedAsFormatted) {
  open_existing("#define\tRES_A\t0\t/* entry */\r\n");
  EXPECT_FALSE(header_line("A", -3, "entry"));
  EXPECT_EQ(g_err, header + " line 1: header file has A 0 entry and label is A -3 entry\r\n");
}

TEST_F(Labels, MisformattedLines) {
  const char* const lines[] = {
      "#define\tRES_A\t0\t/* entry */ x\r\n",  // seven words
      "#define\tRES_A\t0\t/* entry */ x y z\r\n",  // more than seven
      "#DEFINE\tRES_A\t0\t/* entry */\r\n",    // the first word in capitals
      "#define\tres_A\t0\t/* entry */\r\n",    // the prefix in lower case
      "#define\tRES_A\t0\t/*entry */\r\n",     // no space after the comment start
      "#define\tRES_A\t0\t/* entry*/\r\n",     // no space before the comment end
      "#define\tREA\t0\t/* entry */\r\n",      // shorter than the prefix
      "#define RES_A 0\r\n",                    // too few words
      "/* a comment */\r\n",
      "#define\tRES_A\t0\t// entry */\r\n",
  };
  for (const char* line : lines) {
    g_err.clear();
    open_existing(line);
    EXPECT_FALSE(entry("A")) << line;
    EXPECT_EQ(g_err, header + " line 1: header file is misformatted, use -new to rebuild.\r\n") << line;
    header_close();
  }
}

TEST_F(Labels, BlankLinesAreSkippedAndCounted) {
  open_existing(
      "\r\n"
      " \t\f\r\n"
      "#define\tRES_A\t0\t/* entry */\r\n"
      "\n"
      "\n"
      "#define\tRES_B\t1\t/* entry */\r\n"
      "   \n"
      "junk\r\n");
  ASSERT_TRUE(entry("A")) << g_err;
  ASSERT_TRUE(header_line("B", 1, "entry")) << g_err;
  EXPECT_FALSE(entry("C"));
  EXPECT_EQ(g_err, header + " line 8: header file is misformatted, use -new to rebuild.\r\n");
}

TEST_F(Labels, TooFewLinesFailAtTheFirstMissingOne) {
  open_existing(
      "#define\tRES_A\t0\t/* entry */\r\n"
      "#define\tRES_B\t0\t/* entry */\r\n");
  ASSERT_TRUE(entry("A"));
  ASSERT_TRUE(header_line("B", 0, "entry"));
  const std::string message = header + " line 3: header file is misformatted, use -new to rebuild.\r\n";
  EXPECT_FALSE(entry("C"));
  EXPECT_EQ(g_err, message);
  // Once the end has been met the line number stays.
  g_err.clear();
  EXPECT_FALSE(header_line("D", 0, "entry"));
  EXPECT_EQ(g_err, message);
}

TEST_F(Labels, HeaderOfBlankLinesOrNothing) {
  open_existing("\r\n\r\n");
  EXPECT_FALSE(entry("A"));
  EXPECT_EQ(g_err, header + " line 3: header file is misformatted, use -new to rebuild.\r\n");
  g_err.clear();
  open_existing("");
  EXPECT_FALSE(entry("A"));
  EXPECT_EQ(g_err, header + " line 1: header file is misformatted, use -new to rebuild.\r\n");
}

TEST_F(Labels, LastLineWithoutLineEnd) {
  open_existing(
      "#define\tRES_A\t0\t/* entry */\r\n"
      "#define\tRES_B\t0\t/* entry */");
  ASSERT_TRUE(entry("A"));
  EXPECT_TRUE(header_line("B", 0, "entry")) << g_err;
  EXPECT_FALSE(header_line("C", 0, "entry"));
  EXPECT_EQ(g_err, header + " line 3: header file is misformatted, use -new to rebuild.\r\n");

  // Its words are still checked.
  g_err.clear();
  open_existing("#define\tRES_A\t0\t/* entry */ x");
  EXPECT_FALSE(header_line("A", 0, "entry"));
  EXPECT_EQ(g_err, header + " line 1: header file is misformatted, use -new to rebuild.\r\n");
}

TEST_F(Labels, ExtraLinesAreIgnored) {
  open_existing(
      "#define\tRES_A\t0\t/* entry */\r\n"
      "#define\tRES_B\t1\t/* entry */\r\n"
      "not a header line at all\r\n");
  ASSERT_TRUE(entry("A"));
  EXPECT_TRUE(header_line("B", 1, "entry"));
  header_close();
  EXPECT_EQ(g_err, "");
}

TEST_F(Labels, LongLinesAreCutAndTheirRestDropped) {
  // The first 1024 characters hold a good line; the rest, words and all, is
  // dropped up to the line feed.
  std::string good = "#define\tRES_A\t0\t/* entry */";
  std::string first = good + std::string(1024 - good.size(), ' ') + "extra words here\r\n";
  // A 3000-character line whose first 1024 characters hold seven words.
  std::string seven = "#define RES_C 2 /* entry */ x" + std::string(3000, 'y') + "\n";
  open_existing(first + "#define\tRES_B\t1\t/* entry */\r\n" + seven);
  ASSERT_TRUE(entry("A")) << g_err;
  ASSERT_TRUE(header_line("B", 1, "entry")) << g_err;
  EXPECT_FALSE(header_line("C", 2, "entry"));
  EXPECT_EQ(g_err, header + " line 3: header file is misformatted, use -new to rebuild.\r\n");
  // The dropped rest ran to the end of the file, whose read is line 4.
  g_err.clear();
  EXPECT_FALSE(header_line("D", 3, "entry"));
  EXPECT_EQ(g_err, header + " line 4: header file is misformatted, use -new to rebuild.\r\n");
}

TEST_F(Labels, LongLineCutInsideAWord) {
  // The cut at 1024 characters splits the sixth word; the line's words are
  // those of the first 1024 characters only.
  std::string head = "#define\tRES_A\t0\t/* entry ";
  std::string line = head + std::string(1024 - head.size() - 2, ' ') + "*/" + "trailing\n";
  open_existing(line + "#define\tRES_B\t1\t/* entry */\n");
  EXPECT_TRUE(entry("A")) << g_err;
  EXPECT_TRUE(header_line("B", 1, "entry")) << g_err;
}

TEST_F(Labels, EmptyHeaderNameReadsStandardInput) {
  std::string path = dir + "/stdin.h";
  write_file(path, "#define\tRES_A\t0\t/* entry */\r\n");
  ASSERT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);
  set_header_name("");
  settings_edit().new_header = false;
  ASSERT_TRUE(header_open()) << g_err;
  EXPECT_TRUE(entry("A")) << g_err;
  EXPECT_FALSE(entry("B"));
  EXPECT_EQ(g_err, " line 2: header file is misformatted, use -new to rebuild.\r\n");
}

// Whole compiles: the header file as -new writes it and as a later compile
// checks it.
class LabelsCompile : public ::testing::Test {
 protected:
  void SetUp() override { dir = make_scratch_dir(); }
  RunResult tabforge(const std::vector<std::string>& args) { return run_program(TABFORGE_EXE, args, dir); }
  std::string dir;
};

const char* const COMPILE_SOURCE =
    "table MAIN\n"
    "  GREETING \"Hello\"\n"
    "  BYE      \"Bye\"\n"
    "table -\n"
    "  - 1\n"
    "menu COLORS\n"
    "  RED 5\n"
    "  ABCDEFGHIJKLMNOPQRS 6\n"
    "  AGAIN ABCDEFGHIJKLMNOP\n";

TEST_F(LabelsCompile, NewHeaderThenAMatchingCheck) {
  write_file(dir + "/prog.src", COMPILE_SOURCE);
  RunResult r = tabforge({"-f", "a", "-new", "prog.src"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string expected = define_line("MAIN", 0, "table") + define_line("GREETING", 0, "entry") +
                               define_line("BYE", 1, "entry") + define_line("COLORS", 2, "table") +
                               define_line("RED", 0, "entry") + define_line("ABCDEFGHIJKLMNOP", 1, "entry") +
                               define_line("AGAIN", 2, "entry");
  EXPECT_EQ(read_file(dir + "/prog.h"), expected);

  r = tabforge({"-f", "a", "prog.src"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir + "/prog.h"), expected);
}

TEST_F(LabelsCompile, SwappedEntriesFailTheCheck) {
  write_file(dir + "/prog.src", COMPILE_SOURCE);
  ASSERT_EQ(tabforge({"-f", "a", "-new", "prog.src"}).status, 0);
  const std::string header = read_file(dir + "/prog.h");
  write_file(dir + "/prog.src",
             "table MAIN\n"
             "  BYE      \"Bye\"\n"
             "  GREETING \"Hello\"\n");
  RunResult r = tabforge({"-f", "a", "prog.src"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "prog.h line 2: header file has GREETING 0 entry and label is BYE 0 entry\r\n");
  EXPECT_EQ(read_file(dir + "/prog.h"), header);
}

// A header line holding one character that is not a blank is no blank line:
// between two good lines it is misformatted, and the compile stops there.
TEST_F(LabelsCompile, LoneCharacterLineIsNotBlank) {
  write_file(dir + "/prog.src", "table T\n  A 1\n  B 2\n");
  // T's line verified, A's refused before its value: table 0 closes empty.
  const std::string stopped = resource_header(1, {134}) + bytes({0, 0});
  for (const char* lone : {"x\r\n", "x\n", "\tx\f\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(lone));
    const std::string header = define_line("T", 0, "table") + lone + define_line("A", 0, "entry") +
                               define_line("B", 1, "entry");
    write_file(dir + "/prog.h", header);
    RunResult r = tabforge({"-f", "a", "prog.src"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "prog.h line 2: header file is misformatted, use -new to rebuild.\r\n");
    EXPECT_EQ(read_file(dir + "/prog.ri"), stopped);
    EXPECT_EQ(read_file(dir + "/prog.h"), header);
  }
}

// U and NA share a slot of the index that finds labels by name, so the one
// defined second is found only past the first. The slot is the low ten bits
// of the name's FNV-1a hash, and the low ten bits of each step depend only
// on the low ten bits before it: from the basis 0x1c5, U gives 0x1c5 ^ 0x55
// = 0x190; N gives (0x1c5 ^ 0x4e) * 0x193 = 0x1d1 (mod 0x400), and A then
// 0x1d1 ^ 0x41 = 0x190. Both names reach the last multiply with 0x190.
TEST_F(LabelsCompile, NamesSharingAnIndexSlot) {
  write_file(dir + "/prog.src",
             "table T\n"
             "  U 5\n"
             "  NA 6\n"
             "  V NA\n"
             "  W U\n"
             "  NA 7\n");
  RunResult r = tabforge({"-f", "a", "-new", "prog.src"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "prog.src line 6: duplicate label 'NA'.\r\n");
  // V holds NA's number, 1, and W holds U's, 0.
  EXPECT_EQ(read_file(dir + "/prog.ri"), resource_file({{"\x05", "\x06", "\x01", std::string(1, '\0')}}));
  EXPECT_EQ(read_file(dir + "/prog.h"), define_line("T", 0, "table") + define_line("U", 0, "entry") +
                                            define_line("NA", 1, "entry") + define_line("V", 2, "entry") +
                                            define_line("W", 3, "entry"));
}

// A label not found is reported by the lookup and then by the value handler.
TEST_F(LabelsCompile, OnlyEarlierLabelsUnderTheirCutNamesAreFound) {
  struct Case {
    const char* source;
    const char* err;
  };
  const Case cases[] = {
      {"table T\n  FIRST LATER\n  LATER 1\n",
       "prog.src line 2: label 'LATER' not found.\r\n"
       "prog.src line 2: invalid value 'LATER':\r\nmust be number, symbol, or 'key' or string.\r\n"},
      {"table T\n  ABCDEFGHIJKLMNOPQ 1\n  C ABCDEFGHIJKLMNOPQ\n",
       "prog.src line 3: label 'ABCDEFGHIJKLMNOPQ' not found.\r\n"
       "prog.src line 3: invalid value 'ABCDEFGHIJKLMNOPQ':\r\nmust be number, symbol, or 'key' or string.\r\n"},
  };
  for (const Case& c : cases) {
    write_file(dir + "/prog.src", c.source);
    RunResult r = tabforge({"-f", "a", "-new", "prog.src"});
    EXPECT_EQ(r.status, 1) << c.source;
    EXPECT_EQ(r.err, c.err) << c.source;
  }
}

// A carriage return inside a header line separates words as a blank does
// and counts among the 1024 characters of the line; before the line feed of
// a CR LF line it is one more separator. A header read from standard input
// (an empty -h value) follows the same rule.
TEST_F(LabelsCompile, CarriageReturnsInHeaderLines) {
  const std::string source = "table T\nA 1\n";
  const std::string entry_line = "#define\tRES_A\t0\t/* entry */\r\n";
  const std::string line27 = "#define\tRES_T\t0\t/* table */";
  ASSERT_EQ(line27.size(), 27u);
  // Table 0 with entry A = 1: its byte at 134, then the directory 2, 134, 135.
  const std::string compiled = resource_header(1, {135}) + bytes({1, 2, 0, 134, 0, 135, 0});
  const std::string summary = "1 tables, largest has 3 entries, 3 entries, 2 labels, 141 bytes\r\n";
  // The line of T refused: table 0 was opened and is closed empty, a 0 word.
  const std::string stopped = resource_header(1, {134}) + bytes({0, 0});
  struct Case {
    const char* what;
    std::string header;
    bool verifies;  // else line 1 is misformatted
  };
  const Case cases[] = {
      {"CR LF lines", define_line("T", 0, "table") + define_line("A", 0, "entry"), true},
      {"a return between two words", "#define\rRES_T\t0\t/* table */\r\n" + entry_line, true},
      {"a return inside a word: seven words", "#define\tRES_T\t0\t/* ta\rble */\r\n" + entry_line, false},
      {"996 returns: x is character 1024", line27 + std::string(996, '\r') + "x\n" + entry_line, false},
      {"997 returns: x is past the line", line27 + std::string(997, '\r') + "x\n" + entry_line, true},
      {"1000 returns: x is past the line", line27 + std::string(1000, '\r') + "x\n" + entry_line, true},
  };
  for (const Case& c : cases) {
    for (bool from_stdin : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (from_stdin ? ", standard input" : ", header file"));
      const std::string d = make_scratch_dir();
      write_file(d + "/s.src", source);
      // With -h "" the file s.h is not read: it would not verify.
      write_file(d + "/s.h", from_stdin ? "junk\n" : c.header);
      std::vector<std::string> args = {"-f", "a"};
      if (from_stdin) args.insert(args.end(), {"-h", ""});
      args.push_back("s.src");
      RunResult r = run_program(TABFORGE_EXE, args, d, from_stdin ? c.header : "");
      if (c.verifies) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, summary);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file(d + "/s.ri"), compiled);
      } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string(from_stdin ? "" : "s.h") +
                             " line 1: header file is misformatted, use -new to rebuild.\r\n");
        EXPECT_EQ(read_file(d + "/s.ri"), stopped);
      }
      EXPECT_EQ(read_file(d + "/s.h"), from_stdin ? "junk\n" : c.header);
    }
  }
}

}  // namespace
