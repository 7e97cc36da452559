// tabforge -format as a whole run: the layout on standard output, -w
// through a replacement that keeps links and permissions and touches no
// file it does not change, -check for build scripts, the files and command
// lines it refuses; and, over generated sources and the fuzz corpus, that
// every layout it accepts compiles exactly as the original for every
// configuration and is its own layout.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "capture.h"
#include "e2e.h"
#include "source_gen.h"

namespace {

// What tells a file that was written or replaced from one left alone: its
// inode (a replacement is a new file) and its modification time.
struct Stamp {
  ino_t inode;
  struct timespec modified;
  bool operator==(const Stamp& o) const {
    return inode == o.inode && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};

Stamp stamp(const std::string& path) {
  struct stat st = {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return {st.st_ino, st.st_mtim};
}

unsigned mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode) & 07777u : 0u;
}

const std::string MESSY = "table T A 1\n  LONGER   2\n";
const std::string CANONICAL = "table T\n  A      1\n  LONGER 2\n";
const std::string BROKEN = "table T\n  A 1\n  B zz\n";

TEST(FormatRun, PrintsTheLayoutAndTouchesNothing) {
  const std::string dir = test_scratch_dir();
  const std::string src = dir + "/s.src";
  write_file(src, MESSY);
  const Stamp before = stamp(src);
  InRun r = tabforge({"-format", src});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, CANONICAL);  // the text's own line ends, not the messages' CR LF
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(src), MESSY);
  EXPECT_TRUE(stamp(src) == before);
  // No -f is needed, and one given changes nothing: every configuration is
  // proven.
  EXPECT_EQ(tabforge({"-f", "b", "-format", src}).out, CANONICAL);
}

TEST(FormatRun, WriteReplacesTheFileKeepingLinkAndPermissions) {
  const std::string dir = test_scratch_dir();
  std::filesystem::create_directory(dir + "/real");
  const std::string target = dir + "/real/s.src";
  write_file(target, MESSY);
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(symlink("real/s.src", (dir + "/link.src").c_str()), 0);
  InRun r = tabforge({"-format", "-w", dir + "/link.src"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(read_file(target), CANONICAL);
  EXPECT_EQ(mode_of(target), 0640u);
  struct stat st;
  ASSERT_EQ(lstat((dir + "/link.src").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // Nothing is left beside it: the temporary file took the file's place.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir + "/real"), {}), 1);
}

// A name found by the target system's spelling rules, as the reader finds
// it: the file found is the one replaced, and no file of the name as
// written appears.
TEST(FormatRun, WriteReplacesTheFileFoundBySpelling) {
  const std::string dir = test_scratch_dir();
  std::filesystem::create_directory(dir + "/inc");
  write_file(dir + "/inc/keys.src", MESSY);
  InRun r = tabforge({"-format", "-w", dir + "/INC\\KEYS.SRC"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/inc/keys.src"), CANONICAL);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir + "/inc"), {}), 1);
}

// -w writes nothing when the file is laid out already or is refused: its
// bytes and times stay.
TEST(FormatRun, WriteLeavesAFileItDoesNotChange) {
  const std::string dir = test_scratch_dir();
  struct Case {
    const char* what;
    std::string text;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"laid out already", CANONICAL, 0, ""},
      {"does not compile", BROKEN, 1, "Cannot format " + dir + "/s.src: it does not compile (line 3: label 'zz' not found).\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir + "/s.src", c.text);
    const Stamp before = stamp(dir + "/s.src");
    InRun r = tabforge({"-format", "-w", dir + "/s.src"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_file(dir + "/s.src"), c.text);
    EXPECT_TRUE(stamp(dir + "/s.src") == before);
  }
}

TEST(FormatRun, CheckNamesTheFilesNotLaidOut) {
  const std::string dir = test_scratch_dir();
  write_file(dir + "/good.src", CANONICAL);
  write_file(dir + "/messy.src", MESSY);
  write_file(dir + "/broken.src", BROKEN);
  const std::vector<std::string> names = {"good.src", "messy.src", "broken.src"};
  std::vector<Stamp> before;
  for (const std::string& name : names) before.push_back(stamp(dir + "/" + name));
  InRun all = tabforge({"-format", "-check", dir + "/good.src", dir + "/messy.src", dir + "/broken.src"});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(all.out, dir + "/messy.src\r\n");
  EXPECT_EQ(all.err, "Cannot format " + dir + "/broken.src: it does not compile (line 3: label 'zz' not found).\r\n");
  for (size_t i = 0; i < names.size(); i++) EXPECT_TRUE(stamp(dir + "/" + names[i]) == before[i]) << names[i];
  InRun good = tabforge({"-check", dir + "/good.src", "-format"});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.out + good.err, "");
}

// Names that are no source to lay out: each refused before anything is
// read or written, and the runs go on with the next name.
TEST(FormatRun, RefusesWhatIsNoSourceFile) {
  const std::string dir = test_scratch_dir();
  std::filesystem::create_directory(dir + "/folder");
  ASSERT_EQ(mkfifo((dir + "/pipe.src").c_str(), 0644), 0);
  write_file(dir + "/big.src", std::string((1 << 20) + 1, '\n'));
  const std::string long_name = dir + "/" + std::string(4100, 'x');
  struct Case {
    std::string name;
    std::string err;
  };
  const std::vector<Case> cases = {
      {dir + "/missing.src", "Cannot open the source file '" + dir + "/missing.src'.\r\n"},
      {dir + "/folder", "Cannot format " + dir + "/folder: it is not a regular file.\r\n"},
      // A pipe would wait for a writer; it is not opened.
      {dir + "/pipe.src", "Cannot format " + dir + "/pipe.src: it is not a regular file.\r\n"},
      {dir + "/big.src", "Cannot format " + dir + "/big.src: it is longer than 1048576 bytes.\r\n"},
      {long_name, "File name '" + long_name + "' is too long.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 200));
    for (const char* mode : {"-w", "-check"}) {
      InRun r = tabforge({"-format", mode, c.name});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, c.err);
    }
  }
  // The file after a refused one is still laid out.
  write_file(dir + "/s.src", MESSY);
  InRun r = tabforge({"-format", "-w", dir + "/folder", dir + "/s.src"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(dir + "/s.src"), CANONICAL);
  EXPECT_TRUE(std::filesystem::is_fifo(dir + "/pipe.src"));
}

TEST(FormatRun, WriteRefusesAFileItMayNotWrite) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
  const std::string dir = test_scratch_dir();
  write_file(dir + "/s.src", MESSY);
  ASSERT_EQ(chmod((dir + "/s.src").c_str(), 0444), 0);
  InRun r = tabforge({"-format", "-w", dir + "/s.src"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot format " + dir + "/s.src: it cannot be replaced.\r\n");
  EXPECT_EQ(read_file(dir + "/s.src"), MESSY);
}

TEST(FormatRun, CommandLinesItRefuses) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"-w", "s.src"}, "You may not supply -w without -format.\r\n"},
      {{"-check", "s.src"}, "You may not supply -check without -format.\r\n"},
      {{"-format", "-new", "s.src"}, "You may not supply -format with -new.\r\n"},
      {{"-format", "-dump", "s.src"}, "You may not supply -format with -dump.\r\n"},
      {{"-format", "-o", "x.ri", "s.src"}, "You may not supply -format with -o.\r\n"},
      {{"-format", "-w", "-check", "s.src"}, "You may not supply -format with -w and -check.\r\n"},
      {{"-format", "-w"}, "You must specify an input file.\r\n"},
  };
  for (const Case& c : cases) {
    InRun r = tabforge(c.args);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// An include file is read as a compile reads it: found from the current
// directory or beside the source, its labels defined for the source. It is
// laid out no further; laid out alone, it is a text of its own.
TEST(FormatRun, IncludeFilesAsACompileFindsThem) {
  const std::string dir = test_scratch_dir();
  write_file(dir + "/m.src", "include \"l.inc\"\ntable M   A   L_ONE\n");
  write_file(dir + "/l.inc", "table L\n  L_ONE 1\n");
  write_file(dir + "/u.inc", "table U\n  X L_ONE\n");
  // A string that the include file leaves open ends in the source.
  write_file(dir + "/r.src", "include \"r.inc\"\nrest\" B 1\n");
  write_file(dir + "/r.inc", "table R\n  A \"open");
  struct Case {
    std::vector<std::string> args;
    std::string cwd;
    int status;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"-format", "m.src"}, dir, 0, "include \"l.inc\"\n\n\ntable M\n  A L_ONE\n", ""},
      // From elsewhere: the include is found beside the source.
      {{"-format", dir + "/m.src"}, "/", 0, "include \"l.inc\"\n\n\ntable M\n  A L_ONE\n", ""},
      {{"-format", "-check", "l.inc"}, dir, 0, "", ""},
      {{"-format", "u.inc"}, dir, 1, "", "Cannot format u.inc: it does not compile (line 2: label 'L_ONE' not found).\r\n"},
      {{"-format", "r.src"}, dir, 1, "", "Cannot format r.src: a string or token of an include file runs on into it.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back() + " in " + c.cwd);
    RunResult r = run_tabforge(c.args, c.cwd);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(read_file(dir + "/l.inc"), "table L\n  L_ONE 1\n");
}

// "-" is standard input, as for a compile: laid out on standard output,
// or checked and named "-" when it is not laid out, its include files
// found from the current directory. It is read once, and -w cannot write
// it back: those command lines are refused before any source is read or
// written, a file named "-" untouched.
TEST(FormatRun, StandardInput) {
  const std::string dir = test_scratch_dir();
  write_file(dir + "/-", MESSY);
  write_file(dir + "/s.src", MESSY);
  write_file(dir + "/l.inc", "table L\n  L_ONE 1\n");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"-format", "-"}, MESSY, 0, CANONICAL, ""},
      {{"-format", "-"}, "include \"l.inc\" table M A L_ONE", 0, "include \"l.inc\"\n\n\ntable M\n  A L_ONE\n", ""},
      {{"-format", "-check", "-"}, MESSY, 1, "-\r\n", ""},
      {{"-format", "-check", "-"}, CANONICAL, 0, "", ""},
      {{"-format", "-"}, BROKEN, 1, "", "Cannot format -: it does not compile (line 3: label 'zz' not found).\r\n"},
      {{"-format", "-w", "-"}, MESSY, 1, "", "Standard input ('-') cannot be written back with -w.\r\n"},
      {{"-format", "-w", "s.src", "-"}, MESSY, 1, "", "Standard input ('-') cannot be written back with -w.\r\n"},
      {{"-format", "-", "s.src", "-"}, MESSY, 1, "", "Standard input ('-') can be read only once.\r\n"},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    RunResult r = run_tabforge(c.args, dir, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(read_file(dir + "/-"), MESSY);
  EXPECT_EQ(read_file(dir + "/s.src"), MESSY);
}

// The proof compiles with -charset as the compiles of the source do: the
// strings, written in UTF-8, stored in the page given, so a character that
// the page has not is an error there and none without -charset.
TEST(FormatRun, TheProofTakesTheCharset) {
  const std::string dir = test_scratch_dir();
  write_file(dir + "/u.src", "table T\n  A   \"caf\xC3\xA9\"\n  B \"\xE2\x82\xAC\"\n");
  const std::string laid_out = "table T\n  A \"caf\xC3\xA9\"\n  B \"\xE2\x82\xAC\"\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"-format", "u.src"}, 0, laid_out, ""},
      {{"-format", "-charset", "iso-8859-15", "u.src"}, 0, laid_out, ""},
      {{"-format", "-charset", "850", "u.src"}, 1, "",
       "Cannot format u.src: it does not compile (line 3: character U+20AC '\xE2\x82\xAC' cannot be stored in code "
       "page 850).\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    RunResult r = run_tabforge(c.args, dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// What a compile of path for configuration config gives, its line numbers
// left out of its messages (a layout moves them).
std::string compiled(const std::string& path, const char* config) {
  InRun r = tabforge({"-f", config, "-new", "-warn", path});
  static const std::regex LINE("line [0-9]+");
  const std::string dir = path.substr(0, path.rfind('/'));
  return std::to_string(r.status) + std::regex_replace(r.out + "|" + r.err, LINE, "line #") + "|" +
         read_file(dir + "/s.ri") + "|" + read_file(dir + "/s.h");
}

// Lays out source as s.src in dir; when -format takes it, checks that the
// layout compiles as the source does for configurations a, b and z (a
// letter no selector names) and is its own layout. True when it was taken.
bool check_layout(const std::string& dir, const std::string& source, const std::string& what) {
  SCOPED_TRACE(what);
  const std::string src = dir + "/s.src";
  write_file(src, source);
  InRun r = tabforge({"-format", src});
  if (r.status != 0) {
    EXPECT_EQ(r.err.rfind("Cannot format " + src + ": it does not compile", 0), 0u) << r.err << source;
    return false;
  }
  const std::string layout = r.out;
  for (const char* config : {"a", "b", "z"}) {
    write_file(src, source);
    const std::string before = compiled(src, config);
    write_file(src, layout);
    EXPECT_EQ(compiled(src, config), before) << "configuration " << config << "\n" << source << "\n->\n" << layout;
  }
  write_file(src, layout);
  InRun again = tabforge({"-format", src});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, layout) << source;
  return true;
}

// The demo of the examples, whose include file defines the messages: taken
// from its own directory, -check names it (its layout is its writer's), and
// its layout, beside its include file, compiles as it does and is laid out.
TEST(FormatRun, TheDemoWithItsIncludeFile) {
  const std::string examples = EXAMPLES_DIR;
  RunResult printed = run_tabforge({"-format", "demo.src"}, examples);
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(printed.err, "");
  RunResult checked = run_tabforge({"-format", "-check", "demo.src"}, examples);
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out, "demo.src\r\n");
  EXPECT_EQ(checked.err, "");
  const std::string dir = make_scratch_dir();
  write_file(dir + "/strings.inc", read_file(examples + "/strings.inc"));
  EXPECT_TRUE(check_layout(dir, read_file(examples + "/demo.src"), "demo.src"));
}

TEST(FormatProperties, GeneratedSources) {
  const std::string dir = make_scratch_dir();
  SourceGen gen(40);
  int taken = 0;
  const int sources = 400;
  for (int i = 0; i < sources; i++) {
    if (check_layout(dir, gen.source(), "source " + std::to_string(i))) taken++;
    if (HasFailure()) return;
  }
  // The generator stays inside the limits of a compile, so nearly all are taken.
  EXPECT_GE(taken, sources * 9 / 10);
}

// The sources of the compile target's corpus: its first four bytes are
// options, the rest a source, often damaged.
TEST(FormatProperties, FuzzCorpus) {
  const std::string dir = make_scratch_dir();
  int taken = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TESTS_DIR) + "/../fuzz/corpus/fuzz_compile")) {
    const std::string input = read_file(entry.path().string());
    if (input.size() < 4) continue;
    if (check_layout(dir, input.substr(4), entry.path().filename().string())) taken++;
  }
  EXPECT_GE(taken, 2);
}

}  // namespace
