// tabforge's command line and compile driver: the built program run in a
// scratch directory, with both streams, the exit status and the files that
// appear checked byte for byte; and the settings parse run in-process.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "capture.h"
#include "driver.h"
#include "e2e.h"
#include "expected.h"
#include "fmt.h"
#include "settings.h"
#include "version.h"

namespace {

std::string usage() {
  return crlf(
      "Resource file compilation program\n"
      "usage is: tabforge [options] <source>\n"
      "options are:\n"
      "\t[-c|codepage] <what> specify a code page\n"
      "\t[-dump]\t\tdump an existing file\n"
      "\t[-f|for] <what>\tconfiguration to convert for\n"
      "\t[-gc|glyphcheck] check glyph abbrevs to see if they were defined\n"
      "\t[-gl|glyphlist] list glyph abbrevs as encountered\n"
      "\t[-h|header] <file> specifies an alternate header file\n"
      "\t[-l|language] <what> specify a language\n"
      "\t[-new]\t\tbuild a new header file\n"
      "\t[-o] <file>\tspecifies an alternate output file\n"
      "\t[-v|verbose]\tbe verbose about what you are doing\n" +
      std::string(VERSION_BLOCK));
}

// What --help prints: every option on a line of its own, then the version.
std::string help() {
  return crlf(
      "Resource file compilation program\n"
      "usage: tabforge [options] <source>\n"
      "  -c, -codepage <what>   code page for the ^$ escape\n"
      "  -charset <name>        store the strings, written in UTF-8, in the code page <name>\n"
      "  -compare <old.ri>      print what changed from <old.ri> to the resource file <source>\n"
      "  -compare-labels <old.ri> the same, only how the labels of the headers changed\n"
      "  -compare-values <old.ri> the same, only how the tables and entries changed\n"
      "  -decompile             print a source that rebuilds the resource file\n"
      "  -deps <file>           write a dependency file for make and ninja\n"
      "  -diagnostics <shape>   diagnostics as classic (the default), gnu or json\n"
      "  -dump                  list an existing resource file instead of compiling\n"
      "  -f, -for <what>        configuration to compile for (its first letter)\n"
      "  -gc, -glyphcheck       report glyph aliases that have no glyph\n"
      "  -gl, -glyphlist        list the glyph aliases as they are met\n"
      "  -h, -header <file>     header file name (default: the source's, with .h)\n"
      "  -i, -include <dir>     a directory of include files (repeatable, at most 32)\n"
      "  -ifchanged             leave outputs whose bytes would not change untouched\n"
      "  -l, -language <what>   language for the ^% escape\n"
      "  -new                   write the header file afresh\n"
      "  -o <file>              resource file name (default: the source's, with .ri)\n"
      "  -oldh, -oldheader <file> header file of <old.ri> for -compare (default: its name with .h)\n"
      "  -q, -quiet             print no summary line\n"
      "  -strict                fail the compile on any warning\n"
      "  -v, -verbose           trace the compile\n"
      "  -warn                  warn of mistakes that compile into wrong data\n"
      "  --help                 this list\n"
      "  --version              the version\n" +
      std::string(VERSION_BLOCK));
}

// The names in a directory, without "." and "..".
std::set<std::string> dir_names(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.insert(n);
  }
  closedir(d);
  return names;
}

// One table, no labels, one entry holding the number 5: the entry at 134,
// its directory (count 2, offset 134, end 135) at 135.
const char FIVE_SOURCE[] = "table - - 5\n";
std::string five_file() { return resource_header(1, {135}) + bytes({5, 2, 0, 134, 0, 135, 0}); }
const char FIVE_SUMMARY[] = "1 tables, largest has 3 entries, 3 entries, 0 labels, 141 bytes\r\n";

// --- Usage and unknown options ------------------------------------------

TEST(DriverUsage, FewerThanTwoArgumentsPrintUsage) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/prog.src", FIVE_SOURCE);
  const std::vector<std::vector<std::string>> cases = {{}, {"prog.src"}, {"-dump"}, {"-f"}, {"-x"}, {""}};
  for (const auto& args : cases) {
    RunResult r = run_tabforge(args, dir);
    EXPECT_EQ(r.status, 1) << args.size();
    EXPECT_EQ(r.out, usage());
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(dir_names(dir), std::set<std::string>{"prog.src"});
}

TEST(DriverUsage, VersionBlockBeginsWithTheVersion) {
  EXPECT_EQ(std::string(VERSION_BLOCK).rfind("Version 2.4.", 0), 0u);
  std::string v = VERSION_BLOCK;
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v.back(), '\n');
}

TEST(DriverUsage, UnknownOptionThenUsageOnStdout) {
  std::string dir = make_scratch_dir();
  struct Case {
    std::vector<std::string> args;
    std::string unknown;
  };
  const Case cases[] = {
      {{"-x", "prog.src"}, "-x"},
      // the walk stops at -x: the missing value of -c is never reached
      {{"-x", "-c"}, "-x"},
      {{"-f", "a", "-newer", "prog.src"}, "-newer"},
      {{"prog.src", "--"}, "--"},
      {{"-output", "x.ri", "prog.src"}, "-output"},  // -o has no long form
      {{"-codepag", "437", "prog.src"}, "-codepag"},
      {{"-dump", "-new", "-Q"}, "-Q"},  // before the checks of the settings
  };
  for (const Case& c : cases) {
    RunResult r = run_tabforge(c.args, dir);
    EXPECT_EQ(r.status, 1) << c.unknown;
    EXPECT_EQ(r.out, "Unknown option '" + c.unknown + "'.\r\n" + usage()) << c.unknown;
    EXPECT_EQ(r.err, "") << c.unknown;
  }
  EXPECT_TRUE(dir_names(dir).empty());
}

// --help and --version, spelled exactly so, are the whole run where they
// stand: nothing before them has been checked, nothing after them is read.
// Every other spelling is an unknown option, as before.
TEST(DriverUsage, HelpAndVersion) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/prog.src", FIVE_SOURCE);
  const std::string version = crlf(VERSION_BLOCK);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      {{"--help"}, 0, help(), ""},
      {{"--version"}, 0, version, ""},
      {{"-f", "a", "-new", "prog.src", "--help", "-x"}, 0, help(), ""},
      {{"--version", "-f", "a", "-new", "prog.src"}, 0, version, ""},
      {{"-dump", "-new", "--help"}, 0, help(), ""},  // before the checks of the settings
      {{"--help", "--version"}, 0, help(), ""},        // the first one counts
      {{"-x", "--help"}, 1, "Unknown option '-x'.\r\n" + usage(), ""},
      {{"--HELP"}, 1, usage(), ""},  // a single argument of another spelling
      {{"--HELP", "prog.src"}, 1, "Unknown option '--HELP'.\r\n" + usage(), ""},
      {{"-help", "prog.src"}, 1, "Unknown option '-help'.\r\n" + usage(), ""},
      {{"--version=1", "prog.src"}, 1, "Unknown option '--version=1'.\r\n" + usage(), ""},
      // a value option takes --help as its value
      {{"-o", "--help", "prog.src"}, 1, "", "You must use -f to specify a system to compile for.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[0] + " " + c.args[1] : c.args[0]);
    RunResult r = run_tabforge(c.args, dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(dir_names(dir), std::set<std::string>{"prog.src"});
}

// --- Values, checks and their order ---------------------------------------

TEST(DriverOptions, MissingValueMessages) {
  std::string dir = make_scratch_dir();
  struct Case {
    const char* option;
    const char* message;
  };
  const Case cases[] = {
      {"-c", "Missing value for -c option.\r\n"},     {"-codepage", "Missing value for -c option.\r\n"},
      {"-CODEPAGE", "Missing value for -c option.\r\n"}, {"-f", "Missing value for -for option.\r\n"},
      {"-for", "Missing value for -for option.\r\n"}, {"-F", "Missing value for -for option.\r\n"},
      {"-h", "Missing value for -h option.\r\n"},     {"-header", "Missing value for -h option.\r\n"},
      {"-l", "Missing value for -l option.\r\n"},     {"-Language", "Missing value for -l option.\r\n"},
      {"-o", "Missing value for -o option.\r\n"},
      {"-i", "Missing value for -i option.\r\n"},     {"-include", "Missing value for -i option.\r\n"},
      {"-Include", "Missing value for -i option.\r\n"},
  };
  for (const Case& c : cases) {
    RunResult r = run_tabforge({"prog.src", c.option}, dir);
    EXPECT_EQ(r.status, 1) << c.option;
    EXPECT_EQ(r.out, "") << c.option;
    EXPECT_EQ(r.err, c.message) << c.option;
  }
  EXPECT_TRUE(dir_names(dir).empty());
}

TEST(DriverOptions, ChecksComeInTheirOrder) {
  std::string dir = make_scratch_dir();
  const std::string both = "You may not supply both -dump and -new.\r\n";
  const std::string input = "You must specify an input file.\r\n";
  const std::string config = "You must use -f to specify a system to compile for.\r\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"-dump", "-new"}, both},  // before the missing source name
      {{"-new", "-dump", "-f", "a", "prog.src"}, both},
      {{"-new", "-v"}, input},  // before the missing -f
      {{"-f", "a", "-v"}, input},
      {{"-v", "prog.src"}, config},
      {{"-f", "", "prog.src"}, config},  // an empty -f value gives no configuration
      {{"-dump", "-new", "-c"}, "Missing value for -c option.\r\n"},  // the parse comes first
  };
  for (const Case& c : cases) {
    RunResult r = run_tabforge(c.args, dir);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.out, "") << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_TRUE(dir_names(dir).empty());
}

TEST(DriverOptions, DumpNeedsNoConfiguration) {
  std::string dir = make_scratch_dir();
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-dump", "prog.src"}, {"-DUMP", "prog.src"}, {"-Dump", "-f", "", "prog.src"}}) {
    RunResult r = run_tabforge(args, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Unable to load resource file prog.ri\r\n");
  }
}

TEST(DriverOptions, ValueIsTakenEvenWhenItLooksLikeAnOption) {
  std::string dir = make_scratch_dir();
  // -o takes -v as the resource file name and verbose stays off: the dump
  // then reports that file alone, with no listing of the header.
  RunResult r = run_tabforge({"-dump", "-o", "-v", "prog.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Unable to load resource file -v\r\n");

  // -f takes -x as its value, so -x is not an unknown option.
  r = run_tabforge({"-f", "-x", "missing.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Cannot open the source file 'missing.src'.\r\n");
  EXPECT_TRUE(dir_names(dir).empty());
}

// --- File names -----------------------------------------------------------

// A relative name of exactly length characters for leaf in the current
// directory: "." and as many "/" as it takes before leaf.
std::string padded_name(size_t length, const std::string& leaf) {
  return "." + std::string(length - 1 - leaf.size(), '/') + leaf;
}

// Names are used whole up to 4095 characters; past that they are refused,
// given or derived, before anything is created.
TEST(DriverNames, TooLongNamesAreRefusedBeforeAnyFileIsCreated) {
  const std::string s4096 = padded_name(4096, "s"), s4094 = padded_name(4094, "s"), s4093 = padded_name(4093, "s");
  const std::string s4096abc = padded_name(4096, "s.abc");
  const std::string h4096 = padded_name(4096, "h.inc"), o4096 = padded_name(4096, "o.ri");
  struct Case {
    std::vector<std::string> args;
    std::string source;  // written to the directory first
    std::string named;   // the name the message gives
  };
  const Case cases[] = {
      {{"-f", "a", "-new", s4096}, "s", s4096},
      {{"-f", "a", "-new", s4096abc}, "s.abc", s4096abc},  // 4096 as given, 4094 with .h
      {{"-f", "a", "-new", s4094}, "s", s4094},            // 4096 with .h
      {{"-f", "a", "-new", s4093}, "s", s4093},            // 4095 with .h, 4096 with .ri
      {{"-f", "a", "-new", "-h", h4096, "prog.src"}, "prog.src", h4096},
      {{"-f", "a", "-new", "-o", o4096, "prog.src"}, "prog.src", o4096},
      {{"-f", "a", "-new", "-o", o4096, "-h", h4096, "prog.src"}, "prog.src", h4096},  // the header first
      // with both names given, the source is checked after them
      {{"-f", "a", "-new", "-o", "x.ri", "-h", "x.h", s4096}, "s", s4096},
      {{"-dump", s4096}, "s", s4096},  // the names are derived under -dump too
      {{"-dump", "-o", o4096, "prog.src"}, "prog.src", o4096},
  };
  for (const Case& c : cases) {
    std::string dir = make_scratch_dir();
    write_file(dir + "/" + c.source, FIVE_SOURCE);
    RunResult r = run_tabforge(c.args, dir);
    EXPECT_EQ(r.status, 1) << c.named.size();
    EXPECT_EQ(r.out, "") << c.named.size();
    EXPECT_EQ(r.err, "File name '" + c.named + "' is too long.\r\n");
    EXPECT_EQ(dir_names(dir), std::set<std::string>{c.source}) << c.named.size();
  }
}

TEST(DriverNames, NamesOfEightyCharactersFit) {
  const std::string s77(77, 's'), h80 = std::string(76, 'h') + ".inc", o80 = std::string(77, 'o') + ".ri";
  std::string dir = make_scratch_dir();
  write_file(dir + "/" + s77, FIVE_SOURCE);
  RunResult r = run_tabforge({"-f", "a", "-new", s77}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, FIVE_SUMMARY);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir_names(dir), (std::set<std::string>{s77, s77 + ".h", s77 + ".ri"}));

  dir = make_scratch_dir();
  write_file(dir + "/prog.src", FIVE_SOURCE);
  r = run_tabforge({"-f", "a", "-new", "-h", h80, "-o", o80, "prog.src"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, FIVE_SUMMARY);
  EXPECT_EQ(dir_names(dir), (std::set<std::string>{"prog.src", h80, o80}));
  EXPECT_EQ(read_file(dir + "/" + o80), five_file());
}

// 4095 characters, the longest path, are used whole: the derived names, the
// given ones and the name in a message.
TEST(DriverNames, NamesOfTheLongestPathFit) {
  const std::string s4092 = padded_name(4092, "s"), h4095 = padded_name(4095, "h.inc"),
                    o4095 = padded_name(4095, "o.ri");
  std::string dir = make_scratch_dir();
  write_file(dir + "/s", FIVE_SOURCE);
  RunResult r = run_tabforge({"-f", "a", "-new", s4092}, dir);  // s.h of 4094, s.ri of 4095 characters
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, FIVE_SUMMARY);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir_names(dir), (std::set<std::string>{"s", "s.h", "s.ri"}));

  dir = make_scratch_dir();
  write_file(dir + "/prog.src", FIVE_SOURCE);
  r = run_tabforge({"-f", "a", "-new", "-h", h4095, "-o", o4095, "prog.src"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, FIVE_SUMMARY);
  EXPECT_EQ(dir_names(dir), (std::set<std::string>{"prog.src", "h.inc", "o.ri"}));
  EXPECT_EQ(read_file(dir + "/o.ri"), five_file());

  // A source of 4095 characters, with both names given, and its position.
  const std::string s4095 = padded_name(4095, "bad.src");
  write_file(dir + "/bad.src", "bogus\n");
  r = run_tabforge({"-f", "a", "-new", "-h", "b.h", "-o", "b.ri", s4095}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, s4095 + " line 1: got 'bogus' when expecting keyword.\r\n");
  EXPECT_EQ(r.err, "");
}

TEST(DriverNames, DerivedAndGivenNames) {
  const std::string header = "#define\tRES_T\t0\t/* table */\r\n";
  const std::string source = "table T - 5\n";
  const std::string summary = "1 tables, largest has 3 entries, 3 entries, 1 labels, 141 bytes\r\n";
  struct Case {
    std::vector<std::string> args;
    std::string source;                     // the source file written first
    std::string header_file, output_file;  // where the two files must appear
  };
  const Case cases[] = {
      {{"-f", "a", "-new", "prog.src"}, "prog.src", "prog.h", "prog.ri"},
      {{"-f", "a", "-new", "prog"}, "prog", "prog.h", "prog.ri"},
      {{"-f", "a", "-new", "a.b.c"}, "a.b.c", "a.b.h", "a.b.ri"},
      // a dot before the last directory separator begins no extension
      {{"-f", "a", "-new", "old.dir/prog"}, "old.dir/prog", "old.dir/prog.h", "old.dir/prog.ri"},
      // a given name is used unchanged, without an extension
      {{"-f", "a", "-new", "-h", "defs.inc", "prog.src"}, "prog.src", "defs.inc", "prog.ri"},
      {{"-f", "a", "-new", "-header", "defs", "-o", "out", "prog.src"}, "prog.src", "defs", "out"},
      // a repeated option replaces its earlier value
      {{"-f", "a", "-new", "-o", "first.ri", "-o", "second.bin", "prog.src"}, "prog.src", "prog.h", "second.bin"},
      // the later of two source names is compiled
      {{"-f", "a", "-new", "first.src", "prog.src"}, "prog.src", "prog.h", "prog.ri"},
      // -o takes -v as the file name, and verbose stays off (no trace)
      {{"-f", "a", "-new", "-o", "-v", "prog.src"}, "prog.src", "prog.h", "-v"},
  };
  for (const Case& c : cases) {
    std::string dir = make_scratch_dir();
    mkdir((dir + "/old.dir").c_str(), 0755);
    write_file(dir + "/" + c.source, source);
    RunResult r = run_tabforge(c.args, dir);
    EXPECT_EQ(r.status, 0) << c.output_file << r.err;
    EXPECT_EQ(r.out, summary) << c.output_file;
    EXPECT_EQ(r.err, "") << c.output_file;
    EXPECT_EQ(read_file(dir + "/" + c.header_file), header) << c.header_file;
    EXPECT_EQ(read_file(dir + "/" + c.output_file), resource_header(1, {135}) + bytes({5, 2, 0, 134, 0, 135, 0}));
    std::set<std::string> expected = {"old.dir"};
    for (const std::string& f : {c.source, c.header_file, c.output_file})
      if (f.rfind("old.dir/", 0) != 0) expected.insert(f);
    EXPECT_EQ(dir_names(dir), expected) << c.output_file;
    EXPECT_EQ(read_file(dir + "/" + c.source), source);
  }
}

TEST(DriverNames, EmptyNameAndLoneDashReadStandardInput) {
  // Both name standard input, whose outputs are named as the empty name's;
  // a file named "-" is left alone, and reached as ./-.
  for (const char* name : {"", "-"}) {
    SCOPED_TRACE(name);
    std::string dir = make_scratch_dir();
    write_file(dir + "/-", "table - - 7\n");
    RunResult r = run_tabforge({"-f", "a", "-new", name}, dir, FIVE_SOURCE);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, FIVE_SUMMARY);
    EXPECT_EQ(dir_names(dir), (std::set<std::string>{"-", ".h", ".ri"}));
    EXPECT_EQ(read_file(dir + "/.ri"), five_file());
    EXPECT_EQ(read_file(dir + "/-"), "table - - 7\n");
  }
  std::string dir = make_scratch_dir();
  write_file(dir + "/-", FIVE_SOURCE);
  RunResult r = run_tabforge({"-f", "a", "-new", "./-"}, dir, "table - - 7\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, FIVE_SUMMARY);
  EXPECT_EQ(dir_names(dir), (std::set<std::string>{"-", "-.h", "-.ri"}));
  EXPECT_EQ(read_file(dir + "/-.ri"), five_file());
}

// --- Settings that reach the compile ----------------------------------------

TEST(DriverCompile, ConfigurationIsTheFirstCharacterInLowerCase) {
  // ^& puts the configuration character into the string: "n" and its zero
  // byte at 134, the directory (count 2, 134, end 136) at 136.
  std::string dir = make_scratch_dir();
  write_file(dir + "/p.src", "table - - \"^&\"\n");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-f", "Nx", "-new", "p.src"}, {"-FOR", "n", "-new", "p.src"}, {"-f", "q", "-f", "N", "-new", "p.src"}}) {
    RunResult r = run_tabforge(args, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 tables, largest has 3 entries, 3 entries, 0 labels, 142 bytes\r\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir + "/p.ri"), resource_header(1, {136}) + bytes({'n', 0, 2, 0, 134, 0, 136, 0}));
  }
}

TEST(DriverCompile, CodePageOptionInAnyCase) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/p.src", "table - - \"^$\"\n");
  RunResult r = run_tabforge({"-f", "a", "-CodePage", "437", "-NEW", "p.src"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 tables, largest has 3 entries, 3 entries, 0 labels, 144 bytes\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir + "/p.ri"), resource_header(1, {138}) + bytes({'4', '3', '7', 0, 2, 0, 134, 0, 138, 0}));
}

TEST(DriverCompile, WorkedExampleAndItsListing) {
  // One labelled table with two unlabelled entries, 5 and "AB".
  const std::string expected = resource_header(1, {138}) + bytes({5, 'A', 'B', 0, 3, 0, 134, 0, 135, 0, 138, 0});
  std::string dir = make_scratch_dir();
  write_file(dir + "/prog.src", "# a comment line\ntable MAIN\n  - 5\n  - \"AB\"\n");
  RunResult r = run_tabforge({"-f", "a", "-new", "prog.src"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 tables, largest has 4 entries, 4 entries, 1 labels, 146 bytes\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir + "/prog.ri"), expected);
  EXPECT_EQ(read_file(dir + "/prog.h"), "#define\tRES_MAIN\t0\t/* table */\r\n");

  // Without -new the header file is verified and left as it is.
  r = run_tabforge({"-f", "b", "prog.src"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 tables, largest has 4 entries, 4 entries, 1 labels, 146 bytes\r\n");
  EXPECT_EQ(read_file(dir + "/prog.h"), "#define\tRES_MAIN\t0\t/* table */\r\n");

  // -dump lists prog.ri and still ends with 1.
  r = run_tabforge({"-dump", "prog.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "\r\n========================================\r\ntable 0 of 1:\r\n\r\n"
            "entry 0 of 3  start  134  length   1  05\r\n"
            "entry 1 of 3  start  135  length   3  41 42 00\r\n");
  EXPECT_EQ(dir_names(dir), (std::set<std::string>{"prog.src", "prog.h", "prog.ri"}));
}

TEST(DriverCompile, MissingSourceCreatesNothing) {
  std::string dir = make_scratch_dir();
  RunResult r = run_tabforge({"-f", "a", "-new", "nope.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Cannot open the source file 'nope.src'.\r\n");
  EXPECT_TRUE(dir_names(dir).empty());
}

TEST(DriverCompile, MissingHeaderStopsBeforeTheResourceFile) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/prog.src", FIVE_SOURCE);
  RunResult r = run_tabforge({"-f", "a", "prog.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Cannot open header file 'prog.h'.\r\n");
  EXPECT_EQ(dir_names(dir), std::set<std::string>{"prog.src"});
}

TEST(DriverCompile, ResourceFileFailureLeavesTheNewHeader) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/prog.src", "table T - 5\n");
  RunResult r = run_tabforge({"-f", "a", "-new", "-o", "nodir/x.ri", "prog.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Cannot create ouput file 'nodir/x.ri'.\r\n");
  EXPECT_EQ(dir_names(dir), (std::set<std::string>{"prog.src", "prog.h"}));
  EXPECT_EQ(read_file(dir + "/prog.h"), "");
}

// Compiles source as p.src in dir with -f a -new.
RunResult compile_new(const std::string& dir, const std::string& source) {
  write_file(dir + "/p.src", source);
  return run_tabforge({"-f", "a", "-new", "p.src"}, dir);
}

TEST(DriverCompile, ParserErrorStillWritesTheResourceFile) {
  // The table opens, the string where an entry name belongs stops the
  // compile, and the open table is closed without entries at 134.
  std::string dir = make_scratch_dir();
  RunResult r = compile_new(dir, "table T\n\"x\" - 5\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "p.src line 2: Unexpected quoted string\r\n'x', expecting entry name.\r\n");
  EXPECT_EQ(read_file(dir + "/p.ri"), resource_header(1, {134}) + bytes({0, 0}));
  EXPECT_EQ(read_file(dir + "/p.h"), "#define\tRES_T\t0\t/* table */\r\n");
}

TEST(DriverCompile, SourceEndingInsideAStatementCompiles) {
  std::string dir = make_scratch_dir();
  RunResult r = compile_new(dir, "table T E");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 tables, largest has 1 entries, 1 entries, 2 labels, 136 bytes\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir + "/p.ri"), resource_header(1, {134}) + bytes({0, 0}));
  EXPECT_EQ(read_file(dir + "/p.h"), "#define\tRES_T\t0\t/* table */\r\n#define\tRES_E\t0\t/* entry */\r\n");
}

TEST(DriverCompile, SourceWithoutTables) {
  // No table: the last close opens table 0 only, so the count stays 0.
  std::string dir = make_scratch_dir();
  RunResult r = compile_new(dir, "# nothing but a comment\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0 tables, largest has 0 entries, 0 entries, 0 labels, 134 bytes\r\n");
  EXPECT_EQ(read_file(dir + "/p.ri"), resource_header(0, {}));
}

// --- The settings parse, in-process --------------------------------------------

TEST(DriverSettings, OptionsFillTheSettings) {
  EXPECT_EQ(run_tabforge_main({"-c", "850", "-l", "-de", "-gc", "-GL", "-verbose", "-h", "", "-o", "out.bin", "-f", "Beta",
                      "-dump", "/nonexistent-dir/p.src"}),
            1);
  const Settings& s = settings();
  EXPECT_STREQ(s.code_page, "850");
  EXPECT_STREQ(s.language, "-de");
  EXPECT_EQ(s.config_char, 'b');
  EXPECT_TRUE(s.glyph_check);
  EXPECT_TRUE(s.glyph_list);
  EXPECT_TRUE(s.verbose);
  EXPECT_TRUE(s.dump_mode);
  EXPECT_FALSE(s.new_header);
  EXPECT_STREQ(s.header_name, "");
  EXPECT_STREQ(s.output_name, "out.bin");
  EXPECT_STREQ(s.source_name, "/nonexistent-dir/p.src");
}

// -i and -include add directories in order, up to 32; the 33rd is refused
// where it stands, before anything else is checked.
TEST(DriverSettings, IncludeDirectoriesInOrderUpTo32) {
  EXPECT_EQ(run_tabforge_main({"-i", "one", "-INCLUDE", "", "-include", "-v", "-I", "/abs/four", "-dump",
                      "/nonexistent-dir/p.src"}),
            1);
  const Settings& s = settings();
  ASSERT_EQ(s.include_dir_count, 4);
  EXPECT_STREQ(s.include_dirs[0], "one");
  EXPECT_STREQ(s.include_dirs[1], "");
  EXPECT_STREQ(s.include_dirs[2], "-v");  // a value even when it looks like an option
  EXPECT_STREQ(s.include_dirs[3], "/abs/four");
  EXPECT_FALSE(s.verbose);

  std::vector<std::string> args;
  for (int i = 0; i < 32; i++) args.insert(args.end(), {"-i", "d" + std::to_string(i)});
  args.insert(args.end(), {"-dump", "/nonexistent-dir/p.src"});
  EXPECT_EQ(run_tabforge_main(args), 1);
  EXPECT_EQ(settings().include_dir_count, 32);
  EXPECT_STREQ(settings().include_dirs[31], "d31");
  EXPECT_EQ(run_tabforge_main({"-dump", "/nonexistent-dir/p.src"}), 1);  // a next run starts with none
  EXPECT_EQ(settings().include_dir_count, 0);

  std::string dir = make_scratch_dir();
  write_file(dir + "/prog.src", FIVE_SOURCE);
  args.insert(args.begin(), {"-i", "d32", "-new"});  // 33 directories, and -dump with -new
  RunResult r = run_tabforge(args, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Too many -i directories (at most 32).\r\n");
}

TEST(DriverSettings, EachRunStartsFromEmptySettings) {
  EXPECT_EQ(run_tabforge_main({"-c", "850", "-l", "de", "-gc", "-gl", "-v", "-h", "x.h", "-f", "a", "-dump", "one.src"}), 1);
  EXPECT_EQ(run_tabforge_main({"-glyphcheck", "-f", "", "-dump", "/nonexistent-dir/old.dir\\prog"}), 1);
  const Settings& s = settings();
  EXPECT_EQ(s.code_page, nullptr);
  EXPECT_EQ(s.language, nullptr);
  EXPECT_EQ(s.config_char, 0);
  EXPECT_TRUE(s.glyph_check);
  EXPECT_FALSE(s.glyph_list);
  EXPECT_FALSE(s.verbose);
  EXPECT_FALSE(s.new_header);
  EXPECT_STREQ(s.header_name, "/nonexistent-dir/old.dir\\prog.h");
  EXPECT_STREQ(s.output_name, "/nonexistent-dir/old.dir\\prog.ri");
}

TEST(DriverSettings, RefusedRunsStillResetTheSettings) {
  EXPECT_EQ(run_tabforge_main({"-v", "-new", "-f", "a", "/nonexistent-dir/p.src"}), 1);
  EXPECT_TRUE(settings().verbose);
  EXPECT_EQ(run_tabforge_main({"-x"}), 1);
  EXPECT_FALSE(settings().verbose);
  EXPECT_FALSE(settings().new_header);
  EXPECT_EQ(settings().source_name, nullptr);
}

}  // namespace

// --- The bundled example -----------------------------------------------------

namespace {

// A scratch copy of the example, so that its outputs stay out of the tree.
std::string example_copy() {
  std::string dir = make_scratch_dir();
  for (const char* name : {"demo.src", "strings.inc"}) {
    std::string text = read_file(std::string(EXAMPLES_DIR) + "/" + name);
    EXPECT_NE(text, "<missing>") << name;
    write_file(dir + "/" + name, text);
  }
  return dir;
}

TEST(DriverExample, DemoCompilesForBothModels) {
  // Model a: MESSAGES 30 + 9 + 14 data bytes and 5 directory words,
  // MAIN_MENU 6 + 6 + 7 + 6 and 6 words, KEYS 2 + 2 + 4 and 5 words,
  // SCREEN 1 + 1 + 2 + 2 + 768 + 6 and 8 words: 1048 bytes in all, the
  // directories at 187, 222, 242 and 1032; 4 table and 15 entry labels.
  std::string dir = example_copy();
  RunResult r = run_tabforge({"-f", "a", "-new", "demo.src"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "4 tables, largest has 8 entries, 24 entries, 19 labels, 1048 bytes\r\n");
  EXPECT_EQ(r.err, "");
  std::string ri = read_file(dir + "/demo.ri");
  ASSERT_EQ(ri.size(), 1048u);
  EXPECT_EQ(ri.substr(0, 134), resource_header(4, {187, 222, 242, 1032}));
  EXPECT_EQ(ri.substr(134, 30), std::string("Welcome to the demo, model a.") + '\0');
  EXPECT_EQ(ri.substr(187, 10), bytes({4, 0, 134, 0, 164, 0, 173, 0, 187, 0}));
  EXPECT_EQ(ri.substr(209, 7), std::string("\x10Print") + '\0');  // the arrow glyph's code
  EXPECT_EQ(ri.substr(234, 8), bytes({59, 1, 0x13, 0, 1, 1, '3', 0}));
  EXPECT_EQ(ri.substr(252, 6), bytes({40, 25, 0x04, 0x02, 40, 25}));
  EXPECT_EQ(ri.substr(258 + 48, 3), bytes({0x04, 0x67, 0x64}));  // glyph 16 in the font map
  EXPECT_EQ(ri.substr(1026, 6), bytes({4, 0, 6, 0, 0, 1}));

  const std::string header = read_file(dir + "/demo.h");
  std::string expected;
  struct Line {
    const char* name;
    int value;
    const char* kind;
  };
  const Line lines[] = {
      {"MESSAGES", 0, "table"}, {"MSG_WELCOME", 0, "entry"}, {"MSG_GOODBYE", 1, "entry"},
      {"MSG_NOFILE", 2, "entry"}, {"MAIN_MENU", 1, "table"}, {"M_OPEN", 0, "entry"},
      {"M_SAVE", 1, "entry"},     {"M_PRINT", 2, "entry"},   {"M_QUIT", 3, "entry"},
      {"KEYS", 2, "table"},       {"K_HELP", 0, "entry"},    {"K_SAVE", 1, "entry"},
      {"K_QUIT", 2, "entry"},     {"SCREEN", 3, "table"},    {"COLUMNS", 0, "entry"},
      {"ROWS", 1, "entry"},       {"VERSION", 2, "entry"},   {"LAYOUT", 3, "entry"},
      {"FONT", 4, "entry"},
  };
  for (const Line& l : lines)
    expected += define_line(l.name, l.value, l.kind);
  EXPECT_EQ(header, expected);

  // Model b has the longer message (28 bytes, not 14) and the shorter menu
  // line (6, not 7); its labels are the same, so the header file checks.
  r = run_tabforge({"-f", "B", "demo.src"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "4 tables, largest has 8 entries, 24 entries, 19 labels, 1061 bytes\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir + "/demo.h"), expected);
  ri = read_file(dir + "/demo.ri");
  ASSERT_EQ(ri.size(), 1061u);
  EXPECT_EQ(ri.substr(173, 28), std::string("File not found on the card.") + '\0');
  EXPECT_EQ(ri.substr(265, 6), bytes({80, 25, 0x04, 0x02, 80, 25}));  // SCREEN, after directories at 201, 235, 255
}

}  // namespace
