// tabforge's options for build tools, the built program run in a scratch
// directory: the dependency file of -deps byte for byte, -ifchanged leaving
// unchanged outputs untouched and every other outcome as without it, and
// -strict failing a compile that warned.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "capture.h"
#include "compile.h"
#include "driver.h"
#include "e2e.h"
#include "expected.h"
#include "fmt.h"

namespace {

// A modification time far in the past, set on outputs before a run so that
// any write shows without waiting for the clock.
constexpr time_t OLD_TIME = 1000000000;

void set_old_time(const std::string& path) {
  struct timespec times[2] = {{OLD_TIME, 0}, {OLD_TIME, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// True when path still has the time set by set_old_time.
bool untouched(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && st.st_mtim.tv_sec == OLD_TIME && st.st_mtim.tv_nsec == 0;
}

// ---- -deps ----------------------------------------------------------------

// The directory as the program sees it, which is how relative prerequisites
// are written.
std::string real_dir(const std::string& dir) {
  char buf[PATH_MAX];
  return realpath(dir.c_str(), buf) != nullptr ? std::string(buf) : dir;
}

// Two include files whose names need escaping, one included twice, one
// named in full, and a resource file name with "#": the targets as given,
// the prerequisites in order of opening, each include once and each with
// its whole name, and an empty rule for each include.
TEST(DepsFile, IncludesAndNamesEscaped) {
  std::string dir = make_scratch_dir();
  const std::string at = real_dir(dir);
  write_file(dir + "/my src.src", "include \"a b.inc\"\ninclude \"c$d.inc\"\ninclude \"a b.inc\"\ninclude \"" + at +
                                      "/whole.inc\"\n");
  write_file(dir + "/a b.inc", "table - - \"x\"\n");
  write_file(dir + "/c$d.inc", "table - - 1\n");
  write_file(dir + "/whole.inc", "table - - 2\n");
  RunResult r = run_tabforge({"-f", "a", "-new", "-o", "r#1.ri", "-deps", "d$ 1.d", "my src.src"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/d$ 1.d"),
            "r\\#1.ri my\\ src.h: " + at + "/my\\ src.src " + at + "/a\\ b.inc " + at + "/c$$d.inc " + at +
                "/whole.inc\n" +
                at + "/a\\ b.inc:\n" +
                at + "/c$$d.inc:\n" +
                at + "/whole.inc:\n");
}

// An include file found by letter case and backslash is named as it was
// found on disk, which is the name make and ninja can look at.
TEST(DepsFile, IncludeFoundByCaseIsNamedAsOnDisk) {
  std::string dir = make_scratch_dir();
  ASSERT_EQ(mkdir((dir + "/inc").c_str(), 0755), 0);
  write_file(dir + "/inc/keys.inc", "table K\n");
  write_file(dir + "/p.src", "include \"INC\\\\Keys.Inc\"\n");
  RunResult r = run_tabforge({"-f", "a", "-new", "-deps", "p.d", "p.src"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string at = real_dir(dir);
  EXPECT_EQ(read_file(dir + "/p.d"), "p.ri p.h: " + at + "/p.src " + at + "/inc/keys.inc\n" + at + "/inc/keys.inc:\n");
}

// Each character that make and ninja read specially, alone in an include
// file name.
TEST(DepsFile, EveryEscape) {
  struct Case {
    const char* name;     // the include file
    const char* written;  // as the dependency file holds it
  };
  const Case cases[] = {
      {"sp ace", "sp\\ ace"},        {"do$llar", "do$$llar"}, {"ha#sh", "ha\\#sh"},
      {"co:lon", "co\\:lon"},        {"back\\ space", "back\\\\\\ space"},
      {"two\\\\ space", "two\\\\\\\\\\ space"}, {"plain\\slash", "plain\\slash"},
  };
  for (const Case& c : cases) {
    std::string dir = make_scratch_dir();
    // In the include string a backslash is written twice.
    std::string quoted;
    for (const char* p = c.name; *p != 0; p++) quoted += *p == '\\' ? "\\\\" : std::string(1, *p);
    write_file(dir + "/p.src", "include \"" + quoted + "\"\n");
    write_file(dir + "/" + c.name, "table T\n");
    RunResult r = run_tabforge({"-f", "a", "-new", "-deps", "p.d", "p.src"}, dir);
    ASSERT_EQ(r.status, 0) << c.name << r.err;
    const std::string at = real_dir(dir);
    EXPECT_EQ(read_file(dir + "/p.d"),
              "p.ri p.h: " + at + "/p.src " + at + "/" + c.written + "\n" + at + "/" + c.written + ":\n")
        << c.name;
  }
}

// Without -new the header file is read, so it is a prerequisite (last) and
// no target; standard input as header is neither.
TEST(DepsFile, VerifiedHeaderIsAPrerequisite) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/p.src", "table T\n");
  write_file(dir + "/p.h", define_line("T", 0, "table"));
  write_file(dir + "/i.src", "include \"p.src\"\n");
  const std::string at = real_dir(dir);
  RunResult r = run_tabforge({"-f", "a", "-deps", "p.d", "p.src"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/p.d"), "p.ri: " + at + "/p.src " + at + "/p.h\n");

  r = run_tabforge({"-f", "a", "-h", "p.h", "-o", "i.ri", "-deps", "i.d", "i.src"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/i.d"), "i.ri: " + at + "/i.src " + at + "/p.src " + at + "/p.h\n" + at + "/p.src:\n");

  r = run_program(TABFORGE_EXE, {"-f", "a", "-h", "", "-deps", "p.d", "p.src"}, dir,
                  define_line("T", 0, "table"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/p.d"), "p.ri: " + at + "/p.src\n");
}

// A compile that fails in any way leaves no dependency file, also none
// from an earlier run; the messages are those of a run without -deps.
TEST(DepsFile, FailedCompileRemovesTheOldFile) {
  struct Case {
    const char* what;
    const char* source;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"parser error", "table T\n  A 1\n  B key 5\n", {"-new"}},
      {"header mismatch", "table U\n", {}},
      {"missing include", "include \"none.inc\"\n", {"-new"}},
      {"missing source", nullptr, {"-new"}},
  };
  for (const Case& c : cases) {
    std::string dir = make_scratch_dir();
    if (c.source != nullptr) write_file(dir + "/p.src", c.source);
    write_file(dir + "/p.h", define_line("T", 0, "table"));
    std::vector<std::string> args = {"-f", "a"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("p.src");
    RunResult plain = run_tabforge(args, dir);
    write_file(dir + "/p.h", define_line("T", 0, "table"));
    write_file(dir + "/p.d", "p.ri: p.src\n");
    args.insert(args.begin(), {"-deps", "p.d"});
    RunResult r = run_tabforge(args, dir);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(plain.status, 1) << c.what;
    EXPECT_EQ(r.out, plain.out) << c.what;
    EXPECT_EQ(r.err, plain.err) << c.what;
    EXPECT_FALSE(file_exists(dir + "/p.d")) << c.what;
  }
}

// A name that make or ninja could not read back fails the compile before
// the dependency file is created.
TEST(DepsFile, NameThatCannotBeWritten) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/p.src", "include \"t\tab\"\n");
  write_file(dir + "/t\tab", "table T\n");
  write_file(dir + "/p.d", "old\n");
  RunResult r = run_tabforge({"-f", "a", "-new", "-deps", "p.d", "p.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, crlf("Cannot write the name 't\tab' into dependency file 'p.d'.\n"));
  EXPECT_FALSE(file_exists(dir + "/p.d"));

  r = run_tabforge({"-f", "a", "-new", "-deps", "no/such/p.d", "p.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, crlf("Cannot write the name 't\tab' into dependency file 'no/such/p.d'.\n"));

  write_file(dir + "/p.src", "table T\n");
  r = run_tabforge({"-f", "a", "-new", "-deps", "no/such/p.d", "p.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, crlf("Cannot create dependency file 'no/such/p.d'.\n"));

  r = run_tabforge({"-f", "a", "p.src", "-deps"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, crlf("Missing value for -deps option.\n"));
}

// A working directory whose last name is one character, also one whose
// name before that is, and the root, which already ends with the
// separator: each prerequisite is the directory, one "/" and the name.
TEST(DepsFile, WorkingDirectoryJoinedWithOneSeparator) {
  for (const char* sub : {"a", "x/a"}) {
    SCOPED_TRACE(sub);
    const std::string top = make_scratch_dir();
    ASSERT_EQ(mkdir((top + "/x").c_str(), 0755), 0);
    const std::string dir = top + "/" + sub;
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    write_file(dir + "/p.src", "include \"k.inc\"\n");
    write_file(dir + "/k.inc", "table K\n");
    RunResult r = run_tabforge({"-f", "a", "-new", "-deps", "p.d", "p.src"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string at = real_dir(dir);
    ASSERT_EQ(at.substr(at.size() - 2), "/a");
    EXPECT_EQ(read_file(dir + "/p.d"), "p.ri p.h: " + at + "/p.src " + at + "/k.inc\n" + at + "/k.inc:\n");
  }

  // From the root the source is named without its leading "/"; the include
  // is found beside it.
  const std::string at = real_dir(make_scratch_dir());
  write_file(at + "/p.src", "include \"k.inc\"\n");
  write_file(at + "/k.inc", "table K\n");
  RunResult r = run_tabforge({"-f", "a", "-new", "-o", at + "/p.ri", "-h", at + "/p.h", "-deps", at + "/p.d",
                          at.substr(1) + "/p.src"},
                         "/");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(at + "/p.d"),
            at + "/p.ri " + at + "/p.h: " + at + "/p.src " + at + "/k.inc\n" + at + "/k.inc:\n");
}

// The file-size limit reached while the dependency file is written, within
// its first 1024 bytes or after them: the write error fails the compile,
// without its summary line, and the cut file is removed. The resource and
// header files, written before, are whole.
TEST(DepsFile, WriteErrorRemovesTheCutFile) {
  const std::string dir = make_scratch_dir();
  std::string source = "table T\n";
  for (char c : {'a', 'b', 'c'}) {
    const std::string name = std::string(200, c) + ".inc";
    write_file(dir + "/" + name, "");
    source += "include \"" + name + "\"\n";
  }
  write_file(dir + "/p.src", source);
  const std::vector<std::string> args = {"-f", "a", "-new", "-deps", "p.d", "p.src"};
  // Without a limit: 136 and 29 bytes of outputs, and the dependency file
  // names each include twice, with the directory in front.
  RunResult whole = run_tabforge(args, dir);
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_GT(read_file(dir + "/p.d").size(), 1200u);
  for (long limit : {300L, 1100L}) {
    SCOPED_TRACE(limit);
    write_file(dir + "/p.d", "old\n");
    RunResult r = run_tabforge(args, dir, "", limit);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, crlf("Write error on dependency file 'p.d'.\n"));
    EXPECT_FALSE(file_exists(dir + "/p.d"));
    EXPECT_EQ(read_file(dir + "/p.ri"), resource_file({{}}));
    EXPECT_EQ(read_file(dir + "/p.h"), define_line("T", 0, "table"));
  }
}

// The dependency file lists at most 256 different include files; one more
// fails the compile that would need it, and only that.
TEST(DepsFile, TooManyIncludeFiles) {
  std::string dir = make_scratch_dir();
  std::string source;
  for (int i = 0; i < 257; i++) {
    const std::string name = "i" + std::to_string(i) + ".inc";
    write_file(dir + "/" + name, "");
    source += "include \"" + name + "\"\n";
    if (i == 255) write_file(dir + "/max.src", source);
  }
  write_file(dir + "/over.src", source);
  RunResult r = run_tabforge({"-f", "a", "-new", "-deps", "max.d", "max.src"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(file_exists(dir + "/max.d"));
  r = run_tabforge({"-f", "a", "-new", "-deps", "over.d", "over.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, crlf("Too many include files for dependency file 'over.d'.\n"));
  EXPECT_FALSE(file_exists(dir + "/over.d"));
  r = run_tabforge({"-f", "a", "-new", "over.src"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
}

// ---- -ifchanged ---------------------------------------------------------------

// A source of two tables whose first string and entry order a test edits.
std::string two_tables(const std::string& greeting, bool swapped) {
  std::string entries = swapped ? "  BYE \"Bye\"\n  HELLO \"" + greeting + "\"\n"
                                : "  HELLO \"" + greeting + "\"\n  BYE \"Bye\"\n";
  return "table WORDS\n" + entries + "table NUMBERS\n  ONE 1\n";
}

// The start of the tests of a second compile: a scratch directory holding
// w.src, the two tables with "Hello" in their first order, compiled once
// with -new, and both outputs dated far in the past.
void compiled_two_tables(std::string* dir) {
  *dir = make_scratch_dir();
  write_file(*dir + "/w.src", two_tables("Hello", false));
  ASSERT_EQ(run_tabforge({"-f", "a", "-new", "w.src"}, *dir).status, 0);
  ASSERT_NO_FATAL_FAILURE(set_old_time(*dir + "/w.ri"));
  ASSERT_NO_FATAL_FAILURE(set_old_time(*dir + "/w.h"));
}

TEST(IfChanged, SameCompileKeepsBothFiles) {
  std::string dir;
  ASSERT_NO_FATAL_FAILURE(compiled_two_tables(&dir));
  const std::string ri = read_file(dir + "/w.ri");
  const std::string h = read_file(dir + "/w.h");
  RunResult r = run_tabforge({"-f", "a", "-new", "-ifchanged", "w.src"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "2 tables, largest has 4 entries, 7 entries, 5 labels, 159 bytes\r\n");
  EXPECT_TRUE(untouched(dir + "/w.ri"));
  EXPECT_TRUE(untouched(dir + "/w.h"));
  EXPECT_EQ(read_file(dir + "/w.ri"), ri);
  EXPECT_EQ(read_file(dir + "/w.h"), h);

  // Verifying the header (no -new) leaves the resource file alone too.
  r = run_tabforge({"-f", "a", "-ifchanged", "w.src"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(untouched(dir + "/w.ri"));
}

TEST(IfChanged, ChangedStringRewritesOnlyTheResourceFile) {
  std::string dir;
  ASSERT_NO_FATAL_FAILURE(compiled_two_tables(&dir));
  // A shorter string: the file shrinks by one byte, so its end is cut.
  write_file(dir + "/w.src", two_tables("Hell", false));
  RunResult r = run_tabforge({"-f", "a", "-new", "-ifchanged", "w.src"}, dir);
  ASSERT_EQ(r.status, 0);
  EXPECT_FALSE(untouched(dir + "/w.ri"));
  EXPECT_TRUE(untouched(dir + "/w.h"));
  // WORDS: "Hell\0" at 134, "Bye\0" at 139, directory at 143; NUMBERS: 1 at
  // 151, directory at 152.
  EXPECT_EQ(read_file(dir + "/w.ri"),
            resource_file({{std::string("Hell", 5), std::string("Bye", 4)}, {bytes({1})}}));
}

TEST(IfChanged, ChangedLabelOrderRewritesTheHeader) {
  std::string dir;
  ASSERT_NO_FATAL_FAILURE(compiled_two_tables(&dir));
  write_file(dir + "/w.src", two_tables("Hello", true));
  RunResult r = run_tabforge({"-f", "a", "-new", "-ifchanged", "w.src"}, dir);
  ASSERT_EQ(r.status, 0);
  EXPECT_FALSE(untouched(dir + "/w.h"));
  EXPECT_FALSE(untouched(dir + "/w.ri"));
  EXPECT_EQ(read_file(dir + "/w.h"), define_line("WORDS", 0, "table") + define_line("BYE", 0, "entry") +
                                         define_line("HELLO", 1, "entry") + define_line("NUMBERS", 1, "table") +
                                         define_line("ONE", 0, "entry"));
}

// Every outcome prints the same as a run without -ifchanged, starting from
// the same old files: ones that match, differ, are longer or shorter, or
// are missing. A compile that succeeds leaves the same bytes in each file;
// one that fails leaves the old files as they were, or none where there
// was none.
TEST(IfChanged, EveryOutcomeAsWithoutOrOldFilesKept) {
  std::string sixty_five;
  for (int t = 0; t < 65; t++) sixty_five += "table - - 1\n";
  const std::string good_h = define_line("WORDS", 0, "table") + define_line("HELLO", 0, "entry") +
                             define_line("BYE", 1, "entry") + define_line("NUMBERS", 1, "table") +
                             define_line("ONE", 0, "entry");
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> args;
    std::string old_ri;  // "" for no old file
    std::string old_h;
    long fsize_limit;
  };
  const std::string old_ri = resource_file({{std::string("Hello", 6), std::string("Bye", 4)}, {bytes({1})}});
  const Case cases[] = {
      {"success, old files longer", two_tables("Hi", false), {"-new"}, old_ri + "tail", good_h + good_h, 0},
      {"success, no old files", two_tables("Hi", false), {"-new"}, "", "", 0},
      {"parser error after two labels", "table WORDS\n  HELLO \"Hello\"\n  BYE key 5\n", {"-new"}, old_ri, good_h, 0},
      {"header mismatch", two_tables("Hello", true), {}, old_ri, good_h, 0},
      {"resource file not created", two_tables("Hello", false), {"-new", "-o", "no/such.ri"}, "", good_h, 0},
      {"too many tables: empty resource file", sixty_five, {"-new"}, old_ri, good_h, 0},
      {"short write: resource file deleted", two_tables(std::string(200, 'x'), false), {"-new"},
       std::string(400, 'z'), good_h, 300},
      {"header line cut short", "table " + std::string(16, 'L') + "\n", {"-new"}, "", std::string(60, 'h'), 40},
  };
  for (const Case& c : cases) {
    RunResult results[2];
    std::string ri[2], h[2];
    for (int k = 0; k < 2; k++) {
      std::string dir = make_scratch_dir();
      write_file(dir + "/w.src", c.source);
      if (!c.old_ri.empty()) write_file(dir + "/w.ri", c.old_ri);
      if (!c.old_h.empty()) write_file(dir + "/w.h", c.old_h);
      std::vector<std::string> args = {"-f", "a"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      if (k == 1) args.push_back("-ifchanged");
      args.push_back("w.src");
      results[k] = run_tabforge(args, dir, "", c.fsize_limit);
      ri[k] = read_file(dir + "/w.ri");
      h[k] = read_file(dir + "/w.h");
    }
    EXPECT_EQ(results[1].status, results[0].status) << c.what;
    EXPECT_EQ(results[1].out, results[0].out) << c.what;
    EXPECT_EQ(results[1].err, results[0].err) << c.what;
    if (results[0].status == 0) {
      EXPECT_EQ(ri[1], ri[0]) << c.what;
      EXPECT_EQ(h[1], h[0]) << c.what;
    } else {
      EXPECT_EQ(ri[1], c.old_ri.empty() ? "<missing>" : c.old_ri) << c.what;
      EXPECT_EQ(h[1], c.old_h.empty() ? "<missing>" : c.old_h) << c.what;
    }
  }
}

// What a failed compile leaves, worked out by hand: without -ifchanged the
// header lines of the labels before the failure and the tables compiled up
// to it, and an empty header when the resource file cannot be created;
// with it the old files as they were.
TEST(IfChanged, FailuresLeaveWhatTheRulesSay) {
  const std::string good_h = define_line("WORDS", 0, "table") + define_line("HELLO", 0, "entry");
  const std::string old_h = good_h + good_h + good_h;
  const std::string old_ri(300, 'z');
  for (bool if_changed : {false, true}) {
    SCOPED_TRACE(if_changed ? "with -ifchanged" : "without");
    std::string dir = make_scratch_dir();
    write_file(dir + "/w.src", "table WORDS\n  HELLO \"Hello\"\n  BYE key 5\n");
    write_file(dir + "/w.h", old_h);
    write_file(dir + "/w.ri", old_ri);
    std::vector<std::string> args = {"-f", "a", "-new", "w.src"};
    if (if_changed) args.insert(args.begin(), "-ifchanged");
    RunResult r = run_tabforge(args, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(dir + "/w.h"), if_changed ? old_h : good_h + define_line("BYE", 1, "entry"));
    EXPECT_EQ(read_file(dir + "/w.ri"), if_changed ? old_ri : resource_file({{std::string("Hello", 6)}}));

    // The header file is created before the resource file fails to be.
    write_file(dir + "/w.h", old_h);
    args.insert(args.begin(), {"-o", "no/such.ri"});
    r = run_tabforge(args, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, crlf("Cannot create ouput file 'no/such.ri'.\n"));
    EXPECT_EQ(read_file(dir + "/w.h"), if_changed ? old_h : "");
  }
}

// ---- -strict --------------------------------------------------------------

// Each warning: the same report with and without -strict, but with it the
// compile fails, without its summary line.
TEST(Strict, EachWarningFailsTheCompile) {
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> args;
    std::string out;  // the warning's report on standard output
    std::string err;  // and on standard error
  };
  const std::string long_text(767, 'x');
  const Case cases[] = {
      {"string with a line end", "table T\n  A \"ab\ncd\"\n", {},
       crlf("Quoted string contains newline.\nString was on line 3 of file s.src.\n"), ""},
      {"string too long", "table T\n  A \"" + long_text + "\"\n", {},
       crlf("Quoted string too long (over 766 characters).\nString was on line 2 of file s.src.\n"), ""},
      {"token too long", "table T\n  " + std::string(767, 'X') + "\n", {},
       crlf("Token too long (over 766 characters).\nToken was on line 2 of file s.src.\n"), ""},
      {"alias without a glyph", "table T\n  A \"^/zz\"\n", {"-gc"}, crlf("alias zz encountered, but no glyph\n"),
       ""},
      {"glyph code of 256 or more", "glyph 300 \"ab\" \"X   \" \"X   \" \"X   \" \"X   \" \"X   \" \"X   \"\n", {}, "",
       crlf("s.src line 1: WARNING: value '300' is >= 256, 44 used.\n")},
  };
  for (const Case& c : cases) {
    std::string dir = make_scratch_dir();
    write_file(dir + "/s.src", c.source);
    std::vector<std::string> args = {"-f", "a", "-new"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("s.src");
    RunResult plain = run_tabforge(args, dir);
    EXPECT_EQ(plain.status, 0) << c.what << plain.err;
    EXPECT_TRUE(plain.out.size() > c.out.size() && plain.out.substr(0, c.out.size()) == c.out) << c.what;
    EXPECT_EQ(plain.err, c.err) << c.what;
    args.insert(args.begin(), "-strict");
    RunResult r = run_tabforge(args, dir);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// A source without warnings compiles under -strict exactly as without it.
TEST(Strict, CleanSourceUnaffected) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/w.src", two_tables("Hello", false));
  RunResult r = run_tabforge({"-f", "a", "-new", "-strict", "w.src"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "2 tables, largest has 4 entries, 7 entries, 5 labels, 159 bytes\r\n");
  EXPECT_EQ(r.err, "");
}

// A quoted string that the end of the source closes: silent without
// -strict, reported with the file and line where it began with it; also one
// begun in an include file and run on into the including file.
TEST(Strict, StringOpenAtTheEnd) {
  struct Case {
    const char* what;
    std::string source;
    std::string include;  // i.inc, or "" for none
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"at the end", "table T\n  A 1\n  B \"abc", "", "",
       crlf("s.src line 3: quoted string not closed at the end of the file.\n")},
      {"backslash last", "table T\n  B \"abc\\", "", "",
       crlf("s.src line 2: quoted string not closed at the end of the file.\n")},
      {"begun in an include", "include \"i.inc\"\n", "table T\n\n  B 'abc", 
       crlf("Quoted string contains newline.\nString was on line 2 of file s.src.\n"),
       crlf("i.inc line 3: quoted string not closed at the end of the file.\n")},
  };
  for (const Case& c : cases) {
    std::string dir = make_scratch_dir();
    write_file(dir + "/s.src", c.source);
    if (!c.include.empty()) write_file(dir + "/i.inc", c.include);
    RunResult plain = run_tabforge({"-f", "a", "-new", "s.src"}, dir);
    EXPECT_EQ(plain.status, 0) << c.what;
    EXPECT_EQ(plain.err, "") << c.what;
    RunResult r = run_tabforge({"-f", "a", "-new", "-strict", "s.src"}, dir);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// A strict failure is a failed compile: no dependency file, and the
// outputs as a failed compile leaves them.
TEST(Strict, FailureRemovesTheDependencyFile) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/s.src", "table T\n  A \"ab\ncd\"\n");
  write_file(dir + "/s.d", "old\n");
  RunResult r = run_tabforge({"-f", "a", "-new", "-strict", "-deps", "s.d", "s.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(file_exists(dir + "/s.d"));
  EXPECT_EQ(read_file(dir + "/s.ri"), resource_file({{std::string("abcd", 5)}}));
  EXPECT_EQ(read_file(dir + "/s.h"), define_line("T", 0, "table") + define_line("A", 0, "entry"));
}

// ---- several compiles in one process ------------------------------------

// compile_reset forgets what the build options kept of an earlier compile:
// its warnings, its include files and the outputs it was replacing.
TEST(BuildState, EachCompileStartsAfresh) {
  const std::string dir = make_scratch_dir();
  write_file(dir + "/w.src", "include \"a.inc\"\n");
  write_file(dir + "/a.inc", "table T\n  A \"ab\ncd\"\n");
  write_file(dir + "/c.src", "table C\n");
  write_file(dir + "/c.h", "old\n");
  EXPECT_EQ(run_tabforge_main({"-f", "a", "-new", "-strict", "-deps", dir + "/w.d", dir + "/w.src"}), 1);
  EXPECT_FALSE(file_exists(dir + "/w.d"));

  // The resource file cannot be created: the header file stays as it was,
  // and its replacement is dropped.
  EXPECT_EQ(run_tabforge_main({"-f", "a", "-new", "-ifchanged", "-o", "/nonexistent-dir/c.ri", dir + "/c.src"}), 1);
  EXPECT_EQ(read_file(dir + "/c.h"), "old\n");

  EXPECT_EQ(run_tabforge_main({"-f", "a", "-new", "-strict", "-ifchanged", "-deps", dir + "/c.d", dir + "/c.src"}), 0);
  EXPECT_EQ(read_file(dir + "/c.d"), dir + "/c.ri " + dir + "/c.h: " + dir + "/c.src\n");
  EXPECT_EQ(read_file(dir + "/c.h"), define_line("C", 0, "table"));
  EXPECT_EQ(read_file(dir + "/c.ri"), resource_file({{}}));
}

}  // namespace
