// callmend: the far-call rewrite in the image buffer, the working names, and
// whole runs of the program on small executables and map files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "callmend_run.h"
#include "capture.h"
#include "cmdline.h"
#include "e2e.h"
#include "exm.h"
#include "exm_builder.h"
#include "version.h"
#include "workname.h"

namespace {

// --- In-process tests, with the output captured. ---

class CallmendCore : public ::testing::Test {
 protected:
  OutputCapture capture_;  // the output of the test
};

std::string image_bytes(int at, int count) {
  return std::string(reinterpret_cast<const char*>(exm_image()) + at, static_cast<size_t>(count));
}

void put_image(int at, const std::string& b) {
  for (size_t i = 0; i < b.size(); i++) exm_image()[at + static_cast<int>(i)] = static_cast<unsigned char>(b[i]);
}

TEST_F(CallmendCore, FarCallBecomesNearCallThroughNearfar) {
  // Header of 0x20 bytes: the call at fixup 0x0103 - 3 of the load image
  // starts at 0x20 + 0x100. Displacement 0x0040 - 0x0103 = 0xFF3D.
  put_image(0x120, bytes({0x9A, 0x34, 0x12, 0x00, 0x00}));
  EXPECT_EQ(exm_patch_call(0x200, 0x0103, 0x0040, 0x20), StepResult::DONE);
  EXPECT_EQ(image_bytes(0x120, 5), bytes({0xE8, 0x3D, 0xFF, 0x34, 0x12}));
  EXPECT_EQ(g_out, "\t103");
  EXPECT_EQ(g_err, "");
}

TEST_F(CallmendCore, CallMustLieWithinTheBytesRead) {
  // Header 0x20, fixup 0x13: the call takes bytes 0x30..0x34.
  put_image(0x30, bytes({0x9A, 0x01, 0x00, 0x00, 0x00}));
  EXPECT_EQ(exm_patch_call(0x35, 0x13, 0, 0x20), StepResult::DONE);  // ends on the last byte read
  EXPECT_EQ(image_bytes(0x30, 5), bytes({0xE8, 0xED, 0xFF, 0x01, 0x00}));

  struct Case {
    int bytes_read;
    uint16_t fixup;
    int32_t header_bytes;
  };
  const Case outside[] = {
      {0x34, 0x13, 0x20},          // one byte short
      {0x200, 0x0001, 0},          // would start before the file
      {0x200, 0xFFFF, 0xFFFF0},    // far beyond, with the largest header
      {100000, 0xB3E0, 0x20},      // past the buffer whatever the count says
  };
  for (const Case& c : outside) {
    g_out.clear();
    g_err.clear();
    EXPECT_EQ(exm_patch_call(c.bytes_read, c.fixup, 0, c.header_bytes), StepResult::FAILED)
        << "fixup " << c.fixup;
    EXPECT_EQ(g_err, "All of .exm doesn't fit into 46080 bytes.\r\n");
  }
}

TEST_F(CallmendCore, OnlyFarCallsWithSegmentZeroArePatched) {
  const std::string refused[] = {
      bytes({0xE8, 0x34, 0x12, 0x00, 0x00}),  // not a far call
      bytes({0x9A, 0x34, 0x12, 0x01, 0x00}),  // segment already set
      bytes({0x9A, 0x34, 0x12, 0x00, 0x80}),
  };
  for (const std::string& call : refused) {
    g_err.clear();
    put_image(0x120, call);
    EXPECT_EQ(exm_patch_call(0x200, 0x0103, 0, 0x20), StepResult::FAILED);
    EXPECT_EQ(g_err, "Don't know how to fixup a call at 103.\r\n");
    EXPECT_EQ(image_bytes(0x120, 5), call);
  }
}

TEST_F(CallmendCore, WorkingNames) {
  char name[WORKNAME_SIZE];
  struct Made {
    const char* given;
    const char* ext;
    bool replace;
    const char* made;
  };
  const Made made[] = {
      {"prog", "MAP", true, "prog.MAP"},
      {"prog.exm", "MAP", true, "prog.MAP"},
      {"prog", "EXM", false, "prog.EXM"},
      {"prog.exe", "EXM", false, "prog.exe"},
  };
  for (const Made& m : made) {
    EXPECT_EQ(workname_make(name, m.given, m.ext, m.replace), StepResult::DONE) << m.given;
    EXPECT_STREQ(name, m.made);
  }

  // A working name of 4095 characters fits, one of 4096 does not.
  const std::string stem4091(4091, 'n');
  EXPECT_EQ(workname_make(name, stem4091.c_str(), "EXM", false), StepResult::DONE);
  EXPECT_EQ(std::string(name), stem4091 + ".EXM");
  const std::string stem4092(4092, 'n');
  EXPECT_EQ(workname_make(name, stem4092.c_str(), "EXM", false), StepResult::FAILED);
  EXPECT_EQ(g_err, "File name '" + stem4092 + "' is too long.\r\n");

  // A name longer than the buffer whose new extension makes it fit.
  const std::string long_ext = "a." + std::string(4100, 'x');
  EXPECT_EQ(workname_make(name, long_ext.c_str(), "MAP", true), StepResult::DONE);
  EXPECT_STREQ(name, "a.MAP");
  g_err.clear();
  EXPECT_EQ(workname_make(name, long_ext.c_str(), "EXM", false), StepResult::FAILED);
  EXPECT_EQ(g_err, "File name '" + long_ext + "' is too long.\r\n");
  EXPECT_STREQ(name, "a.MAP");  // a refused name leaves the buffer alone
}

// --- Whole runs. ---

const std::string USAGE =
    "Make .EXM file program.\r\n"
    "usage is:  callmend [options] <.exm file> [<.map file>]\r\n"
    "options are:\r\n"
    "\t[-f]\tprint the number of fixups in each of the <file(s)>\r\n"
    "\t[-p]\tpatch the far calls\r\n" +
    crlf(VERSION_BLOCK);

// A 32-byte header: 'MZ', 2 fixups, 2 paragraphs, table at 0x1C with one
// entry in the header (the other would lie beyond the file), word 26 = BBAA.
const std::string HDR = bytes({0x4D, 0x5A, 0x10, 0x00, 0x01, 0x00, 0x02, 0x00,
                               0x02, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                               0x1C, 0x00, 0xAA, 0xBB, 0x05, 0x00, 0x00, 0x00});
// HDR stamped with the data segment 0x0126.
const std::string HDR_126 = bytes({0x44, 0x4C, 0x10, 0x00, 0x01, 0x00, 0x02, 0x00,
                                   0x02, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0x1C, 0x00, 0x26, 0x01, 0x05, 0x00, 0x00, 0x00});

const std::string SEG_126 = " 01265H 0165FH 003FBH _DATA  DATA\r\n";
const std::string NEARFAR_18 = " 0000:0018       _nearfar\r\n";
const std::string MAP_126 = " Start  Stop   Length Name               Class\r\n" + SEG_126 + NEARFAR_18;

TEST(CallmendRun, CommandLine) {
  const std::string stamped = "Converted prog, data segment 126, 2 fixups\r\n";
  const RunCase cases[] = {
      {"no argument", {}, {}, 1, USAGE, "", {}},
      {"unknown option first", {{"prog.EXM", HDR}, {"prog.MAP", MAP_126}}, {"-x", "prog"}, 1, USAGE, "",
       {{"prog.EXM", HDR}}},
      {"unknown option last", {{"prog.EXM", HDR}, {"prog.MAP", MAP_126}}, {"prog", "-x"}, 1, USAGE, "",
       {{"prog.EXM", HDR}}},
      {"unknown option before the flag conflict", {}, {"-f", "-p", "-"}, 1, USAGE, "", {}},
      {"options only", {}, {"-f"}, 1, USAGE, "No .exm file specified -- program cannot run.\r\n", {}},
      // --help and --version, spelled exactly so, are the whole run where
      // they stand: nothing before them has been checked, nothing after is read.
      {"--help", {}, {"--help"}, 0, USAGE, "", {}},
      {"--help among a run's arguments", {{"prog.EXM", HDR}, {"prog.MAP", MAP_126}},
       {"-f", "-p", "prog", "--help", "-x"}, 0, USAGE, "", {{"prog.EXM", HDR}}},
      {"--version", {}, {"--version"}, 0, crlf(VERSION_BLOCK), "", {}},
      {"--version before a name", {{"prog.EXM", HDR}, {"prog.MAP", MAP_126}}, {"--version", "prog"}, 0,
       crlf(VERSION_BLOCK), "", {{"prog.EXM", HDR}}},
      {"unknown option before --help", {}, {"-x", "--help"}, 1, USAGE, "", {}},
      {"other spellings of --help", {}, {"--HELP"}, 1, USAGE, "", {}},
      {"-help", {}, {"-help"}, 1, USAGE, "", {}},
      {"--version with more", {}, {"--version=1"}, 1, USAGE, "", {}},
      {"both flags", {{"prog.EXM", HDR}, {"prog.MAP", MAP_126}}, {"-F", "prog", "-p"}, 1, USAGE,
       "Cannot specify both -f and -p.\r\n", {{"prog.EXM", HDR}}},
      {"plain name", {{"prog.EXM", HDR}, {"prog.MAP", MAP_126}}, {"prog"}, 0, stamped, "",
       {{"prog.EXM", HDR_126}}},
      {"own extension kept", {{"prog.exe", HDR}, {"prog.MAP", MAP_126}}, {"prog.exe"}, 0,
       "Converted prog.exe, data segment 126, 2 fixups\r\n", "", {{"prog.exe", HDR_126}, {"prog.EXM", "<missing>"}}},
      {"last map argument counts",
       {{"prog.EXM", HDR}, {"a.MAP", " 09990H 0165FH 003FBH _DATA  DATA\n"}, {"b.MAP", MAP_126}},
       {"prog", "a", "b.txt"}, 0, stamped, "", {{"prog.EXM", HDR_126}}},
      {"map missing", {{"prog.EXM", HDR}}, {"prog", "other"}, 1, "", "Unable to open map file 'other.MAP'.\r\n",
       {{"prog.EXM", HDR}}},
      {"exm missing", {{"prog.MAP", MAP_126}}, {"prog"}, 1, "", "Unable to open exm file 'prog.EXM'.\r\n",
       {{"prog.EXM", "<missing>"}}},
      {"exm too short to stamp", {{"prog.EXM", HDR.substr(0, 27)}, {"prog.MAP", MAP_126}}, {"prog"}, 1, "",
       "Unable to read exm file prog.EXM.\r\n", {{"prog.EXM", HDR.substr(0, 27)}}},
      {"exm too short to patch", {{"prog.EXM", HDR.substr(0, 27)}, {"prog.MAP", MAP_126}}, {"-p", "prog"}, 1, "",
       "Unable to read exm file prog.EXM.\r\n", {{"prog.EXM", HDR.substr(0, 27)}}},
      {"name too long for its map name", {}, {std::string(4092, 'n')}, 1, "",
       "File name '" + std::string(4092, 'n') + "' is too long.\r\n", {}},
  };
  for (const RunCase& c : cases) check_run(c);
}

TEST(CallmendRun, ReportFixups) {
  std::string t28 = HDR.substr(0, 28);
  t28[6] = 0x34;
  t28[7] = 0x12;  // 0x1234 = 4660 fixups
  const RunCase cases[] = {
      {"unopenable files are reported and skipped", {}, {"-f", "a", "b"}, 0, "",
       "Unable to open file 'a'.\r\nUnable to open file 'b'.\r\n", {}},
      {"27 and 28 bytes, names as typed, no map read",
       {{"t27", HDR.substr(0, 27)}, {"t28", t28}, {"conv.EXM", HDR_126}},
       {"t27", "-f", "t28", "conv.EXM", "conv"}, 0, "t28: 4660 fixups.\r\nconv.EXM: 2 fixups.\r\n",
       "Unable to read file t27.\r\nUnable to open file 'conv'.\r\n", {{"t28", t28}, {"conv.EXM", HDR_126}}},
  };
  for (const RunCase& c : cases) check_run(c);
}

// Only a DOS executable is converted: one that begins "MZ" or "ZM", as a
// linker writes it, or "DL", as an earlier conversion leaves it. Any other
// file, and one too short to hold a signature, is refused before anything
// is written and stays as it was; -f reports it and goes on.
TEST(CallmendRun, OnlyDosExecutablesAreConverted) {
  // A 28-byte header without fixups that begins with sig (none, or one byte).
  auto begins = [](const std::string& sig) {
    std::string h = exm_header_bytes(0);
    h.replace(0, 2, sig);
    return h.substr(0, 26 + sig.size());
  };
  const std::string mz = begins("MZ"), zm = begins("ZM"), dl = exm_stamped(begins("MZ"), 0x4321);
  const std::string stamped = "Converted prog, data segment 126, 0 fixups\r\n";
  const std::string patched = "patching 0 fixups ...\r\n" + stamped;
  const std::string refused = "File prog.EXM is not a DOS executable.\r\n";
  // An assembly source named by a slip of tab completion, with the map
  // beside it, and a text file named as an executable.
  const std::string app_asm = "; app.asm: the program's start\r\n\tmov ax, 1\r\n";
  const std::string app_map = " Start  Stop   Length Name               Class\r\n" + SEG_126;
  // A file of another signature long enough for a header, one of 27 bytes
  // (the signature is looked at first), one of one byte and an empty one.
  const std::string pe = begins("PE"), mz_lower = begins("mz"), short_text = begins("XY").substr(0, 27);
  // Signatures that share one letter, in its place, with a good one.
  const std::string dz = begins("DZ"), pl = begins("PL"), md = begins("MD");
  const std::string one = "M", empty = "";
  const Files map = {{"prog.MAP", MAP_126}};
  auto with = [&](const std::string& exm) {
    Files f = map;
    f.push_back({"prog.EXM", exm});
    return f;
  };
  const RunCase cases[] = {
      {"MZ stamped", with(mz), {"prog"}, 0, stamped, "", {{"prog.EXM", exm_stamped(mz, 0x126)}}},
      {"ZM stamped", with(zm), {"prog"}, 0, stamped, "", {{"prog.EXM", exm_stamped(zm, 0x126)}}},
      {"DL stamped again", with(dl), {"prog"}, 0, stamped, "", {{"prog.EXM", exm_stamped(dl, 0x126)}}},
      {"MZ patched", with(mz), {"-p", "prog"}, 0, patched, "", {{"prog.EXM", exm_stamped(mz, 0x126)}}},
      {"ZM patched", with(zm), {"-p", "prog"}, 0, patched, "", {{"prog.EXM", exm_stamped(zm, 0x126)}}},
      {"DL patched again", with(dl), {"-p", "prog"}, 0, patched, "", {{"prog.EXM", exm_stamped(dl, 0x126)}}},
      {"assembly source", {{"app.asm", app_asm}, {"app.map", app_map}}, {"app.asm"}, 1, "",
       "File app.asm is not a DOS executable.\r\n", {{"app.asm", app_asm}, {"app.map", app_map}}},
      {"text named .exe, patched", {{"x.exe", app_asm}, {"x.MAP", MAP_126}}, {"-p", "x.exe"}, 1, "",
       "File x.exe is not a DOS executable.\r\n", {{"x.exe", app_asm}}},
      {"another signature, stamp", with(pe), {"prog"}, 1, "", refused, {{"prog.EXM", pe}}},
      {"another signature, patch", with(pe), {"-p", "prog"}, 1, "", refused, {{"prog.EXM", pe}}},
      {"letter case counts", with(mz_lower), {"prog"}, 1, "", refused, {{"prog.EXM", mz_lower}}},
      {"one letter of MZ and one of DL", with(dz), {"prog"}, 1, "", refused, {{"prog.EXM", dz}}},
      {"the second letter of DL", with(pl), {"-p", "prog"}, 1, "", refused, {{"prog.EXM", pl}}},
      {"the first letter of MZ", with(md), {"prog"}, 1, "", refused, {{"prog.EXM", md}}},
      {"27 bytes of another signature", with(short_text), {"-p", "prog"}, 1, "", refused,
       {{"prog.EXM", short_text}}},
      {"one byte, stamp", with(one), {"prog"}, 1, "", refused, {{"prog.EXM", one}}},
      {"one byte, patch", with(one), {"-p", "prog"}, 1, "", refused, {{"prog.EXM", one}}},
      {"empty, stamp", with(empty), {"prog"}, 1, "", refused, {{"prog.EXM", empty}}},
      {"empty, patch", with(empty), {"-p", "prog"}, 1, "", refused, {{"prog.EXM", empty}}},
  };
  for (const RunCase& c : cases) check_run(c);

  std::string mz3 = mz, zm4 = zm, dl5 = dl;
  exm_put_word(mz3, 6, 3);
  exm_put_word(zm4, 6, 4);
  exm_put_word(dl5, 6, 5);
  const std::string mz27 = exm_header_bytes(0).substr(0, 27);
  check_run({"-f over a mix",
             {{"mz", mz3}, {"zm", zm4}, {"dl", dl5}, {"text", app_asm}, {"one", one}, {"empty", empty},
              {"mz27", mz27}},
             {"-f", "text", "mz", "one", "zm", "empty", "mz27", "dl", "none"},
             0,
             "mz: 3 fixups.\r\nzm: 4 fixups.\r\ndl: 5 fixups.\r\n",
             "File text is not a DOS executable.\r\nFile one is not a DOS executable.\r\n"
             "File empty is not a DOS executable.\r\nUnable to read file mz27.\r\n"
             "Unable to open file 'none'.\r\n",
             {{"mz", mz3}, {"zm", zm4}, {"dl", dl5}, {"text", app_asm}, {"one", one}, {"empty", empty},
              {"mz27", mz27}}});
}

// A conversion takes a regular file only: a pipe and a device named as the
// EXM file are refused before they are read or written, with the message
// of a file that is no DOS executable, and no run waits for a writer of
// the pipe (a run that did would be stopped after a few seconds). The map
// file beside them is a real one. (A directory: faults_test.cpp.)
TEST(CallmendRun, OnlyRegularFilesAreConverted) {
  run_limits({4u << 20, 5});
  struct Case {
    const char* what;
    void (*make)(const std::string& exm);  // makes the file that exm names
    mode_t type;                           // what it is, and stays
  };
  const Case cases[] = {
      {"pipe", [](const std::string& exm) { ASSERT_EQ(mkfifo(exm.c_str(), 0644), 0); }, S_IFIFO},
      {"device", [](const std::string& exm) { ASSERT_EQ(symlink("/dev/null", exm.c_str()), 0); }, S_IFLNK},
  };
  for (const Case& c : cases) {
    for (const char* option : {"", "-p"}) {
      SCOPED_TRACE(std::string(c.what) + " " + option);
      const std::string dir = make_scratch_dir();
      c.make(dir + "/app.exm");
      write_file(dir + "/app.MAP", NEARFAR_MAP);
      std::vector<std::string> args = {"app.exm"};
      if (*option) args.insert(args.begin(), option);
      RunResult r = run_program(CALLMEND_EXE, args, dir);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "File app.exm is not a DOS executable.\r\n");
      struct stat st;
      ASSERT_EQ(lstat((dir + "/app.exm").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & S_IFMT, c.type);
      EXPECT_EQ(read_file(dir + "/app.MAP"), NEARFAR_MAP);
    }
  }
}

TEST(CallmendRun, MapScan) {
  const std::string head = " Start  Stop   Length Name               Class\r\n\r\n";
  // The executable is stamped after a good scan and untouched after a bad one.
  auto with_map = [&](const char* what, const std::string& map, std::vector<std::string> args, int status,
                      std::string out, std::string err, int ds = -1) {
    std::string after = ds >= 0 ? exm_stamped(HDR, ds) : HDR;
    return RunCase{what, {{"prog.EXM", HDR}, {"prog.MAP", map}}, std::move(args), status, std::move(out),
                   std::move(err), {{"prog.EXM", after}}};
  };
  const std::string no_seg = "Unable to find start of data segment in prog.MAP.\r\n";
  const std::string no_nearfar = "Unable to find _nearfar in prog.MAP.\r\n";
  auto conv = [](const char* ds) { return std::string("Converted prog, data segment ") + ds + ", 2 fixups\r\n"; };
  const RunCase cases[] = {
      with_map("last address digit dropped", head + SEG_126, {"prog"}, 0, conv("126"), "", 0x126),
      with_map("_INIT_ before _DATA", head + " 01200H 0125FH 00060H _INIT_ INITDATA\r\n" + SEG_126, {"prog"}, 0,
               conv("120"), "", 0x120),
      with_map("letter case ignored", " 0ABC0H 0165FH 003FBH _data  DATA\n", {"prog"}, 0, conv("abc"), "", 0xABC),
      with_map("27 characters, no line end", head + " 01260H 0165FH 00400H _DATA", {"prog"}, 0, conv("126"), "", 0x126),
      with_map("longer names qualify", " 00010H 0165FH 003FBH _DATA2 DATA\n", {"prog"}, 0, conv("1"), "", 0x1),
      with_map("blanks before the digits", "   120H 0165FH 003FBH _DATA  DATA\n", {"prog"}, 0, conv("12"), "", 0x12),
      with_map("_INIT_ needs 28 characters", " 01260H 0165FH 00400H _INIT_", {"prog"}, 0, conv("126"), "", 0x126),
      with_map("_INIT_ cut at 27 characters", " 01260H 0165FH 00400H _INIT", {"prog"}, 1, "", no_seg),
      with_map("wrong column", " 01260H 0165FH 00400H  _DATA  DATA\n", {"prog"}, 1, "", no_seg),
      with_map("start not hexadecimal", " 0G260H 0165FH 00400H _DATA  DATA\n" + SEG_126, {"prog"}, 1, "", no_seg),
      with_map("empty map", "", {"prog"}, 1, "", no_seg),
      with_map("_nearfar before the segment line is not seen", head + NEARFAR_18 + SEG_126, {"-p", "prog"}, 1, "",
               no_nearfar),
      with_map("_nearfar in another segment", SEG_126 + " 0001:0018       _nearfar\r\n", {"-p", "prog"}, 1, "",
               no_nearfar),
      with_map("_nearfar with other spacing", SEG_126 + " 0000:0018      _nearfar\r\n", {"-p", "prog"}, 1, "",
               no_nearfar),
      with_map("_nearfar offset not hexadecimal", SEG_126 + " 0000:00x8       _nearfar\r\n" + NEARFAR_18,
               {"-p", "prog"}, 1, "", no_nearfar),
  };
  for (const RunCase& c : cases) check_run(c);

  // The line is read in pieces of 1023 characters; the piece after a long
  // line's first 1023 is examined as a line of its own.
  std::string long_line = std::string(1023, 'x') + SEG_126;
  check_run(with_map("piece of a long line", long_line, {"prog"}, 0, conv("126"), "", 0x126));
  std::string short_piece = std::string(1022, 'x') + SEG_126;
  check_run(with_map("not at the start of a piece", short_piece, {"prog"}, 1, "", no_seg));
}

// Three far calls into segment 0000 at fixups 3, 8 and 0xD; _nearfar at 0x18.
// Header of 3 paragraphs, relocation table at 0x1C with segment words 0000,
// 1234 and ABCD.
const std::string THREE = bytes({
    0x4D, 0x5A, 0x50, 0x00, 0x01, 0x00, 0x03, 0x00, 0x03, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
    0x08, 0x00, 0x34, 0x12, 0x0D, 0x00, 0xCD, 0xAB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // load image
    0x9A, 0x10, 0x00, 0x00, 0x00, 0x9A, 0x20, 0x00, 0x00, 0x00, 0x9A, 0x34, 0x12, 0x00, 0x00, 0xF4,
    0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0xC3, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90});
// THREE after -p with the data segment 0x0126: displacements 0x18 - 3,
// 0x18 - 8 and 0x18 - 0xD.
const std::string THREE_PATCHED = bytes({
    0x44, 0x4C, 0x50, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x00, 0x26, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x34, 0x12, 0x00, 0x00, 0xCD, 0xAB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xE8, 0x15, 0x00, 0x10, 0x00, 0xE8, 0x10, 0x00, 0x20, 0x00, 0xE8, 0x0B, 0x00, 0x34, 0x12, 0xF4,
    0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0xC3, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90});

TEST(CallmendRun, PatchThreeCallsAndAgain) {
  check_run({"three calls", {{"prog.EXM", THREE}, {"prog.MAP", MAP_126}}, {"-P", "prog"}, 0,
             "patching 3 fixups ...\t3\t8\td\r\nConverted prog, data segment 126, 0 fixups\r\n", "",
             {{"prog.EXM", THREE_PATCHED}, {"prog.MAP", MAP_126}}});
  check_run({"a patched file patches nothing", {{"prog.EXM", THREE_PATCHED}, {"prog.MAP", MAP_126}},
             {"prog", "-p"}, 0, "patching 0 fixups ...\r\nConverted prog, data segment 126, 0 fixups\r\n", "",
             {{"prog.EXM", THREE_PATCHED}}});
  // Stamping leaves the relocation table and the calls alone.
  check_run({"stamp only", {{"prog.EXM", THREE}, {"prog.MAP", MAP_126}}, {"prog"}, 0,
             "Converted prog, data segment 126, 3 fixups\r\n", "", {{"prog.EXM", exm_stamped(THREE, 0x126)}}});
}

// The errors of a conversion come back to callmend_main as its status: the
// calling process goes on, with the output and files of a real run and no
// file left open.
TEST(CallmendRun, ErrorsReturnToTheTopLevel) {
  auto open_handles = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
  };
  std::string bad_op = THREE;
  bad_op[48 + 5] = static_cast<char>(0xEA);  // the second call is a far jump
  const std::string long_name(4092, 'n');  // its working names would take 4096 characters
  struct Case {
    const char* what;
    std::string exm;                 // prog.EXM beside prog.MAP (MAP_126)
    std::vector<std::string> args;   // after the program name; "@" stands for dir/prog
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"unknown option", HDR, {"-x", "@"}, USAGE, ""},
      {"map missing", HDR, {"@", "@/none"}, "", "Unable to open map file '@/none.MAP'.\r\n"},
      {"exm too short", HDR.substr(0, 27), {"@"}, "", "Unable to read exm file @.EXM.\r\n"},
      {"not an executable", "; a text\r\n", {"-p", "@"}, "", "File @.EXM is not a DOS executable.\r\n"},
      {"call refused", bad_op, {"-p", "@"}, "patching 3 fixups ...\t3\t8", "Don't know how to fixup a call at 8.\r\n"},
      {"name too long", HDR, {long_name}, "", "File name '" + long_name + "' is too long.\r\n"},
  };
  OutputCapture capture;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string prog = make_scratch_dir() + "/prog";
    write_file(prog + ".EXM", c.exm);
    write_file(prog + ".MAP", MAP_126);
    auto with_prog = [&](std::string text) {
      for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + prog.size()))
        text.replace(at, 1, prog);
      return text;
    };
    std::vector<std::string> args = {"callmend"};
    for (const std::string& a : c.args) args.push_back(with_prog(a));
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    g_out.clear();
    g_err.clear();
    auto before = open_handles();
    EXPECT_EQ(callmend_main(static_cast<int>(argv.size()), argv.data()), CALLMEND_FAILED);
    EXPECT_EQ(open_handles(), before);
    EXPECT_EQ(g_out, c.out);
    EXPECT_EQ(g_err, with_prog(c.err));
    EXPECT_EQ(read_file(prog + ".EXM"), c.exm);
  }
}

TEST(CallmendRun, PatchRefusals) {
  std::string bad_op = THREE;
  bad_op[48 + 5] = static_cast<char>(0xEA);  // the second call is a far jump
  std::string bad_seg = THREE;
  bad_seg[48 + 13] = 0x01;  // the third call's segment is already set
  std::string table_out = THREE.substr(0, 39);  // the last entry lacks its last byte
  std::string table_far = THREE;
  table_far[24] = 0x15;  // table at 0x15 + 12 = 0x21: still inside
  std::string table_beyond = THREE;
  table_beyond[24] = 0x45;  // 0x45 + 12 = 0x51 > 0x50 bytes
  // No header paragraphs: fixup 3 puts the call at byte 0, the signature.
  // The file holds 9A 5A 00 00 00 there, a far call with segment 0, but a
  // file that begins so is no DOS executable and is refused before its
  // calls are looked at.
  std::string at_signature = exm_header_bytes(1);
  at_signature[0] = static_cast<char>(0x9A);
  exm_put_word(at_signature, 24, 28);
  at_signature += bytes({0x03, 0x00, 0x00, 0x00});
  // No header paragraphs either, fixup 0x1B: the call takes bytes 24 to 28,
  // its segment word the high byte of the data segment and byte 28. The
  // file holds 9A 00 00 00 00 there (the table offset 0x009A), a far call
  // with segment 0, but the data segment 0x0126 is written before the calls
  // are looked at, and its 01 makes the segment word 0001.
  std::string at_data_segment = exm_header_bytes(1);
  exm_put_word(at_data_segment, 24, 0x9A);
  at_data_segment.resize(0x9A, '\0');
  at_data_segment += bytes({0x1B, 0x00, 0x00, 0x00});
  // No header paragraphs and fixup 3 in a good executable: the call would
  // start at byte 0, where the signature DL stands once the header is
  // marked: a place inside the file that holds no far call, refused as
  // such and not as a call outside the file.
  std::string at_start = exm_header_bytes(1);
  exm_put_word(at_start, 24, 28);
  at_start += bytes({0x03, 0x00, 0x00, 0x00});
  const RunCase cases[] = {
      {"not a far call", {{"prog.EXM", bad_op}, {"prog.MAP", MAP_126}}, {"-p", "prog"}, 1,
       "patching 3 fixups ...\t3\t8", "Don't know how to fixup a call at 8.\r\n", {{"prog.EXM", bad_op}}},
      {"segment not 0", {{"prog.EXM", bad_seg}, {"prog.MAP", MAP_126}}, {"-p", "prog"}, 1,
       "patching 3 fixups ...\t3\t8\td", "Don't know how to fixup a call at d.\r\n", {{"prog.EXM", bad_seg}}},
      {"table cut short", {{"prog.EXM", table_out}, {"prog.MAP", MAP_126}}, {"-p", "prog"}, 1, "",
       "Relocation table of prog.EXM lies outside the file.\r\n", {{"prog.EXM", table_out}}},
      {"table beyond the file", {{"prog.EXM", table_beyond}, {"prog.MAP", MAP_126}}, {"-p", "prog"}, 1, "",
       "Relocation table of prog.EXM lies outside the file.\r\n", {{"prog.EXM", table_beyond}}},
      {"call at the signature", {{"prog.EXM", at_signature}, {"prog.MAP", MAP_126}}, {"-p", "prog"}, 1, "",
       "File prog.EXM is not a DOS executable.\r\n", {{"prog.EXM", at_signature}}},
      {"call at the start of the file", {{"prog.EXM", at_start}, {"prog.MAP", MAP_126}}, {"-p", "prog"}, 1,
       "patching 1 fixups ...\t3", "Don't know how to fixup a call at 3.\r\n", {{"prog.EXM", at_start}}},
      {"call at the data segment", {{"prog.EXM", at_data_segment}, {"prog.MAP", MAP_126}}, {"-p", "prog"}, 1,
       "patching 1 fixups ...\t1b", "Don't know how to fixup a call at 1b.\r\n", {{"prog.EXM", at_data_segment}}},
  };
  for (const RunCase& c : cases) check_run(c);
  // The table may lie anywhere in the bytes read: at 0x15 its first entry
  // reads as fixup 0, whose call would start at 45, among the header's zeros.
  check_run({"table elsewhere", {{"prog.EXM", table_far}, {"prog.MAP", MAP_126}}, {"-p", "prog"}, 1,
             "patching 3 fixups ...\t0", "Don't know how to fixup a call at 0.\r\n",
             {{"prog.EXM", table_far}}});
}

// A large file: 32-byte header with one fixup, a far call ending at byte
// 46080 (in the second piece) and bytes beyond the buffer.
std::string large_file(int fixup, int size) {
  std::string f = HDR;
  exm_put_word(f, 6, 1);
  exm_put_word(f, 28, fixup);
  f.resize(static_cast<size_t>(size), '\x90');
  int at = 32 + fixup - 3;
  if (at + 5 <= size) f.replace(static_cast<size_t>(at), 5, bytes({0x9A, 0x78, 0x56, 0x00, 0x00}));
  return f;
}

// A large file with the header -p leaves: 'DL', no fixups, the data segment
// 0x0126 and its one table entry cleared.
std::string patched_header(const std::string& f) {
  std::string p = exm_stamped(f, 0x126);
  exm_put_word(p, 6, 0);
  exm_put_word(p, 28, 0);
  return p;
}

TEST(CallmendRun, PatchLargeFiles) {
  // 32 + 0xB3DE - 3 = 46075: the call's last byte is byte 46079.
  std::string fits = large_file(0xB3DE, 50000);
  std::string fits_after = patched_header(fits);
  // Displacement 0x0018 - 0xB3DE = 0x4C3A.
  const std::string call = bytes({0xE8, 0x3A, 0x4C, 0x78, 0x56});
  fits_after.replace(46075, 5, call);
  check_run({"call at the end of the buffer", {{"prog.EXM", fits}, {"prog.MAP", MAP_126}}, {"-p", "prog"}, 0,
             "patching 1 fixups ...\tb3de\r\nConverted prog, data segment 126, 0 fixups\r\n", "",
             {{"prog.EXM", fits_after}}});

  std::string beyond = large_file(0xB3DF, 50000);
  check_run({"call past the buffer", {{"prog.EXM", beyond}, {"prog.MAP", MAP_126}}, {"-p", "prog"}, 1,
             "patching 1 fixups ...\tb3df", "All of .exm doesn't fit into 46080 bytes.\r\n",
             {{"prog.EXM", beyond}}});

  // Exactly the first piece: the second read finds the end of the file.
  std::string exact = large_file(0x1000, 28672);
  std::string exact_after = patched_header(exact);
  // At 32 + 0x1000 - 3; displacement 0x0018 - 0x1000 = 0xF018.
  exact_after.replace(32 + 0x1000 - 3, 5, bytes({0xE8, 0x18, 0xF0, 0x78, 0x56}));
  check_run({"file of exactly 28672 bytes", {{"prog.EXM", exact}, {"prog.MAP", MAP_126}}, {"-p", "prog"}, 0,
             "patching 1 fixups ...\t1000\r\nConverted prog, data segment 126, 0 fixups\r\n", "",
             {{"prog.EXM", exact_after}}});
}

TEST(CallmendRun, ShortWriteBackLeavesAnError) {
  // With the file-size limit below the file, the write-back falls short.
  std::string dir = make_scratch_dir();
  std::string big = large_file(0x1000, 8192);
  write_file(dir + "/prog.EXM", big);
  write_file(dir + "/prog.MAP", MAP_126);
  RunResult r = run_program(CALLMEND_EXE, {"-p", "prog"}, dir, "", 4096);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "patching 1 fixups ...\t1000\r\n");
  EXPECT_EQ(r.err, "Unable to update exm file prog.EXM.\r\n");
}

}  // namespace
