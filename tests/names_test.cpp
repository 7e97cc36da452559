// File names written on the target system, where letter case does not
// matter and `\` separates directories, read by the built programs from
// files that a Linux tool chain wrote in its own spelling; and whole path
// names, up to the longest the platform takes, in deep directory trees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "callmend_run.h"
#include "e2e.h"
#include "expected.h"

namespace {

// Writes each file under dir, making the directories of its path first.
void write_tree(const std::string& dir, const Files& files) {
  for (const auto& f : files) {
    for (size_t slash = f.first.find('/'); slash != std::string::npos; slash = f.first.find('/', slash + 1))
      mkdir((dir + "/" + f.first.substr(0, slash)).c_str(), 0755);
    write_file(dir + "/" + f.first, f.second);
  }
}

const char* const KEYS_INC = "table KEYS\n  K1 5\n";

// main.src: table MAIN with ONE 1, then the include statement given.
std::string main_source(const std::string& include_string) {
  return "table MAIN\n  ONE 1\ninclude \"" + include_string + "\"\n";
}

// Tables MAIN (ONE 1) and KEYS (K1 5): 134 header bytes and, per table, one
// data byte and a directory of 3 words, 148 bytes; each directory counts 3.
const char* const TWO_TABLES = "2 tables, largest has 3 entries, 6 entries, 4 labels, 148 bytes\r\n";

std::string two_tables_header(const std::string& second, const std::string& entry) {
  return define_line("MAIN", 0, "table") + define_line("ONE", 0, "entry") + define_line(second, 1, "table") +
         define_line(entry, 0, "entry");
}

TEST(NamesTabforge, IncludeNamesWrittenOnTheTargetSystem) {
  const struct {
    const char* what;
    Files files;
    int status;
    std::string out, err;
    std::string ri, h;  // main.ri and main.h afterwards
  } cases[] = {
      // In the source a backslash inside a string is written twice, so the
      // name is INC\Keys.Inc.
      {"directory and letter case", {{"main.src", main_source("INC\\\\Keys.Inc")}, {"inc/keys.inc", KEYS_INC}}, 0,
       TWO_TABLES, "", resource_file({{"\x01"}, {"\x05"}}), two_tables_header("KEYS", "K1")},
      {"exact name wins",
       {{"main.src", main_source("KEYS.INC")}, {"keys.inc", KEYS_INC}, {"KEYS.INC", "table UPPER\n  U1 6\n"}}, 0,
       TWO_TABLES, "", resource_file({{"\x01"}, {"\x06"}}), two_tables_header("UPPER", "U1")},
      {"two spellings, neither taken",
       {{"main.src", main_source("Keys.Inc")}, {"keys.inc", KEYS_INC}, {"KEYS.INC", KEYS_INC}}, 1, "",
       "Cannot open the source file 'Keys.Inc'.\r\n", resource_file({{"\x01"}}),
       define_line("MAIN", 0, "table") + define_line("ONE", 0, "entry")},
      // A single backslash is an escape: \K stores K.
      {"single backslash", {{"main.src", main_source("INC\\Keys.Inc")}, {"inc/keys.inc", KEYS_INC}}, 1, "",
       "Cannot open the source file 'INCKeys.Inc'.\r\n", resource_file({{"\x01"}}),
       define_line("MAIN", 0, "table") + define_line("ONE", 0, "entry")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = make_scratch_dir();
    write_tree(dir, c.files);
    RunResult r = run_program(TABFORGE_EXE, {"-f", "a", "-new", "main.src"}, dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_file(dir + "/main.ri"), c.ri);
    EXPECT_EQ(read_file(dir + "/main.h"), c.h);
  }
}

// The source, the header to check and the resource file to list, all named
// in capitals beside the files a compile on Linux wrote.
TEST(NamesTabforge, SourceHeaderAndListingByLetterCase) {
  std::string dir = make_scratch_dir();
  write_tree(dir, {{"main.src", main_source("INC\\\\KEYS.INC")}, {"inc/keys.inc", KEYS_INC}});
  RunResult r = run_program(TABFORGE_EXE, {"-f", "a", "-new", "MAIN.SRC", "-h", "main.h", "-o", "main.ri"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, TWO_TABLES);

  // The header is checked, not written: it is found as main.h.
  r = run_program(TABFORGE_EXE, {"-f", "a", "-h", "MAIN.H", "-o", "main.ri", "main.src"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, TWO_TABLES);
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(file_exists(dir + "/MAIN.H"));
  EXPECT_EQ(read_file(dir + "/main.h"), two_tables_header("KEYS", "K1"));

  // MAIN.SRC lists MAIN.ri, which is main.ri; the listing is that of the
  // exact name.
  RunResult exact = run_program(TABFORGE_EXE, {"-dump", "main.src"}, dir);
  r = run_program(TABFORGE_EXE, {"-dump", "MAIN.SRC"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(exact.out, "");
  EXPECT_EQ(r.out, exact.out);

  // Files that are created keep the name given.
  r = run_program(TABFORGE_EXE, {"-f", "a", "-new", "MAIN.SRC"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/MAIN.ri"), resource_file({{"\x01"}, {"\x05"}}));
  EXPECT_EQ(read_file(dir + "/MAIN.h"), two_tables_header("KEYS", "K1"));
}

// An EXM file of one fixup: a 32-byte header (2 paragraphs) whose relocation
// table at 28 holds offset 3, segment 0, and behind it a far call
// 9A 34 12 00 00 whose segment word is at load-image offset 3.
const std::string EXM = bytes({'M', 'Z', 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                               0,   0,   0, 0, 0, 0, 0, 0, 28, 0, 0, 0, 3, 0, 0, 0,
                               0x9A, 0x34, 0x12, 0, 0});
// Signature DL and the data segment 0x126 at 26.
const std::string EXM_STAMPED = bytes({'D', 'L', 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                                       0,   0,   0, 0, 0, 0, 0, 0, 28, 0, 0x26, 0x01, 3, 0, 0, 0,
                                       0x9A, 0x34, 0x12, 0, 0});
// Patched too: no fixups, the table's offset word 0, and the call a near
// call to _nearfar at 0x40, displacement 0x40 - 3 = 0x3D, then 0x1234.
const std::string EXM_PATCHED = bytes({'D', 'L', 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                                       0,   0,   0, 0, 0, 0, 0, 0, 28, 0, 0x26, 0x01, 0, 0, 0, 0,
                                       0xE8, 0x3D, 0x00, 0x34, 0x12});
const char* const MAP =
    " Start  Stop   Length Name               Class\n"
    " 00000H 0125FH 01260H _TEXT              CODE\n"
    " 01260H 0165FH 00400H _DATA              DATA\n"
    "\n"
    "  Address         Publics by Name\n"
    "\n"
    " 0000:0040       _nearfar\n";

// callmend APP makes the working names APP.EXM and APP.MAP, which a Linux
// linker wrote as app.exm and app.map.
TEST(NamesCallmend, WorkingNamesFoundByLetterCase) {
  const RunCase cases[] = {
      {"stamp", {{"app.exm", EXM}, {"app.map", MAP}}, {"APP"}, 0, "Converted APP, data segment 126, 1 fixups\r\n", "",
       {{"app.exm", EXM_STAMPED}, {"APP.EXM", "<missing>"}}},
      {"patch", {{"app.exm", EXM}, {"app.map", MAP}}, {"-p", "APP"}, 0,
       "patching 1 fixups ...\t3\r\nConverted APP, data segment 126, 0 fixups\r\n", "",
       {{"app.exm", EXM_PATCHED}, {"app.map", MAP}}},
      {"own extension, map named", {{"app.exe", EXM}, {"app.map", MAP}}, {"app.exe", "app.map"}, 0,
       "Converted app.exe, data segment 126, 1 fixups\r\n", "", {{"app.exe", EXM_STAMPED}}},
      {"fixup count", {{"app.exm", EXM}}, {"-f", "App.Exm"}, 0, "App.Exm: 1 fixups.\r\n", "", {{"app.exm", EXM}}},
      {"exact names win", {{"app.exm", EXM}, {"APP.EXM", EXM}, {"app.map", ""}, {"APP.MAP", MAP}}, {"APP"}, 0,
       "Converted APP, data segment 126, 1 fixups\r\n", "", {{"APP.EXM", EXM_STAMPED}, {"app.exm", EXM}}},
      {"two map files", {{"app.exm", EXM}, {"app.map", MAP}, {"App.Map", MAP}}, {"APP"}, 1, "",
       "Unable to open map file 'APP.MAP'.\r\n", {{"app.exm", EXM}}},
      {"two executables", {{"app.exm", EXM}, {"App.exm", EXM}, {"app.map", MAP}}, {"APP"}, 1, "",
       "Unable to open exm file 'APP.EXM'.\r\n", {{"app.exm", EXM}, {"App.exm", EXM}}},
  };
  for (const RunCase& c : cases) check_run(c);
}

// --- Whole names in deep directory trees ---------------------------------

// Makes directories under base, each part at most 200 bytes, so that the
// directory, "/" and leaf make a path of exactly length characters; returns
// the directory.
std::string deep_dir(const std::string& base, size_t length, const std::string& leaf) {
  size_t left = length - base.size() - 1 - leaf.size();  // the "/part" pieces still to add
  EXPECT_NE(left, 1u);
  std::string dir = base;
  char letter = 'a';
  while (left > 1) {
    size_t part = std::min<size_t>(200, left - 1);
    if (left - (part + 1) == 1) part--;  // never leave a lone "/"
    dir += "/" + std::string(part, letter);
    letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
    EXPECT_EQ(mkdir(dir.c_str(), 0755), 0) << dir.size();
    left -= part + 1;
  }
  return dir;
}

// Writes and reads leaf in dir through a handle of the directory, so that a
// whole path past the platform's limit can be made and checked as well.
void write_at(const std::string& dir, const std::string& leaf, const std::string& content) {
  int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(d, 0) << dir.size();
  int f = openat(d, leaf.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  ASSERT_GE(f, 0);
  EXPECT_EQ(write(f, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  close(f);
  close(d);
}

std::string read_at(const std::string& dir, const std::string& leaf) {
  int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (d < 0) return "<no directory>";
  int f = openat(d, leaf.c_str(), O_RDONLY);
  close(d);
  if (f < 0) return "<missing>";
  std::string content;
  char buffer[512];
  for (ssize_t n; (n = read(f, buffer, sizeof buffer)) > 0;) content.append(buffer, static_cast<size_t>(n));
  close(f);
  return content;
}

// One run of callmend on whole names, and the EXM file it must leave.
struct WholeRun {
  const char* what;               // the case, for the failure messages
  std::vector<std::string> args;  // the command line after the program name
  int status;                     // expected exit status
  std::string out, err;           // expected standard output and error
  std::string exm;                // dir/exm_leaf afterwards
};

// Runs each case on a fresh EXM (dir/exm_leaf) and map (dir/prog.MAP).
void check_whole_runs(const std::string& dir, const std::string& exm_leaf, const std::vector<WholeRun>& runs) {
  for (const WholeRun& c : runs) {
    SCOPED_TRACE(c.what);
    write_at(dir, exm_leaf, EXM);
    write_at(dir, "prog.MAP", MAP);
    RunResult r = run_program(CALLMEND_EXE, c.args, "/");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_at(dir, exm_leaf), c.exm);
  }
}

// Absolute names of 200 to 4000 characters, as a build system passes them:
// the working names are the whole name with its new extension, and every
// message shows the whole name.
TEST(NamesCallmend, WholeNamesInDeepTrees) {
  for (size_t length : {200u, 1000u, 2500u, 4000u}) {
    SCOPED_TRACE(length);
    const std::string dir = deep_dir(make_scratch_dir(), length, "prog");
    const std::string prog = dir + "/prog";
    ASSERT_EQ(prog.size(), length);
    check_whole_runs(dir, "prog.EXM", {
        {"patch", {"-p", prog}, 0, "patching 1 fixups ...\t3\r\nConverted " + prog + ", data segment 126, 0 fixups\r\n",
         "", EXM_PATCHED},
        {"stamp", {prog}, 0, "Converted " + prog + ", data segment 126, 1 fixups\r\n", "", EXM_STAMPED},
        {"fixup count", {"-f", prog + ".EXM"}, 0, prog + ".EXM: 1 fixups.\r\n", "", EXM},
        {"map missing", {"-p", prog, dir + "/none"}, 1, "", "Unable to open map file '" + dir + "/none.MAP'.\r\n",
         EXM},
        {"executable missing", {"-p", dir + "/gone", prog}, 1, "",
         "Unable to open exm file '" + dir + "/gone.EXM'.\r\n", EXM},
    });
  }
}

// A working name of 4095 characters is used; one of 4096 is refused before
// any file is opened for writing, and the file stays as it was. -f takes its
// names as typed: one of 4096 characters opens no file, and the run goes on.
TEST(NamesCallmend, WholeNamesAtTheLimit) {
  // dir/prog takes 4091 characters: dir/prog.EXM and dir/prog.MAP 4095.
  const std::string dir = deep_dir(make_scratch_dir(), 4091, "prog");
  const std::string prog = dir + "/prog", exe = dir + "/prog.exe";
  ASSERT_EQ(exe.size(), 4095u);
  check_whole_runs(dir, "prog.EXM", {
      {"4095 characters", {"-p", prog}, 0,
       "patching 1 fixups ...\t3\r\nConverted " + prog + ", data segment 126, 0 fixups\r\n", "", EXM_PATCHED},
      {"-f, 4095 characters", {"-f", prog + ".EXM"}, 0, prog + ".EXM: 1 fixups.\r\n", "", EXM},
  });
  check_whole_runs(dir, "prog.exe", {
      {"own extension, 4095 characters", {exe, prog}, 0, "Converted " + exe + ", data segment 126, 1 fixups\r\n", "",
       EXM_STAMPED},
  });

  // far/prog takes 4092 characters: its working names would take 4096.
  const std::string far = deep_dir(make_scratch_dir(), 4092, "prog");
  const std::string far_prog = far + "/prog", far_exe = far + "/prog.exe";
  ASSERT_EQ(far_exe.size(), 4096u);
  const std::string too_long = "File name '" + far_prog + "' is too long.\r\n";
  check_whole_runs(far, "prog.EXM", {
      {"4096 characters", {"-p", far_prog}, 1, "", too_long, EXM},
      {"4096 characters, map named", {far_prog, prog}, 1, "", too_long, EXM},
      {"map of 4096 characters", {"-p", prog, far_prog}, 1, "", too_long, EXM},
      {"-f, 4096 characters", {"-f", far_prog + ".EXM", prog + ".EXM"}, 0, prog + ".EXM: 1 fixups.\r\n",
       "Unable to open file '" + far_prog + ".EXM'.\r\n", EXM},
  });
  // The map is found and read first; the executable's name is refused after.
  check_whole_runs(far, "prog.exe", {
      {"own extension, 4096 characters", {"-p", far_exe, prog}, 1, "", "File name '" + far_exe + "' is too long.\r\n",
       EXM},
  });
}

}  // namespace
