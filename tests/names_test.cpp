// File names written on the target system, where letter case does not
// matter and `\` separates directories, read by the built programs from
// files that a Linux tool chain wrote in its own spelling; and whole path
// names, up to the longest the platform takes, in deep directory trees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "callmend_run.h"
#include "e2e.h"
#include "exm_builder.h"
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

// Gives the directories back the mode that lets their owner list and
// remove them when the test ends.
struct ModesBack {
  std::vector<std::string> dirs;
  ~ModesBack() {
    for (const std::string& d : dirs) chmod(d.c_str(), 0755);
  }
};

// A source under directories that the user who compiles may search but
// not list, as on a shared build machine: top (the working directory) and
// top/x, both root's with mode 711 when the tests run as root (the run is
// then nobody's), or the user's own with mode 311 otherwise; top/x/y is the
// user's with mode 755 and holds PROG.SRC. The name x/y/prog.src needs only
// x/y listed, so it compiles; a name spelled otherwise in x or in top needs
// a listing that is refused, so the file is not found.
TEST(NamesTabforge, SourceUnderDirectoriesThatCannotBeListed) {
  const std::string top = make_scratch_dir();
  ASSERT_EQ(mkdir((top + "/x").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((top + "/x/y").c_str(), 0755), 0);
  write_file(top + "/x/y/PROG.SRC", "table T\n  A 5\n");
  ModesBack back{{top, top + "/x"}};
  const bool root = running_as_root();
  if (root) {
    ASSERT_EQ(chown((top + "/x/y").c_str(), UNPRIVILEGED_ID, UNPRIVILEGED_ID), 0);
  }
  const mode_t search_only = root ? 0711 : 0311;
  ASSERT_EQ(chmod(top.c_str(), search_only), 0);
  ASSERT_EQ(chmod((top + "/x").c_str(), search_only), 0);

  const struct {
    const char* name;
    int status;
    std::string out, err;
  } cases[] = {
      {"X/y/prog.src", 1, "", "Cannot open the source file 'X/y/prog.src'.\r\n"},
      {"x/Y/prog.src", 1, "", "Cannot open the source file 'x/Y/prog.src'.\r\n"},
      // Table T with entry A, the number 5: 134 + 1 + 6 bytes.
      {"x/y/prog.src", 0, "1 tables, largest has 3 entries, 3 entries, 2 labels, 141 bytes\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string skip;
    RunResult r = run_as_unprivileged({"-f", "a", "-new", c.name}, top, &skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(read_file(top + "/x/y/prog.ri"), resource_file({{"\x05"}}));
  EXPECT_EQ(read_file(top + "/x/y/prog.h"), define_line("T", 0, "table") + define_line("A", 0, "entry"));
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

// callmend APP makes the working names APP.EXM and APP.MAP, which a Linux
// linker wrote as app.exm and app.map.
TEST(NamesCallmend, WorkingNamesFoundByLetterCase) {
  const RunCase cases[] = {
      {"stamp", {{"app.exm", EXM}, {"app.map", NEARFAR_MAP}}, {"APP"}, 0, "Converted APP, data segment 126, 1 fixups\r\n", "",
       {{"app.exm", EXM_STAMPED}, {"APP.EXM", "<missing>"}}},
      {"patch", {{"app.exm", EXM}, {"app.map", NEARFAR_MAP}}, {"-p", "APP"}, 0,
       "patching 1 fixups ...\t3\r\nConverted APP, data segment 126, 0 fixups\r\n", "",
       {{"app.exm", EXM_PATCHED}, {"app.map", NEARFAR_MAP}}},
      {"own extension, map named", {{"app.exe", EXM}, {"app.map", NEARFAR_MAP}}, {"app.exe", "app.map"}, 0,
       "Converted app.exe, data segment 126, 1 fixups\r\n", "", {{"app.exe", EXM_STAMPED}}},
      {"fixup count", {{"app.exm", EXM}}, {"-f", "App.Exm"}, 0, "App.Exm: 1 fixups.\r\n", "", {{"app.exm", EXM}}},
      {"exact names win", {{"app.exm", EXM}, {"APP.EXM", EXM}, {"app.map", ""}, {"APP.MAP", NEARFAR_MAP}}, {"APP"}, 0,
       "Converted APP, data segment 126, 1 fixups\r\n", "", {{"APP.EXM", EXM_STAMPED}, {"app.exm", EXM}}},
      {"two map files", {{"app.exm", EXM}, {"app.map", NEARFAR_MAP}, {"App.Map", NEARFAR_MAP}}, {"APP"}, 1, "",
       "Unable to open map file 'APP.MAP'.\r\n", {{"app.exm", EXM}}},
      {"two executables", {{"app.exm", EXM}, {"App.exm", EXM}, {"app.map", NEARFAR_MAP}}, {"APP"}, 1, "",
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
    write_at(dir, "prog.MAP", NEARFAR_MAP);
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

// --- tabforge: whole names in deep directory trees ------------------------

// The listing of main.ri from main_source("keys.inc") and KEYS_INC: table 0
// holds the byte 01 at 134 with its directory at 135 (3 words), table 1 the
// byte 05 at 141; each count word is 2.
const char* const TWO_TABLES_LISTING =
    "\r\n========================================\r\ntable 0 of 2:\r\n\r\n"
    "entry 0 of 2  start  134  length   1  01\r\n"
    "\r\n========================================\r\ntable 1 of 2:\r\n\r\n"
    "entry 0 of 2  start  141  length   1  05\r\n";

// One run of tabforge, from the root directory so that every name is the
// whole absolute path given.
struct TabforgeRun {
  const char* what;               // the case, for the failure messages
  std::vector<std::string> args;  // the command line after the program name
  int status;                     // expected exit status
  std::string out, err;           // expected standard output and error
};

void check_tabforge_runs(const std::vector<TabforgeRun>& runs) {
  for (const TabforgeRun& c : runs) {
    SCOPED_TRACE(c.what);
    RunResult r = run_program(TABFORGE_EXE, c.args, "/");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// Absolute names of 200 to 4000 characters, as a build system passes them:
// the derived names are the whole name with its new extension, the include
// beside the source is found, and every message shows the whole name.
TEST(NamesTabforge, WholeNamesInDeepTrees) {
  for (size_t length : {200u, 1000u, 2500u, 4000u}) {
    SCOPED_TRACE(length);
    const std::string dir = deep_dir(make_scratch_dir(), length, "main.src");
    const std::string src = dir + "/main.src";
    ASSERT_EQ(src.size(), length);
    write_at(dir, "main.src", main_source("keys.inc"));
    write_at(dir, "keys.inc", KEYS_INC);
    write_at(dir, "bad.src", "table MAIN\n  ONE 1\ninclude \"bad.inc\"\n");
    write_at(dir, "bad.inc", "\nbogus\n");
    check_tabforge_runs({
        {"compile", {"-f", "a", "-new", src}, 0, TWO_TABLES, ""},
        {"header check", {"-f", "a", src}, 0, TWO_TABLES, ""},
        {"listing", {"-dump", src}, 1, TWO_TABLES_LISTING, ""},
        {"listing, -o given", {"-dump", "-o", dir + "/main.ri", "x"}, 1, TWO_TABLES_LISTING, ""},
        {"no file to list", {"-dump", "-o", dir + "/none.ri", src}, 1, "",
         "Unable to load resource file " + dir + "/none.ri\r\n"},
        {"message in the include", {"-f", "a", "-new", "-h", dir + "/bad.h", "-o", dir + "/bad.ri", dir + "/bad.src"},
         1, dir + "/bad.inc line 2: got 'bogus' when expecting keyword.\r\n", ""},
        {"header missing", {"-f", "a", "-h", dir + "/none.h", src}, 1, "",
         "Cannot open header file '" + dir + "/none.h'.\r\n"},
    });
    EXPECT_EQ(read_at(dir, "main.h"), two_tables_header("KEYS", "K1"));
    EXPECT_EQ(read_at(dir, "main.ri"), resource_file({{"\x01"}, {"\x05"}}));
    EXPECT_EQ(read_at(dir, "bad.ri"), resource_file({{"\x01"}}));

    // A header that differs is reported under its whole name.
    write_at(dir, "main.h", two_tables_header("KEYS", "K2"));
    check_tabforge_runs({
        {"header differs", {"-f", "a", src}, 1, "",
         dir + "/main.h line 4: header file has K2 0 entry and label is K1 0 entry\r\n"},
    });
  }
}

// The dependency file of a compile run in a deep working directory names
// the source and its include by their whole names: the directory, "/" and
// the name as opened.
TEST(NamesTabforge, DependencyFileInADeepWorkingDirectory) {
  for (size_t length : {1500u, 4000u}) {
    SCOPED_TRACE(length);
    const std::string dir = deep_dir(make_scratch_dir(), length, "main.src");
    write_at(dir, "main.src", main_source("keys.inc"));
    write_at(dir, "keys.inc", KEYS_INC);
    RunResult r = run_program(TABFORGE_EXE, {"-f", "a", "-new", "-deps", "main.d", "main.src"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, TWO_TABLES);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_at(dir, "main.d"), "main.ri main.h: " + dir + "/main.src " + dir + "/keys.inc\n" + dir +
                                          "/keys.inc:\n");
  }
}

// Names of 4095 characters are used, 4096 refused before any file is
// created; an include beside its source is found while the joined path
// takes at most 4095 characters.
TEST(NamesTabforge, WholeNamesAtTheLimit) {
  // dir/p takes 4092 characters: dir/p.h 4094 and dir/p.ri 4095.
  const std::string dir = deep_dir(make_scratch_dir(), 4092, "p");
  const std::string p = dir + "/p";
  write_at(dir, "p", main_source("k"));  // dir/k takes 4092 characters too
  write_at(dir, "k", KEYS_INC);
  write_at(dir, "p.hh", two_tables_header("KEYS", "K1"));
  // dir/kkkk and dir/m.in take 4095 characters, dir/kkkkk 4096.
  write_at(dir, "kkkk", KEYS_INC);
  write_at(dir, "kkkkk", KEYS_INC);
  write_at(dir, "m.in", "table MAIN\n  ONE 1\ninclude \"kkkk\"\ninclude \"kkkkk\"\n");
  const std::string m = dir + "/m.in";
  ASSERT_EQ((dir + "/p.ri").size(), 4095u);
  ASSERT_EQ(m.size(), 4095u);
  const std::string out = make_scratch_dir();
  check_tabforge_runs({
      {"derived names of 4094 and 4095", {"-f", "a", "-new", p}, 0, TWO_TABLES, ""},
      {"header check of 4095", {"-f", "a", "-h", dir + "/p.hh", p}, 0, TWO_TABLES, ""},
      {"listing of 4095", {"-dump", p}, 1, TWO_TABLES_LISTING, ""},
      // The include of kkkk opens, the one of kkkkk would take 4096.
      {"source of 4095", {"-f", "a", "-new", "-h", out + "/m.h", "-o", out + "/m.ri", m}, 1, "",
       "Cannot open the source file 'kkkkk'.\r\n"},
      {"source of 4096", {"-f", "a", "-new", "-h", out + "/n.h", "-o", out + "/n.ri", dir + "//m.in"}, 1, "",
       "File name '" + dir + "//m.in' is too long.\r\n"},
      {"derived name of 4096", {"-f", "a", "-new", dir + "/pp"}, 1, "",
       "File name '" + dir + "/pp' is too long.\r\n"},
      {"-o of 4096", {"-f", "a", "-new", "-o", dir + "/pp.ri", p}, 1, "",
       "File name '" + dir + "/pp.ri' is too long.\r\n"},
      {"-h of 4096", {"-f", "a", "-h", dir + "/ppp.h", p}, 1, "", "File name '" + dir + "/ppp.h' is too long.\r\n"},
  });
  EXPECT_EQ(read_at(dir, "p.h"), two_tables_header("KEYS", "K1"));
  EXPECT_EQ(read_at(dir, "p.ri"), resource_file({{"\x01"}, {"\x05"}}));
  EXPECT_EQ(read_file(out + "/m.ri"), resource_file({{"\x01"}, {"\x05"}}));
  EXPECT_EQ(read_file(out + "/m.h"), two_tables_header("KEYS", "K1"));
  EXPECT_EQ(read_at(dir, "pp.h"), "<missing>");
  EXPECT_EQ(read_at(dir, "pp.ri"), "<missing>");
  EXPECT_FALSE(file_exists(out + "/n.h"));
  EXPECT_FALSE(file_exists(out + "/n.ri"));
}

// --- tabforge: the include search -----------------------------------------

// One compile run from a directory of a tree.
struct SearchCase {
  const char* what;               // the case, for the failure messages
  Files files;                    // the tree, written first
  std::string cwd;                // where the run starts, under the tree
  std::vector<std::string> args;  // options before the source
  std::string source;             // the source as named on the command line
  int status;                     // expected exit status
  std::string out, err;           // expected standard output and error
};

// Runs each case in a fresh tree, with the header and resource file written
// to the directory the run starts in.
void check_search(const SearchCase& c, const std::string& ri, const std::string& h) {
  SCOPED_TRACE(c.what);
  std::string dir = make_scratch_dir();
  write_tree(dir, c.files);
  mkdir((dir + "/" + c.cwd).c_str(), 0755);
  std::vector<std::string> args = {"-f", "a", "-new", "-h", "out.h", "-o", "out.ri"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.push_back(c.source);
  RunResult r = run_program(TABFORGE_EXE, args, dir + "/" + c.cwd);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(read_file(dir + "/" + c.cwd + "/out.ri"), ri);
  EXPECT_EQ(read_file(dir + "/" + c.cwd + "/out.h"), h);
}

const char* const UPPER_INC = "table UPPER\n  U1 6\n";

// Where an include is found: the current directory first, then beside the
// including file, then each -i directory in order.
TEST(NamesTabforge, IncludeSearchOrder) {
  const std::string keys = two_tables_header("KEYS", "K1"), upper = two_tables_header("UPPER", "U1");
  const std::string keys_ri = resource_file({{"\x01"}, {"\x05"}}), upper_ri = resource_file({{"\x01"}, {"\x06"}});
  const struct {
    SearchCase run;
    bool upper;  // the file read is the UPPER one, else the KEYS one
  } cases[] = {
      // A build directory outside the source tree.
      {{"beside the including file",
        {{"src/thermo/thermo.src", main_source("shared.inc")}, {"src/thermo/shared.inc", KEYS_INC}}, "build", {},
        "../src/thermo/thermo.src", 0, TWO_TABLES, ""},
       false},
      {{"current directory before the including file's",
        {{"src/thermo/thermo.src", main_source("shared.inc")}, {"src/thermo/shared.inc", KEYS_INC},
         {"build/shared.inc", UPPER_INC}},
        "build", {}, "../src/thermo/thermo.src", 0, TWO_TABLES, ""},
       true},
      {{"the including file's before -i",
        {{"src/main.src", main_source("keys.inc")}, {"src/keys.inc", KEYS_INC}, {"inc1/keys.inc", UPPER_INC}}, "",
        {"-i", "inc1"}, "src/main.src", 0, TWO_TABLES, ""},
       false},
      {{"second -i directory",
        {{"src/main.src", main_source("keys.inc")}, {"inc1/other.inc", UPPER_INC}, {"inc2/keys.inc", KEYS_INC}},
        "build", {"-i", "../inc1", "-include", "../inc2"}, "../src/main.src", 0, TWO_TABLES, ""},
       false},
      {{"first -i directory wins",
        {{"src/main.src", main_source("keys.inc")}, {"inc1/keys.inc", UPPER_INC}, {"inc2/keys.inc", KEYS_INC}},
        "build", {"-i", "../inc1", "-i", "../inc2"}, "../src/main.src", 0, TWO_TABLES, ""},
       true},
      {{"-i order as given",
        {{"src/main.src", main_source("keys.inc")}, {"inc1/keys.inc", UPPER_INC}, {"inc2/keys.inc", KEYS_INC}},
        "build", {"-i", "../inc2", "-i", "../inc1"}, "../src/main.src", 0, TWO_TABLES, ""},
       false},
      // Each place by the target system's rule: letter case and "\".
      {{"name written on the target system, beside",
        {{"src/main.src", main_source("INC\\\\Keys.Inc")}, {"src/inc/keys.inc", KEYS_INC}}, "build", {},
        "../src/main.src", 0, TWO_TABLES, ""},
       false},
      {{"name written on the target system, in -i",
        {{"src/main.src", main_source("INC\\\\Keys.Inc")}, {"lib/inc/keys.inc", KEYS_INC}}, "build",
        {"-i", "../lib/"}, "../src/main.src", 0, TWO_TABLES, ""},
       false},
      {{"source named on the target system",
        {{"src/main.src", main_source("keys.inc")}, {"src/keys.inc", KEYS_INC}}, "build", {},
        "..\\SRC\\MAIN.SRC", 0, TWO_TABLES, ""},
       false},
      {{"two spellings in -i, the next directory is tried",
        {{"src/main.src", main_source("Keys.Inc")}, {"inc1/keys.inc", KEYS_INC}, {"inc1/KEYS.INC", KEYS_INC},
         {"inc2/keys.inc", UPPER_INC}},
        "build", {"-i", "../inc1", "-i", "../inc2"}, "../src/main.src", 0, TWO_TABLES, ""},
       true},
  };
  for (const auto& c : cases) check_search(c.run, c.upper ? upper_ri : keys_ri, c.upper ? upper : keys);
}

// Includes that are not found anywhere keep today's message with the name
// as written; an absolute name is not searched.
TEST(NamesTabforge, IncludeNotFound) {
  const std::string one_table = resource_file({{"\x01"}});
  const std::string main_h = define_line("MAIN", 0, "table") + define_line("ONE", 0, "entry");
  const SearchCase cases[] = {
      {"missing everywhere",
       {{"src/main.src", main_source("none.inc")}, {"inc1/keys.inc", KEYS_INC}, {"src/keys.inc", KEYS_INC}}, "build",
       {"-i", "../inc1", "-i", "../inc2"}, "../src/main.src", 1, "", "Cannot open the source file 'none.inc'.\r\n"},
      {"absolute name, not searched",
       {{"src/main.src", main_source("/keys.inc")}, {"src/keys.inc", KEYS_INC}, {"inc1/keys.inc", KEYS_INC}}, "build",
       {"-i", "../inc1"}, "../src/main.src", 1, "", "Cannot open the source file '/keys.inc'.\r\n"},
      {"absolute name written on the target system, not searched",
       {{"src/main.src", main_source("\\\\keys.inc")}, {"src/keys.inc", KEYS_INC}, {"inc1/keys.inc", KEYS_INC}},
       "build", {"-i", "../inc1"}, "../src/main.src", 1, "", "Cannot open the source file '\\keys.inc'.\r\n"},
      {"-i names no directory of the source tree",
       {{"src/main.src", main_source("keys.inc")}, {"inc1/sub/keys.inc", KEYS_INC}}, "build", {"-i", "../inc1"},
       "../src/main.src", 1, "", "Cannot open the source file 'keys.inc'.\r\n"},
  };
  for (const SearchCase& c : cases) check_search(c, one_table, main_h);
}

// Messages from inside an include name the path that was opened, however it
// was found; the verbose trace and the messages about the include statement
// keep the name as written; after the include the including file is named
// again.
TEST(NamesTabforge, MessagesNameThePathOpened) {
  const std::string one_table = resource_file({{"\x01"}});
  const std::string main_h = define_line("MAIN", 0, "table") + define_line("ONE", 0, "entry");
  const SearchCase cases[] = {
      {"beside", {{"src/main.src", main_source("bad.inc")}, {"src/bad.inc", "bogus\n"}}, "build", {},
       "../src/main.src", 1, "../src/bad.inc line 1: got 'bogus' when expecting keyword.\r\n", ""},
      {"in -i", {{"src/main.src", main_source("bad.inc")}, {"inc/bad.inc", "\n\nbogus\n"}}, "build", {"-i", "../inc"},
       "../src/main.src", 1, "../inc/bad.inc line 3: got 'bogus' when expecting keyword.\r\n", ""},
      {"in -i with its separator", {{"src/main.src", main_source("bad.inc")}, {"inc/bad.inc", "bogus\n"}}, "build",
       {"-i", "../inc/"}, "../src/main.src", 1, "../inc/bad.inc line 1: got 'bogus' when expecting keyword.\r\n", ""},
      {"spelled on disk", {{"src/main.src", main_source("SUB\\\\BAD.INC")}, {"inc/sub/bad.inc", "bogus\n"}}, "build",
       {"-i", "../inc"}, "../src/main.src", 1, "../inc/sub/bad.inc line 1: got 'bogus' when expecting keyword.\r\n",
       ""},
      {"found from the current directory by its spelling on disk",
       {{"main.src", main_source("SUB\\\\BAD.INC")}, {"sub/bad.inc", "bogus\n"}}, "", {}, "main.src", 1,
       "sub/bad.inc line 1: got 'bogus' when expecting keyword.\r\n", ""},
      // The include leaves an entry open: ONE is an entry name again.
      {"the including file after the include",
       {{"src/main.src", main_source("bad.inc") + "ONE 2\n"}, {"inc/bad.inc", "table - - 3\n"}}, "build",
       {"-i", "../inc"}, "../src/main.src", 1, "", "../src/main.src line 4: duplicate label 'ONE'.\r\n"},
  };
  for (const SearchCase& c : cases) {
    if (std::string(c.what) == "the including file after the include") {
      // MAIN with ONE, then the unnamed table of the include with 3.
      check_search(c, resource_file({{"\x01"}, {"\x03"}}), main_h);
    } else {
      check_search(c, one_table, main_h);
    }
  }

  // -v traces the include under the name written in the source.
  std::string dir = make_scratch_dir();
  write_tree(dir, {{"src/main.src", main_source("keys.inc")}, {"inc/keys.inc", KEYS_INC}});
  RunResult r = run_program(TABFORGE_EXE, {"-v", "-f", "a", "-new", "-i", "inc", "src/main.src"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\r\nincluding file keys.inc\r\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("inc/keys.inc"), std::string::npos) << r.out;
}

}  // namespace
