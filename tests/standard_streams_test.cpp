// The name "-" on tabforge's command line: standard input for the source,
// and for -o and -h where the file is read; standard output for -o and -h
// where a compile writes the file. Each run with "-" is compared with the
// same run with the files named: what standard output carries (or what a
// named output holds) must be the bytes the named run wrote or printed.
// The combinations that cannot be are refused before any file is made.
#include <gtest/gtest.h>
#include <dirent.h>

#include <set>
#include <string>
#include <vector>

#include "e2e.h"
#include "expected.h"

namespace {

// Two labelled tables; the second source changes one string.
const char SOURCE[] = "table MENU\n  M_OPEN \"Open\"\n  M_SAVE \"Save\"\ntable KEYS\n  K_ONE 1\n";
const char CHANGED[] = "table MENU\n  M_OPEN \"Open!\"\n  M_SAVE \"Save\"\ntable KEYS\n  K_ONE 1\n";
// Stops at its third line, after one table and one entry.
const char BROKEN[] = "table MENU\n  M_OPEN \"Open\"\n  M_BAD NOPE\n";
// What a file named "-" in the directory holds: no run may touch it.
const char DASH_FILE[] = "not to be touched\n";

// The names in dir.
std::set<std::string> dir_names(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = d != nullptr ? readdir(d) : nullptr) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  if (d != nullptr) closedir(d);
  return names;
}

// A directory with the sources, their files made by named compiles (s.ri
// and s.h, c.ri from the changed source) and a file named "-".
std::string fixture() {
  const std::string dir = make_scratch_dir();
  write_file(dir + "/s.src", SOURCE);
  write_file(dir + "/c.src", CHANGED);
  write_file(dir + "/bad.src", BROKEN);
  write_file(dir + "/-", DASH_FILE);
  EXPECT_EQ(run_tabforge({"-f", "a", "-new", "s.src"}, dir).status, 0);
  EXPECT_EQ(run_tabforge({"-f", "a", "-new", "-h", "c.h", "c.src"}, dir).status, 0);
  return dir;
}

// Where a run's result is: its standard output, or a file it wrote.
const char STDOUT[] = "<stdout>";

// A run with "-" and the run with names that it must match.
struct StreamCase {
  const char* what;
  std::vector<std::string> dashed;  // the run with "-"
  const char* input;                // a file of the fixture fed to it on standard input
  const char* dashed_result;        // STDOUT or the file it wrote
  std::vector<std::string> named;   // the same run with every file named
  const char* named_result;         // STDOUT or the file it wrote
  int status;                       // the status of both
};

TEST(StandardStreams, DashRunsMatchRunsWithNames) {
  const StreamCase cases[] = {
      {"-o - writes the resource file", {"-f", "a", "-new", "-h", "x.h", "-o", "-", "s.src"}, nullptr, STDOUT,
       {"-f", "a", "-new", "-h", "x.h", "-o", "n.ri", "s.src"}, "n.ri", 0},
      {"-h - with -new writes the header file", {"-f", "a", "-new", "-h", "-", "-o", "x.ri", "s.src"}, nullptr,
       STDOUT, {"-f", "a", "-new", "-h", "n.h", "-o", "x.ri", "s.src"}, "n.h", 0},
      {"-o - after an error: what was compiled up to it", {"-f", "a", "-new", "-h", "x.h", "-o", "-", "bad.src"},
       nullptr, STDOUT, {"-f", "a", "-new", "-h", "x.h", "-o", "n.ri", "bad.src"}, "n.ri", 1},
      {"the source -", {"-f", "a", "-new", "-h", "x.h", "-o", "x.ri", "-"}, "s.src", "x.ri",
       {"-f", "a", "-new", "-h", "n.h", "-o", "n.ri", "s.src"}, "n.ri", 0},
      {"the empty source, as -", {"-f", "a", "-new", "-h", "x.h", "-o", "x.ri", ""}, "s.src", "x.ri",
       {"-f", "a", "-new", "-h", "n.h", "-o", "n.ri", "s.src"}, "n.ri", 0},
      {"the source - to -o -", {"-f", "a", "-new", "-h", "x.h", "-o", "-", "-"}, "s.src", STDOUT,
       {"-f", "a", "-new", "-h", "n.h", "-o", "n.ri", "s.src"}, "n.ri", 0},
      {"-h - checked from standard input", {"-f", "a", "-h", "-", "-o", "x.ri", "s.src"}, "s.h", "x.ri",
       {"-f", "a", "-h", "s.h", "-o", "n.ri", "s.src"}, "n.ri", 0},
      {"-dump -o -", {"-dump", "-o", "-", "x"}, "s.ri", STDOUT, {"-dump", "-o", "s.ri", "x"}, STDOUT, 1},
      {"-dump -v -o -", {"-dump", "-v", "-o", "-", "x"}, "s.ri", STDOUT, {"-dump", "-v", "-o", "s.ri", "x"}, STDOUT,
       1},
      {"-compare, the new file -", {"-compare", "s.ri", "-h", "c.h", "-"}, "c.ri", STDOUT,
       {"-compare", "s.ri", "-h", "c.h", "c.ri"}, STDOUT, 1},
      {"-compare, the old file -", {"-compare", "-", "-h", "c.h", "c.ri"}, "s.ri", STDOUT,
       {"-compare", "s.ri", "-h", "c.h", "c.ri"}, STDOUT, 1},
      {"-compare, the header -", {"-compare", "s.ri", "-h", "-", "c.ri"}, "c.h", STDOUT,
       {"-compare", "s.ri", "-h", "c.h", "c.ri"}, STDOUT, 1},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = fixture();
    const std::string input = c.input != nullptr ? read_file(dir + "/" + c.input) : "";
    const RunResult named = run_tabforge(c.named, dir);
    const RunResult dashed = run_tabforge(c.dashed, dir, input);
    EXPECT_EQ(named.status, c.status) << named.out << named.err;
    EXPECT_EQ(dashed.status, c.status) << dashed.err;
    const std::string expected = c.named_result == STDOUT ? named.out : read_file(dir + "/" + c.named_result);
    const std::string got = c.dashed_result == STDOUT ? dashed.out : read_file(dir + "/" + c.dashed_result);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(read_file(dir + "/-"), DASH_FILE);
  }
}

TEST(StandardStreams, DecompileReadsTheResourceFileAndTheHeaderFromStandardInput) {
  const std::string dir = fixture();
  const RunResult named = run_tabforge({"-decompile", "-o", "s.ri", "-h", "s.h", "x"}, dir);
  ASSERT_EQ(named.status, 0) << named.err;
  // The source's first line, a comment, names the files as given.
  const size_t first_line = named.out.find('\n') + 1;
  ASSERT_EQ(named.out.substr(0, first_line), "# s.ri: 2 tables, 159 bytes; labels from s.h\r\n");
  const std::string rest = named.out.substr(first_line);

  RunResult r = run_tabforge({"-decompile", "-o", "-", "-h", "s.h", "x"}, dir, read_file(dir + "/s.ri"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "# -: 2 tables, 159 bytes; labels from s.h\r\n" + rest);
  r = run_tabforge({"-decompile", "-o", "s.ri", "-h", "-", "x"}, dir, read_file(dir + "/s.h"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "# s.ri: 2 tables, 159 bytes; labels from -\r\n" + rest);

  // A pipe that gives the file in two pieces, a while apart: the whole of
  // it is read, not the first piece alone.
  r = run_program("/bin/sh",
                  {"-c", "{ head -c 100 s.ri; sleep 0.2; tail -c +101 s.ri; } | \"$0\" -decompile -o - -h s.h x",
                   TABFORGE_EXE},
                  dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "# -: 2 tables, 159 bytes; labels from s.h\r\n" + rest);

  // 16384 bytes are a whole file; one byte more, and no source rebuilds it.
  const std::string largest = resource_file({{std::string(16244, 'x')}});
  ASSERT_EQ(largest.size(), 16384u);
  r = run_tabforge({"-decompile", "-o", "-", "x"}, dir, largest);
  EXPECT_EQ(r.status, 0) << r.err;
  r = run_tabforge({"-decompile", "-o", "-", "x"}, dir, largest + "z");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Resource file - cannot be recreated: it is longer than 16384 bytes.\r\n");
}

TEST(StandardStreams, WhatACompilePrintsGoesToStandardErrorBesideAFileOnStandardOutput) {
  // The trace, the glyph list and the summary line of a named run, all on
  // its standard output, are the whole standard error of the run with -o -.
  const std::string dir = fixture();
  write_file(dir + "/g.src", "glyph 16 \"ar\" \"....\" \".X..\" \".XX.\" \".XXX\" \".XX.\" \".X..\"\n" +
                                 std::string(SOURCE) + "  K_ARROW \"^/ar\"\n");
  const RunResult named = run_tabforge({"-f", "a", "-new", "-v", "-gl", "-o", "n.ri", "g.src"}, dir);
  ASSERT_EQ(named.status, 0) << named.err;
  ASSERT_EQ(named.err, "");
  const RunResult dashed = run_tabforge({"-f", "a", "-new", "-v", "-gl", "-o", "-", "g.src"}, dir);
  EXPECT_EQ(dashed.status, 0);
  EXPECT_EQ(dashed.out, read_file(dir + "/n.ri"));
  EXPECT_EQ(dashed.err, named.out);
  EXPECT_NE(named.out.find(" labels, "), std::string::npos);
}

TEST(StandardStreams, RefusedBeforeAnyFileIsMade) {
  struct Refusal {
    std::vector<std::string> args;
    std::string message;
    int status;
  };
  const Refusal cases[] = {
      {{"-f", "a", "-new", "-o", "-", "-h", "-", "s.src"}, "Only one of -o and -h may be '-'.", 1},
      {{"-f", "a", "-o", "-", "-h", "-", "s.src"}, "Only one of -o and -h may be '-'.", 1},
      {{"-decompile", "-o", "-", "-h", "-", "x"}, "Only one of -o and -h may be '-'.", 1},
      {{"-dump", "-o", "-", "-h", "-", "x"}, "Only one of -o and -h may be '-'.", 1},
      {{"-f", "a", "-h", "-", "-"}, "Standard input ('-') can be read only once.", 1},
      {{"-compare", "-", "-"}, "Standard input ('-') can be read only once.", 2},
      {{"-compare", "-", "-h", "-", "c.ri"}, "Standard input ('-') can be read only once.", 2},
      {{"-f", "a", "-new", "-deps", "-", "s.src"}, "The dependency file may not be '-'.", 1},
      {{"-f", "a", "-new", "-deps", "s.d", "-o", "-", "s.src"}, "You may not supply -deps with -o -.", 1},
      {{"-f", "a", "-new", "-deps", "s.d", "-h", "-", "s.src"}, "You may not supply -deps with -h -.", 1},
      {{"-f", "a", "-new", "-ifchanged", "-o", "-", "s.src"}, "You may not supply -ifchanged with -o -.", 1},
      {{"-f", "a", "-new", "-ifchanged", "-h", "-", "s.src"}, "You may not supply -ifchanged with -h -.", 1},
  };
  const std::string dir = fixture();
  const std::set<std::string> before = dir_names(dir);
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.message);
    const RunResult r = run_tabforge(c.args, dir, SOURCE);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message + "\r\n");
    EXPECT_EQ(dir_names(dir), before);
    EXPECT_EQ(read_file(dir + "/-"), DASH_FILE);
  }
  // Not refused: a source - that -dump and -decompile do not read, and a
  // header - that -dump does not read.
  RunResult r = run_tabforge({"-dump", "-o", "s.ri", "-h", "-", "-"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("table 1 of 2"), std::string::npos);
  r = run_tabforge({"-decompile", "-o", "s.ri", "-h", "-", "-"}, dir, read_file(dir + "/s.h"));
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
