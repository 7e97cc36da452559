// tabforge -decompile as a user runs it: the source it prints for a small
// file, worked out by hand; the bundled example rebuilt through it; and
// the files and header files it refuses, with their messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "capture.h"
#include "e2e.h"
#include "expected.h"

namespace {

using Tables = std::vector<std::vector<std::string>>;

// The 768 bytes of a font map with the given glyphs (code, three bytes).
std::string font_map(const std::vector<std::pair<int, std::string>>& glyphs) {
  std::string map(768, '\0');
  for (const auto& [code, bits] : glyphs) map.replace(3 * code, 3, bits);
  return map;
}

// A scratch directory holding s.ri and, unless empty, s.h.
std::string files(const std::string& ri, const std::string& header) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/s.ri", ri);
  if (!header.empty()) write_file(dir + "/s.h", header);
  return dir;
}

RunResult decompile(const std::string& dir) { return run_program(TABFORGE_EXE, {"-decompile", "s"}, dir); }

// Compiles the printed source as t.src with -new; true when t.ri equals
// s.ri.
bool rebuilds(const std::string& dir, const std::string& printed) {
  write_file(dir + "/t.src", printed);
  RunResult r = run_program(TABFORGE_EXE, {"-f", "q", "-new", "t.src"}, dir);
  return r.status == 0 && read_file(dir + "/t.ri") == read_file(dir + "/s.ri");
}

// Table 0: the string Hi!, a string with a tab and a quote, the number 5
// and the number -2. Table 1, without a label: the key ^S, the key
// ab^59^:1 (a code 1 before a digit is written ^:), the bytes 1 2 3, the
// words -1 1000, an entry of no bytes and a label on no entry after the
// last one. Table 2: a font map with glyphs 1 and 65.
//
// Offsets: table 0's entries at 134 (4 bytes), 138 (6), 144 (1) and 145
// (2), its directory of 6 words at 147: 25 bytes. Table 1's at 159 (2), 161
// (10), 171 (3), 174 (4) and 178 (0), its directory of 7 words at 178: 33
// bytes. Table 2's font map at 192, its directory of 3 words at 960: 774
// bytes, and the file ends at 966.
TEST(Decompile, SmallFileExactSource) {
  const std::string glyph_a = bytes({0x69, 0xF9, 0x90});  // rows 6 9 F 9 9 0
  const std::string glyph_1 = bytes({0xF0, 0xF0, 0xF0});  // rows F 0 F 0 F 0
  const Tables tables = {
      {std::string("Hi!\0", 4), std::string("a\tb\"c\0", 6), "\x05", bytes({0xFE, 0xFF})},
      {bytes({0x13, 0}), bytes({'a', 0, 'b', 0, 59, 1, 1, 1, '1', 0}), bytes({1, 2, 3}),
       bytes({0xFF, 0xFF, 0xE8, 0x03}), ""},
      {font_map({{65, glyph_a}, {1, glyph_1}})},
  };
  const std::string header = define_line("TEXTS", 0, "table") + define_line("HELLO", 0, "entry") +
                             define_line("NUM", 2, "entry") + define_line("KEY", 0, "entry") +
                             define_line("LAST", 5, "entry") + define_line("FONT", 2, "table") +
                             define_line("FONTMAP", 0, "entry");
  const std::string dir = files(resource_file(tables), header);
  ASSERT_EQ(read_file(dir + "/s.ri").size(), 966u);

  const std::string expected =
      "# s.ri: 3 tables, 966 bytes; labels from s.h\n"
      "\n"
      "table TEXTS  # table 0: 4 entries, 25 bytes\n"
      "  HELLO \"Hi!\"  # entry 0 at 134: 4 bytes\n"
      "  -     \"a\\tb\\\"c\"  # entry 1 at 138: 6 bytes\n"
      "  NUM   5  # entry 2 at 144: 1 byte\n"
      "  -     -2  # entry 3 at 145: 2 bytes\n"
      "\n"
      "table -  # table 1: 5 entries, 33 bytes\n"
      "  KEY  key \"^S\"  # entry 0 at 159: 2 bytes\n"
      "  -    key \"ab^59^:1\"  # entry 1 at 161: 10 bytes\n"
      "  -    list8 1 2 3 .  # entry 2 at 171: 3 bytes\n"
      "  -    list16 -1 1000 .  # entry 3 at 174: 4 bytes\n"
      "  -    key \"\"  # entry 4 at 178: 0 bytes\n"
      "  LAST list8 .  # a label on no entry\n"
      "\n"
      "glyph 1 \"\"\n"
      "  \"XXXX\"\n  \"    \"\n  \"XXXX\"\n  \"    \"\n  \"XXXX\"\n  \"    \"\n"
      "glyph 65 \"\"\n"
      "  \" XX \"\n  \"X  X\"\n  \"XXXX\"\n  \"X  X\"\n  \"X  X\"\n  \"    \"\n"
      "\n"
      "table FONT  # table 2: 1 entry, 774 bytes\n"
      "  FONTMAP list8 fontmap .  # entry 0 at 192: 768 bytes, the font map\n";
  RunResult r = decompile(dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, crlf(expected));

  // The printed text, carriage returns and all, rebuilds both files.
  write_file(dir + "/t.src", r.out);
  RunResult again = run_program(TABFORGE_EXE, {"-f", "a", "-new", "t.src"}, dir);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(read_file(dir + "/t.ri"), read_file(dir + "/s.ri"));
  EXPECT_EQ(read_file(dir + "/t.h"), header);
}

// The form chosen for an entry's bytes, each case a file of one table with
// that one entry: the value as it stands on the entry's line.
TEST(Decompile, ValueForms) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "key \"\""},                                   // no bytes: only a key has none
      {bytes({0}), "0"},                                  // a number before the empty string
      {bytes({0x7F}), "127"},
      {bytes({0x80}), "list8 128 ."},                     // 128 takes two bytes as a number
      {bytes({0x80, 0}), "128"},
      {bytes({0x7F, 0}), "list16 127 ."},                 // 127 takes one byte as a number
      {bytes({0, 0}), "list16 0 ."},
      {bytes({5, 0}), "key \"^E\""},                      // one control letter: a key
      {bytes({0xFF, 0xFF}), "-1"},
      {bytes({'A', 0}), "\"A\""},
      {bytes({0x80, 'X', 0}), "\"\\x80X\""},                // half of it printable
      {bytes({1, 2, 0}), "list8 1 2 0 ."},
      {bytes({'^', '$', 0}), "list8 94 36 0 ."},          // ^$ would take the code page
      {bytes({'^', '^', '$', 0}), "\"^^$\""},             // the escape scan takes ^^ together
      {bytes({13, 0}), "\"\\r\""},
      {bytes({59, 1}), "315"},                            // also the key ^59: the number comes first
      {bytes({59, 1, 60, 1}), "key \"^59^60\""},
      {bytes({1, 1, '5', 0}), "key \"^:5\""},             // code 1 before a digit
      {bytes({13, 1, '5', 0, 'x', 0}), "list16 269 53 120 ."},  // ^135 would be one code
      // Words of numbers near 0 a source writes, their high bytes near 00
      // or FF; two small bytes together read as bytes.
      {bytes({0xE8, 0x03, 0xD0, 0x07, 0xFF, 0xFF}), "list16 1000 2000 -1 ."},
      {bytes({0x2C, 0x01, 0x14, 0x05}), "list16 300 1300 ."},
      {bytes({0x2C, 0x01, 0x90, 0x01}), "key \"^44^144\""},  // codes of a key come first
      {bytes({0x00, 0x02, 0xD4, 0xFE}), "list16 512 -300 ."},
      {bytes({1, 2, 3, 4}), "list8 1 2 3 4 ."},
      {bytes({10, 20, 30, 40}), "list8 10 20 30 40 ."},
      {bytes({'^', 0, 'A', 0}), "key \"^=A\""},
      {bytes({0x1C, 0, 'a', 0}), "key \"^\\\\a\""},
      {bytes({'"', 0, '\\', 0}), "key \"\\\"\\\\\""},
  };
  for (const auto& [entry, value] : cases) {
    SCOPED_TRACE(value);
    const std::string dir = files(resource_file({{entry}}), "");
    RunResult r = decompile(dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string line = "  - " + value + "  # entry 0 at 134: " + std::to_string(entry.size()) +
                             (entry.size() == 1 ? " byte\r\n" : " bytes\r\n");
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    EXPECT_TRUE(rebuilds(dir, r.out));
  }
  // 768 characters and a zero: too long for a string, and not a font map.
  const std::string dir = files(resource_file({{std::string(768, 'a') + '\0'}}), "");
  RunResult r = decompile(dir);
  EXPECT_NE(r.out.find("  - list8  # entry 0 at 134: 769 bytes\r\n    97 97 97"), std::string::npos);
  EXPECT_TRUE(rebuilds(dir, r.out));
}

// The bundled example, for both of its configurations: compiled, its
// resource file and header decompiled, and the source printed compiled
// again gives both files byte for byte.
TEST(Decompile, BundledExampleRoundTrip) {
  for (const char* config : {"a", "b"}) {
    SCOPED_TRACE(config);
    const std::string dir = make_scratch_dir();
    write_file(dir + "/demo.src", read_file(std::string(EXAMPLES_DIR) + "/demo.src"));
    write_file(dir + "/strings.inc", read_file(std::string(EXAMPLES_DIR) + "/strings.inc"));
    ASSERT_EQ(run_program(TABFORGE_EXE, {"-f", config, "-new", "demo.src"}, dir).status, 0);
    RunResult r = run_program(TABFORGE_EXE, {"-decompile", "demo.src"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("labels from demo.h"), std::string::npos);
    write_file(dir + "/back.src", r.out);
    ASSERT_EQ(run_program(TABFORGE_EXE, {"-f", "x", "-new", "back.src"}, dir).status, 0);
    EXPECT_EQ(read_file(dir + "/back.ri"), read_file(dir + "/demo.ri"));
    EXPECT_EQ(read_file(dir + "/back.h"), read_file(dir + "/demo.h"));
  }
}

// The example of the language guide is what the program prints for the
// guide's worked file and its header.
TEST(Decompile, LanguageGuideExample) {
  std::ifstream guide(std::string(TESTS_DIR) + "/../docs/language.md");
  std::string line, shown;
  bool section = false, inside = false;
  while (std::getline(guide, line)) {
    if (line.rfind("## ", 0) == 0) section = line.find("-decompile") != std::string::npos;
    if (!section) continue;
    if (line.rfind("```", 0) == 0) {
      if (inside) break;
      inside = true;
    } else if (inside) {
      shown += line + "\n";
    }
  }
  ASSERT_FALSE(shown.empty());
  const std::string dir = make_scratch_dir();
  write_file(dir + "/t.ri", resource_file({{"\x05", std::string("AB\0", 3)}}));
  write_file(dir + "/t.h", define_line("T", 0, "table"));
  RunResult r = run_program(TABFORGE_EXE, {"-decompile", "t"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, crlf(shown));
}

// -o and -h name the files as for -dump and a compile; without a header
// file the tables and entries have no labels.
TEST(Decompile, NamesAndNoHeader) {
  const std::string dir = files(resource_file({{"\x05"}}), "");
  write_file(dir + "/other.h", define_line("ONE", 0, "entry"));
  RunResult plain = decompile(dir);
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, crlf("# s.ri: 1 table, 141 bytes\n\n"
                            "table -  # table 0: 1 entry, 7 bytes\n"
                            "  - 5  # entry 0 at 134: 1 byte\n"));
  RunResult named = run_program(TABFORGE_EXE, {"-decompile", "-o", "s.ri", "-h", "other.h", "x.src"}, dir);
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.err, "");
  EXPECT_EQ(named.out, crlf("# s.ri: 1 table, 141 bytes; labels from other.h\n\n"
                            "table -  # table 0: 1 entry, 7 bytes\n"
                            "  ONE 5  # entry 0 at 134: 1 byte\n"));
}

// A header file named with -h is meant to give the labels: one that cannot
// be read is reported and nothing is printed, where the default header (the
// name with .h) may be missing, as above. -h s.h names the default file,
// but on the command line.
TEST(Decompile, HeaderNamedWithHMustBeReadable) {
  const std::string ri = resource_file({{"\x05"}});
  const std::string dir = files(ri, "");
  ASSERT_EQ(mkdir((dir + "/adir").c_str(), 0755), 0);
  write_file(dir + "/locked.h", define_line("ONE", 0, "entry"));
  ASSERT_EQ(chmod((dir + "/locked.h").c_str(), 0), 0);
  struct Case {
    const char* what;
    std::string header;  // the -h value
  };
  std::vector<Case> cases = {
      {"missing", "missing.h"},
      {"a directory", "adir"},
      {"the default name, missing", "s.h"},
      {"in a missing directory", "nodir/s.h"},
  };
  // Only where this user cannot read it (root can).
  if (access((dir + "/locked.h").c_str(), R_OK) != 0) cases.push_back({"unreadable", "locked.h"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r = run_program(TABFORGE_EXE, {"-decompile", "-h", c.header, "s"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Cannot open header file '" + c.header + "'.\r\n");
    EXPECT_EQ(read_file(dir + "/s.ri"), ri);
    EXPECT_FALSE(file_exists(dir + "/s.h"));
    EXPECT_FALSE(file_exists(dir + "/missing.h"));
  }
}

// Damaged files get the messages of -dump, and nothing on standard output.
TEST(Decompile, DamagedFilesAsTheListingReportsThem) {
  const std::string one = resource_file({{"\x05", std::string("AB\0", 3)}});  // 146 bytes, directory at 138
  struct Case {
    const char* what;
    std::string ri;       // "" for no file
    std::string message;  // standard error of both runs
  };
  const std::string damaged = "Resource file s.ri is damaged: ";
  const std::vector<Case> cases = {
      {"no file", "", "Unable to load resource file s.ri\r\n"},
      {"no tables: 134 bytes", resource_file({}), "Unable to load resource file s.ri\r\n"},
      {"wrong significator", patched(one, 0, {0xFB}), "Unable to load resource file s.ri\r\n"},
      {"wrong version", patched(one, 1, {2}), "Unable to load resource file s.ri\r\n"},
      {"65 tables", patched(one, 2, {65, 0}), damaged + "the table count 65 is too large.\r\n"},
      {"slot past the end", patched(one, 4, {0x90, 0x01}), damaged + "table 0 lies outside the file.\r\n"},
      {"count word 300", patched(one, 138, {0x2C, 0x01}), damaged + "the entry directory of table 0 is too large.\r\n"},
      {"entries reversed", patched(one, 140, {0x88, 0x00}), damaged + "table 0 entry 0 ends before it starts.\r\n"},
      {"entry past the end", patched(one, 144, {0x00, 0x10}), damaged + "table 0 entry 1 lies outside the file.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = make_scratch_dir();
    if (!c.ri.empty()) write_file(dir + "/s.ri", c.ri);
    RunResult r = decompile(dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(run_program(TABFORGE_EXE, {"-dump", "s"}, dir).err, c.message);
  }
}

// Files that -dump lists but that no compile writes: no source rebuilds
// them, and the reason says what is out of place.
TEST(Decompile, FilesNoSourceRebuilds) {
  const std::string one = resource_file({{"\x05"}});  // 141 bytes, directory at 135
  std::string count_one = resource_header(1, {134}) + bytes({1, 0, 0x86, 0});
  std::string gap = resource_header(1, {136}) + bytes({0, 5, 2, 0, 135, 0, 136, 0});
  std::string late_directory = resource_header(1, {136}) + bytes({5, 0, 2, 0, 134, 0, 135, 0});
  // Table 1's directory one byte after table 0, at 142 instead of 141.
  std::string late_empty = resource_file({{"\x05"}, {}}).substr(0, 141) + bytes({0, 0, 0});
  late_empty[6] = static_cast<char>(142);
  std::string stray_slot = one;
  stray_slot[4 + 2 * 5] = 7;
  std::string longer = resource_file({{std::string(16244, 'x')}}) + "z";
  const std::string prefix = "Resource file s.ri cannot be recreated: ";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {one + "xyz", "it has 3 bytes after its last table, from offset 141"},
      {count_one, "the entry directory of table 0 has the count 1, which no table has"},
      {gap, "table 0 begins at 135, not at 134"},
      {late_directory, "the entry directory of table 0 is at 136, not right after its entries at 135"},
      {late_empty, "the entry directory of table 1 is at 142, not at 141"},
      {stray_slot, "the slot of table 5 holds 7, but the table count is 1"},
      {longer, "it is longer than 16384 bytes"},
  };
  for (const auto& [ri, why] : cases) {
    SCOPED_TRACE(why);
    const std::string dir = files(ri, "");
    RunResult r = decompile(dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, prefix + why + ".\r\n");
  }
}

// A header file that does not fit the resource file is reported with its
// line and left out whole: the source is printed without labels, and it
// still rebuilds the resource file.
TEST(Decompile, HeaderThatDoesNotFit) {
  const std::string ri = resource_file({{"\x05", std::string("AB\0", 3)}, {}});
  const std::string left_out = "; no labels are taken from the header file.\r\n";
  std::string many;  // 513 labels, all of entry 0
  for (int i = 0; i < 513; i++) many += define_line("E" + std::to_string(i), 0, "entry");
  struct Case {
    std::string header;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"junk\n", "s.h line 1: 'junk' is not a line that tabforge writes"},
      {define_line("A", 0, "entry") + "\n#define RES_B 1 /* entry */\n",
       "s.h line 3: '#define RES_B 1 /* entry */' is not a line that tabforge writes"},
      {define_line("T", 2, "table"), "s.h line 1: '#define\tRES_T\t2\t/* table */' names table 2, but the table count "
                                     "of the resource file is 2"},
      {define_line("T", 1, "table") + define_line("U", 0, "table"),
       "s.h line 2: '#define\tRES_U\t0\t/* table */' names table 0 after a label of table 1"},
      {define_line("T", 1, "table") + define_line("E", 1, "entry"),
       "s.h line 2: '#define\tRES_E\t1\t/* entry */' names entry 1, but table 1 has only 0 entries"},
      {define_line("E", 3, "entry") + define_line("T", 1, "table"),
       "s.h line 1: '#define\tRES_E\t3\t/* entry */' names entry 3, but table 0 has only 2 entries"},
      {define_line("E", 0, "entry") + define_line("T", 0, "table"),
       "s.h line 1: '#define\tRES_E\t0\t/* entry */' names an entry before table 0, and no table can hold it"},
      {define_line("T", 0, "table") + define_line("A", 1, "entry") + define_line("B", 0, "entry") +
           define_line("U", 1, "table"),
       "s.h line 3: '#define\tRES_B\t0\t/* entry */' names entry 0 of table 0 after its entry 1"},
      {define_line("A", 2, "entry") + define_line("B", 1, "entry"),
       "s.h line 2: '#define\tRES_B\t1\t/* entry */' names entry 1, which none of tables 0 to 1 holds in this order"},
      {define_line("A", 0, "entry") + define_line("A", 1, "entry"),
       "s.h line 2: '#define\tRES_A\t1\t/* entry */' repeats a label of an earlier line"},
      {many, "s.h line 513: '#define\tRES_E512\t0\t/* entry */' is one label more than a compile takes"},
      {define_line("a", 0, "entry"), "s.h line 1: '#define\tRES_a\t0\t/* entry */' is not a line that tabforge writes"},
      {define_line("A", 7, "entry").substr(0, 20),
       "s.h line 1: '#define\tRES_A\t7\t/* e' is not a line that tabforge writes"},
      // The number as a compile writes it: no leading zero, though 01 would
      // name entry 1, which the file has.
      {define_line("T", 0, "table") + "#define\tRES_BYE\t01\t/* entry */\r\n",
       "s.h line 2: '#define\tRES_BYE\t01\t/* entry */' is not a line that tabforge writes"},
      // Anything after the closing " */", even one blank.
      {define_line("T", 0, "table") + "#define\tRES_BYE\t1\t/* entry */ extra\r\n",
       "s.h line 2: '#define\tRES_BYE\t1\t/* entry */ extra' is not a line that tabforge writes"},
      {"#define\tRES_T\t0\t/* table */ \n" + define_line("BYE", 1, "entry"),
       "s.h line 1: '#define\tRES_T\t0\t/* table */ ' is not a line that tabforge writes"},
      // A line longer than the 1024 characters read of it is shown cut there.
      {define_line("T", 0, "table") + std::string(1500, 'x') + "\n" + define_line("BYE", 1, "entry"),
       "s.h line 2: '" + std::string(1024, 'x') + "' is not a line that tabforge writes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string dir = files(ri, c.header);
    RunResult r = decompile(dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.message + left_out);
    EXPECT_EQ(r.out.substr(0, 25), "# s.ri: 2 tables, 148 byt");
    EXPECT_EQ(r.out.find("labels from"), std::string::npos);
    EXPECT_TRUE(rebuilds(dir, r.out));
  }
}

// An over-long header line has its rest dropped up to its line end and no
// further: from a pipe whose writer holds it open after the next line, the
// report and the source come at once. Reading on to the end of the file
// would wait for a writer that never closes, until the run is killed.
TEST(Decompile, OverLongHeaderLineReadFromAPipe) {
  const std::string dir = files(resource_file({{"\x05"}}), "");
  const std::string fifo = dir + "/s.h";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading and writing, the pipe opens at once and stays open
  // for writing while the program reads it.
  const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string lines = std::string(1500, 'x') + "\n" + define_line("T", 0, "table");
  ASSERT_EQ(write(writer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  run_limits({4u << 20, 10});
  RunResult r = decompile(dir);
  close(writer);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "s.h line 1: '" + std::string(1024, 'x') +
                       "' is not a line that tabforge writes; no labels are taken from the header file.\r\n");
  EXPECT_EQ(r.out, crlf("# s.ri: 1 table, 141 bytes\n\n"
                        "table -  # table 0: 1 entry, 7 bytes\n"
                        "  - 5  # entry 0 at 134: 1 byte\n"));
}

// Standard error and standard output in one pipe, as "2>&1" gives them:
// the report of the header comes before the source, as when each stream
// is written at once, although the compile in memory runs between them
// with its messages dropped.
TEST(Decompile, ReportAndSourceInOnePipeKeepTheirOrder) {
  const std::string dir = files(resource_file({{"\x05"}}), "junk\n");
  RunResult apart = decompile(dir);
  EXPECT_EQ(apart.err, "s.h line 1: 'junk' is not a line that tabforge writes; no labels are taken from the header "
                       "file.\r\n");
  ASSERT_NE(apart.out, "");
  RunResult joined = run_program("/bin/sh", {"-c", std::string("exec '") + TABFORGE_EXE + "' -decompile s 2>&1"}, dir);
  EXPECT_EQ(joined.status, 0);
  EXPECT_EQ(joined.out, apart.err + apart.out);
  EXPECT_EQ(joined.err, "");
}

// Headers that fit although the header cannot say which table an entry
// label belongs to: tables 0 and 1 have no label, and B goes on to table
// 1 because its number falls; blank lines are passed over, as
// the header check of a compile passes over them; two labels on one entry
// and one past the last entry come from values a compile left out.
TEST(Decompile, HeaderLabelsOfTablesWithoutLabels) {
  const std::string ri = resource_file({{"\x05", "\x06"}, {"\x07"}, {}});
  const std::string header = define_line("A", 1, "entry") + "\r\n" + define_line("B", 0, "entry") +
                             define_line("C", 0, "entry") + define_line("D", 1, "entry") +
                             define_line("T", 2, "table");
  const std::string dir = files(ri, header);
  RunResult r = decompile(dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, crlf("# s.ri: 3 tables, 153 bytes; labels from s.h\n\n"
                        "table -  # table 0: 2 entries, 10 bytes\n"
                        "  - 5  # entry 0 at 134: 1 byte\n"
                        "  A 6  # entry 1 at 135: 1 byte\n"
                        "\n"
                        "table -  # table 1: 1 entry, 7 bytes\n"
                        "  B list8 .  # a label on no entry\n"
                        "  C 7  # entry 0 at 144: 1 byte\n"
                        "  D list8 .  # a label on no entry\n"
                        "\n"
                        "table T  # table 2: 0 entries, 2 bytes\n"));
  write_file(dir + "/t.src", r.out);
  ASSERT_EQ(run_program(TABFORGE_EXE, {"-f", "a", "-new", "t.src"}, dir).status, 0);
  EXPECT_EQ(read_file(dir + "/t.ri"), ri);
  EXPECT_EQ(read_file(dir + "/t.h"), define_line("A", 1, "entry") + define_line("B", 0, "entry") +
                                         define_line("C", 0, "entry") + define_line("D", 1, "entry") +
                                         define_line("T", 2, "table"));
}

// -decompile lists like -dump, so it needs no -f and goes with neither
// -dump nor -new; the option is matched ignoring case.
TEST(Decompile, CommandLine) {
  const std::string dir = files(resource_file({{"\x05"}}), "");
  RunResult upper = run_program(TABFORGE_EXE, {"-DECOMPILE", "s"}, dir);
  EXPECT_EQ(upper.status, 0);
  EXPECT_EQ(upper.err, "");
  RunResult dump = run_program(TABFORGE_EXE, {"-decompile", "-dump", "s"}, dir);
  EXPECT_EQ(dump.status, 1);
  EXPECT_EQ(dump.out, "");
  EXPECT_EQ(dump.err, "You may not supply -decompile with -dump.\r\n");
  RunResult fresh = run_program(TABFORGE_EXE, {"-new", "-decompile", "s"}, dir);
  EXPECT_EQ(fresh.status, 1);
  EXPECT_EQ(fresh.err, "You may not supply -decompile with -new.\r\n");
  RunResult none = run_program(TABFORGE_EXE, {"-decompile", "-v"}, dir);
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "You must specify an input file.\r\n");
}

}  // namespace
