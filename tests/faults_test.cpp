// Fault injection on the built programs: writes that fall short under a
// file-size limit, and files that cannot be opened or created (missing,
// in a missing directory, or a directory in place of a file). Each case
// checks the status, both streams and the files left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e.h"
#include "exm_builder.h"
#include "expected.h"

namespace {

const std::string MISSING = "<missing>";

// The 134-byte file header of a resource file with no tables.
std::string empty_resource_file() { return resource_header(0, {}); }

void make_dir(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

// --- Writes that fall short ----------------------------------------------

// One table without labels holding the number 5 and the string AB: a file
// of 146 bytes, more than the limit allows.
TEST(FaultsWrite, ShortResourceFileWriteDeletesTheFile) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/in.src", "table -\n - 5\n - \"AB\"\n");
  RunResult r = run_program(TABFORGE_EXE, {"-f", "a", "-new", "in.src"}, dir, "", 100);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Write error on output file.\r\n");
  EXPECT_FALSE(file_exists(dir + "/in.ri"));
  EXPECT_EQ(read_file(dir + "/in.h"), "");
}

// The file fits exactly at the limit: no error.
TEST(FaultsWrite, ResourceFileOfExactlyTheLimitIsWritten) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/in.src", "table -\n - 5\n - \"AB\"\n");
  RunResult r = run_program(TABFORGE_EXE, {"-f", "a", "-new", "in.src"}, dir, "", 146);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "1 tables, largest has 4 entries, 4 entries, 0 labels, 146 bytes\r\n");
  EXPECT_EQ(read_file(dir + "/in.ri").size(), 146u);
}

// Each header line of a 16-character name is 44 bytes. The third line
// falls short, wholly (limit 88) or partly (limit 100); the compile stops
// there, and the resource file (141 bytes) cannot be written either. The
// limit holds for the captured streams as well, so it must leave room for
// the 73 bytes of the two messages.
TEST(FaultsWrite, ShortHeaderWriteStopsTheCompile) {
  const std::string a(16, 'A'), b(16, 'B'), c(16, 'C');
  const std::string lines = define_line(a, 0, "table") + define_line(b, 0, "entry") + define_line(c, 1, "entry");
  ASSERT_EQ(lines.size(), 3u * 44u);
  for (long limit : {88L, 100L}) {
    SCOPED_TRACE(limit);
    std::string dir = make_scratch_dir();
    write_file(dir + "/in.src", "table " + a + "\n " + b + " 1\n " + c + " 2\n");
    RunResult r = run_program(TABFORGE_EXE, {"-f", "a", "-new", "in.src"}, dir, "", limit);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "in.src line 3: write error on header file.\r\nWrite error on output file.\r\n");
    EXPECT_EQ(read_file(dir + "/in.h"), lines.substr(0, limit));
    EXPECT_FALSE(file_exists(dir + "/in.ri"));
  }
}

// A run whose job is what it prints fails when standard output loses any
// of it: to a full device, or to a file that cannot grow past a limit
// (the text cut there). Standard error says so and the status is 1.
TEST(FaultsWrite, LostStandardOutputIsReported) {
  const std::string dir = make_scratch_dir();
  // 200 entries: a source of more than 4096 bytes comes back.
  std::string source = "table T\n";
  for (int i = 0; i < 200; i++) source += " - 1\n";
  write_file(dir + "/t.src", source);
  ASSERT_EQ(run_program(TABFORGE_EXE, {"-f", "a", "-new", "t.src"}, dir).status, 0);
  const RunResult whole = run_program(TABFORGE_EXE, {"-decompile", "t"}, dir);
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_GT(whole.out.size(), 4096u);
  const std::string ri = read_file(dir + "/t.ri"), h = read_file(dir + "/t.h");

  struct Case {
    const char* what;
    std::string exe;
    std::vector<std::string> args;
    long limit;        // the file-size limit for out.txt, or 0 for /dev/full
    std::string kept;  // what out.txt holds afterwards: what fits of the text
  };
  const Case cases[] = {
      {"-decompile to a full device", TABFORGE_EXE, {"-decompile", "t"}, 0, ""},
      {"-decompile cut at 4096 bytes", TABFORGE_EXE, {"-decompile", "t"}, 4096, whole.out.substr(0, 4096)},
      {"tabforge --help to a full device", TABFORGE_EXE, {"--help"}, 0, ""},
      {"tabforge --help cut after its first line", TABFORGE_EXE, {"--help"}, 35,
       "Resource file compilation program\r\n"},
      {"tabforge --version to a full device", TABFORGE_EXE, {"--version"}, 0, ""},
      {"callmend --help to a full device", CALLMEND_EXE, {"--help"}, 0, ""},
      {"callmend --version to a full device", CALLMEND_EXE, {"--version"}, 0, ""},
      {"callmend --version cut at 10 bytes", CALLMEND_EXE, {"--version"}, 10, "Version 2."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const char* to = c.limit > 0 ? "exec \"$0\" \"$@\" > out.txt" : "exec \"$0\" \"$@\" > /dev/full";
    std::vector<std::string> args = {"-c", to, c.exe};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::remove((dir + "/out.txt").c_str());
    RunResult r = run_program("/bin/sh", args, dir, "", c.limit);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Write error on standard output.\r\n");
    if (c.limit > 0) {
      EXPECT_EQ(read_file(dir + "/out.txt"), c.kept);
    }
  }
  // The files -decompile read are as they were.
  EXPECT_EQ(read_file(dir + "/t.ri"), ri);
  EXPECT_EQ(read_file(dir + "/t.h"), h);
}

// --- tabforge: files that cannot be opened or created ----------------------

struct OpenCase {
  const char* what;                // the situation
  std::vector<std::string> args;   // tabforge's arguments
  const char* err;                 // standard error
  const char* header;              // what in.h holds afterwards, or nullptr for missing
  const char* resource;            // which resource file must exist, or nullptr
};

// The scratch directory holds in.src (one labelled table), inc.src (an
// include of adir) and miss.src (an include of a missing file), and the
// directory adir. "nodir" does not exist.
TEST(FaultsOpen, TabforgeRefusesFilesItCannotUse) {
  const OpenCase cases[] = {
      {"missing source", {"-f", "a", "-new", "nope.src"},
       "Cannot open the source file 'nope.src'.\r\n", nullptr, nullptr},
      {"source is a directory", {"-f", "a", "-new", "adir"},
       "Cannot open the source file 'adir'.\r\n", nullptr, nullptr},
      {"source in a missing directory", {"-f", "a", "-new", "nodir/in.src"},
       "Cannot open the source file 'nodir/in.src'.\r\n", nullptr, nullptr},
      {"new header is a directory", {"-f", "a", "-new", "-h", "adir", "in.src"},
       "Cannot create header file 'adir'.\r\n", nullptr, nullptr},
      {"new header in a missing directory", {"-f", "a", "-new", "-h", "nodir/in.h", "in.src"},
       "Cannot create header file 'nodir/in.h'.\r\n", nullptr, nullptr},
      {"header to check is missing", {"-f", "a", "in.src"},
       "Cannot open header file 'in.h'.\r\n", nullptr, nullptr},
      {"header to check is a directory", {"-f", "a", "-h", "adir", "in.src"},
       "Cannot open header file 'adir'.\r\n", nullptr, nullptr},
      {"resource file is a directory", {"-f", "a", "-new", "-o", "adir", "in.src"},
       "Cannot create ouput file 'adir'.\r\n", "", nullptr},
      {"resource file in a missing directory", {"-f", "a", "-new", "-o", "nodir/x.ri", "in.src"},
       "Cannot create ouput file 'nodir/x.ri'.\r\n", "", nullptr},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = make_scratch_dir();
    write_file(dir + "/in.src", "table A\n");
    make_dir(dir + "/adir");
    RunResult r = run_program(TABFORGE_EXE, c.args, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    if (c.header == nullptr)
      EXPECT_FALSE(file_exists(dir + "/in.h"));
    else
      EXPECT_EQ(read_file(dir + "/in.h"), c.header);
    EXPECT_FALSE(file_exists(dir + "/in.ri"));
    EXPECT_FALSE(file_exists(dir + "/adir.h"));
    EXPECT_FALSE(file_exists(dir + "/adir.ri"));
  }
}

// With standard input closed (run through the shell with <&-), the source
// is the first file opened and gets handle 0: an ordinary handle, so a
// directory is still refused and a file is still compiled.
TEST(FaultsOpen, SourceOpenedAsHandleZero) {
  struct {
    const char* source;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {"adir", 1, "", "Cannot open the source file 'adir'.\r\n"},
      // One labelled table without entries: its directory, a 0 word, at 134.
      {"in.src", 0, "1 tables, largest has 1 entries, 1 entries, 1 labels, 136 bytes\r\n", ""},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> args = {"-f", "a", "-new", c.source};
    std::vector<std::string> closed_stdin = {"-c", "exec \"$0\" \"$@\" <&-", TABFORGE_EXE};
    closed_stdin.insert(closed_stdin.end(), args.begin(), args.end());
    for (bool stdin_closed : {false, true}) {
      SCOPED_TRACE(std::string(c.source) + (stdin_closed ? ", standard input closed" : ", standard input open"));
      std::string dir = make_scratch_dir();
      write_file(dir + "/in.src", "table A\n");
      make_dir(dir + "/adir");
      RunResult r = stdin_closed ? run_program("/bin/sh", closed_stdin, dir) : run_program(TABFORGE_EXE, args, dir);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, c.err);
      EXPECT_FALSE(file_exists(dir + "/adir.h"));
      EXPECT_FALSE(file_exists(dir + "/adir.ri"));
      if (c.status == 0) {
        EXPECT_EQ(read_file(dir + "/in.ri"), resource_header(1, {134}) + bytes({0, 0}));
        EXPECT_EQ(read_file(dir + "/in.h"), define_line("A", 0, "table"));
      } else {
        EXPECT_FALSE(file_exists(dir + "/in.ri"));
        EXPECT_FALSE(file_exists(dir + "/in.h"));
      }
    }
  }
}

// An include that cannot be opened stops the parse; the resource file is
// still written with what came before (here nothing: no tables).
TEST(FaultsOpen, IncludeThatCannotBeOpened) {
  for (const char* name : {"adir", "nope.inc", "nodir/x.inc"}) {
    SCOPED_TRACE(name);
    std::string dir = make_scratch_dir();
    make_dir(dir + "/adir");
    write_file(dir + "/in.src", std::string("include \"") + name + "\"\n");
    RunResult r = run_program(TABFORGE_EXE, {"-f", "a", "-new", "in.src"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("Cannot open the source file '") + name + "'.\r\n");
    EXPECT_EQ(read_file(dir + "/in.ri"), empty_resource_file());
    EXPECT_EQ(read_file(dir + "/in.h"), "");
  }
}

TEST(FaultsOpen, DumpOfAFileThatCannotBeLoaded) {
  std::string dir = make_scratch_dir();
  make_dir(dir + "/adir");
  struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"-dump", "-o", "adir", "x"}, "Unable to load resource file adir\r\n"},
      {{"-dump", "nope.src"}, "Unable to load resource file nope.ri\r\n"},
      {{"-dump", "-v", "nodir/x"}, "Unable to load resource file nodir/x.ri\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    RunResult r = run_program(TABFORGE_EXE, c.args, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// --- callmend -------------------------------------------------------------

// The map file's two lines: the data segment starts at paragraph 0016 and
// _nearfar lies at 0000:0040.
const char MAP[] =
    " 00000H 0015FH 00160H _TEXT              CODE\r\n"
    " 00160H 0016FH 00010H _DATA              DATA\r\n"
    "\r\n"
    " 0000:0040       _nearfar\r\n";

// With standard input closed (run through the shell with <&-), the
// directory and p.EXM are each opened as handle 0: an ordinary handle, so
// the directory is still refused and p.EXM still read.
TEST(FaultsCallmend, ReportOnFilesThatCannotBeOpenedGoesOn) {
  const std::vector<std::string> args = {"-f", "adir", "nope", "p.EXM", "nodir/q"};
  std::vector<std::string> closed_stdin = {"-c", "exec \"$0\" \"$@\" <&-", CALLMEND_EXE};
  closed_stdin.insert(closed_stdin.end(), args.begin(), args.end());
  for (bool stdin_closed : {false, true}) {
    SCOPED_TRACE(stdin_closed ? "standard input closed" : "standard input open");
    std::string dir = make_scratch_dir();
    make_dir(dir + "/adir");
    write_file(dir + "/p.EXM", exm_two_calls(2, 28));
    RunResult r = stdin_closed ? run_program("/bin/sh", closed_stdin, dir) : run_program(CALLMEND_EXE, args, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "p.EXM: 2 fixups.\r\n");
    EXPECT_EQ(r.err,
              "Unable to open file 'adir'.\r\n"
              "Unable to open file 'nope'.\r\n"
              "Unable to open file 'nodir/q'.\r\n");
  }
}

// A target that is a directory is no DOS executable, and is not opened.
TEST(FaultsCallmend, TargetThatIsADirectory) {
  for (const char* option : {"", "-p"}) {
    SCOPED_TRACE(option);
    std::string dir = make_scratch_dir();
    make_dir(dir + "/d.EXM");
    write_file(dir + "/d.MAP", MAP);
    std::vector<std::string> args = {"d"};
    if (*option) args.insert(args.begin(), option);
    RunResult r = run_program(CALLMEND_EXE, args, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "File d.EXM is not a DOS executable.\r\n");
  }
}

TEST(FaultsCallmend, MapFileThatCannotBeOpenedLeavesTheTargetAlone) {
  struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"m"}, "Unable to open map file 'm.MAP'.\r\n"},           // a directory
      {{"-p", "m", "nodir/q"}, "Unable to open map file 'nodir/q.MAP'.\r\n"},
      {{"m", "none.exm"}, "Unable to open map file 'none.MAP'.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    std::string dir = make_scratch_dir();
    make_dir(dir + "/m.MAP");
    write_file(dir + "/m.EXM", exm_two_calls(2, 28));
    RunResult r = run_program(CALLMEND_EXE, c.args, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_file(dir + "/m.EXM"), exm_two_calls(2, 28));
  }
}

// Files shorter than their header or relocation table claim: refused, and
// left byte for byte as they were.
TEST(FaultsCallmend, TruncatedFilesStayUnchanged) {
  struct {
    const char* what;
    std::string file;
    std::vector<std::string> args;
    const char* out;
    const char* err;
  } cases[] = {
      {"27 bytes, stamp", exm_two_calls(2, 28).substr(0, 27), {"t"}, "", "Unable to read exm file t.EXM.\r\n"},
      {"27 bytes, patch", exm_two_calls(2, 28).substr(0, 27), {"-p", "t"}, "", "Unable to read exm file t.EXM.\r\n"},
      {"table of 2 cut after one entry", exm_two_calls(2, 28).substr(0, 32), {"-p", "t"}, "",
       "Relocation table of t.EXM lies outside the file.\r\n"},
      {"table claims 4 entries", exm_two_calls(4, 28).substr(0, 40), {"-p", "t"}, "",
       "Relocation table of t.EXM lies outside the file.\r\n"},
      {"calls cut off", exm_two_calls(2, 28).substr(0, 48 + 0x18 + 4), {"-p", "t"},
       "patching 2 fixups ...\t13\t1b", "All of .exm doesn't fit into 46080 bytes.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = make_scratch_dir();
    write_file(dir + "/t.EXM", c.file);
    write_file(dir + "/t.MAP", MAP);
    RunResult r = run_program(CALLMEND_EXE, c.args, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_file(dir + "/t.EXM"), c.file);
  }
}

}  // namespace
