// The system calls of whole runs, counted under strace: the source read in
// 1024-byte blocks, one write per header line, per message and for the
// resource file, one read for a listing, and the fixed reads, seek and
// write-back of callmend. A change that adds calls fails here.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"
#include "expected.h"

namespace {

// One traced call on a file of the run, or on standard output or error.
struct Call {
  std::string name;  // read, write, lseek or close
  long arg;          // the byte count of read and write, the position of lseek
  long result;       // what the call returned
};

// What a traced run did to each file it opened by name, and to handles 1
// and 2 (keyed "<stdout>" and "<stderr>").
struct Trace {
  RunResult run;
  std::map<std::string, std::vector<Call>> files;  // calls on each file, in order
  std::map<std::string, int> opens;                // successful opens of each file
  std::map<std::string, int> failed_opens;         // opens that failed
};

std::string find_strace() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string exe = dir + "/strace";
    if (!dir.empty() && access(exe.c_str(), X_OK) == 0) return exe;
  }
  return "";
}

// The strace program when it is installed and allowed to trace; empty and
// a reason otherwise.
std::string usable_strace(std::string* why) {
  static std::string exe = find_strace();
  static int verdict = -1;  // -1 not probed, 0 unusable, 1 usable
  if (exe.empty()) {
    *why = "strace is not installed";
    return "";
  }
  if (verdict < 0) {
    RunResult r = run_program(exe, {"-f", "-qq", "-o", "/dev/null", "/bin/true"}, "/");
    verdict = r.status == 0 ? 1 : 0;
  }
  if (verdict == 0) {
    *why = "ptrace is not permitted here, so strace cannot run";
    return "";
  }
  return exe;
}

// Leak detection traces the process itself, which it cannot do while strace
// traces it; the sanitizer build keeps its other settings.
std::string sanitizer_options() {
  const char* old = std::getenv("ASAN_OPTIONS");
  std::string opts = old != nullptr ? old : "";
  if (!opts.empty()) opts += ":";
  return "ASAN_OPTIONS=" + opts + "detect_leaks=0";
}

long number_after_last_comma(const std::string& args) {
  size_t comma = args.rfind(',');
  return std::strtol(args.c_str() + (comma == std::string::npos ? 0 : comma + 1), nullptr, 10);
}

// Runs exe under strace in dir and sorts the traced calls by file.
Trace run_traced(const std::string& strace, const std::string& exe, const std::vector<std::string>& args,
                 const std::string& dir) {
  std::string log = dir + "/strace.log";
  std::vector<std::string> all = {"-f", "-qq", "-s", "0", "-E", sanitizer_options(),
                                  "-e", "trace=read,write,lseek,openat,close", "-o", log, exe};
  all.insert(all.end(), args.begin(), args.end());
  Trace t;
  t.run = run_program(strace, all, dir);

  static const std::regex line_re(R"(^\d+\s+(\w+)\((.*)\)\s+=\s+(-?\d+))");
  static const std::regex open_re(R"re(^AT_FDCWD, "([^"]*)")re");
  std::map<long, std::string> handles = {{1, "<stdout>"}, {2, "<stderr>"}};
  std::istringstream lines(read_file(log));
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (!std::regex_search(line, m, line_re)) continue;
    std::string call = m[1], args_text = m[2];
    long result = std::strtol(m[3].str().c_str(), nullptr, 10);
    if (call == "openat") {
      std::smatch p;
      if (!std::regex_search(args_text, p, open_re)) continue;
      std::string name = p[1];
      if (name.find('/') != std::string::npos) continue;  // the loader's libraries, /proc and the like
      if (result < 0) {
        t.failed_opens[name]++;
      } else {
        t.opens[name]++;
        handles[result] = name;
      }
      continue;
    }
    long fd = std::strtol(args_text.c_str(), nullptr, 10);
    auto h = handles.find(fd);
    if (h == handles.end()) continue;
    long arg = 0;  // close has none
    if (call == "lseek")
      arg = std::strtol(args_text.c_str() + args_text.find(',') + 1, nullptr, 10);
    else if (call != "close")
      arg = number_after_last_comma(args_text);
    t.files[h->second].push_back(Call{call, arg, result});
    if (call == "close" && fd > 2) handles.erase(h);
  }
  return t;
}

// The calls of one kind on a file.
std::vector<Call> calls(const Trace& t, const std::string& file, const std::string& kind) {
  std::vector<Call> out;
  auto f = t.files.find(file);
  if (f == t.files.end()) return out;
  for (const Call& c : f->second)
    if (c.name == kind) out.push_back(c);
  return out;
}

// "read 1024=1024" and the like, so that a failure shows every call.
std::string show(const std::vector<Call>& list) {
  std::string s;
  for (const Call& c : list)
    s += c.name + " " + std::to_string(c.arg) + "=" + std::to_string(c.result) + "; ";
  return s;
}

// Pads text with a comment line so that it is exactly size bytes long.
std::string pad_to(std::string text, size_t size, const std::string& tail = "") {
  size_t fixed = text.size() + tail.size() + 2;  // "#" and the line feed
  EXPECT_LT(fixed, size);
  text += "#" + std::string(size - fixed, 'x') + "\n" + tail;
  return text;
}

// How many line ends the text holds.
int line_ends(const std::string& text) {
  int n = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) n++;
  return n;
}

class Syscalls : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    strace_ = usable_strace(&why);
    if (strace_.empty()) GTEST_SKIP() << why;
    dir_ = make_scratch_dir();
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::string strace_;
  std::string dir_;
};

// A source of three 1024-byte blocks whose first block ends with the closing
// quote of an include of a one-block file: every read is a full block or the
// final empty one, and the return to the including file is one seek to 1024.
TEST_F(Syscalls, CompileReadsBlocksSeeksOnceAndWritesEachLineAndTheFileOnce) {
  const std::string include_stmt = "include \"part.inc\"";
  write_file(path("main.src"), pad_to("table MAIN\n  ONE 1\n", 1024, include_stmt) +
                                   pad_to("\ntable AFTER\n  TWO \"two\"\n", 2048));
  write_file(path("part.inc"), pad_to("table PART\n  P1 5\n", 1024));
  ASSERT_EQ(read_file(path("main.src")).size(), 3072u);

  Trace t = run_traced(strace_, TABFORGE_EXE, {"-f", "a", "-new", "main.src"}, dir_);
  ASSERT_EQ(t.run.status, 0) << t.run.err;
  // Tables of 1, 1 and 4 data bytes with 3-word directories behind the
  // 134-byte file header.
  EXPECT_EQ(t.run.out, "3 tables, largest has 3 entries, 9 entries, 6 labels, 158 bytes\r\n");

  auto main_reads = calls(t, "main.src", "read");
  ASSERT_EQ(main_reads.size(), 4u) << show(main_reads);
  for (size_t i = 0; i < main_reads.size(); i++) {
    EXPECT_EQ(main_reads[i].arg, 1024) << show(main_reads);
    EXPECT_EQ(main_reads[i].result, i < 3 ? 1024 : 0) << show(main_reads);
  }
  auto seeks = calls(t, "main.src", "lseek");
  ASSERT_EQ(seeks.size(), 1u) << show(seeks);
  EXPECT_EQ(seeks[0].arg, 1024);
  auto part_reads = calls(t, "part.inc", "read");
  ASSERT_EQ(part_reads.size(), 2u) << show(part_reads);
  EXPECT_EQ(part_reads[0].result, 1024);
  EXPECT_EQ(part_reads[1].result, 0);

  // One write per label, each the whole line, in the order of definition.
  const std::vector<std::string> lines = {
      define_line("MAIN", 0, "table"), define_line("ONE", 0, "entry"), define_line("PART", 1, "table"),
      define_line("P1", 0, "entry"),   define_line("AFTER", 2, "table"), define_line("TWO", 0, "entry")};
  auto header_writes = calls(t, "main.h", "write");
  ASSERT_EQ(header_writes.size(), lines.size()) << show(header_writes);
  for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(header_writes[i].arg, static_cast<long>(lines[i].size()));

  auto image_writes = calls(t, "main.ri", "write");
  ASSERT_EQ(image_writes.size(), 1u) << show(image_writes);
  EXPECT_EQ(image_writes[0].arg, 158);

  for (const char* f : {"main.src", "part.inc", "main.h", "main.ri"}) {
    EXPECT_EQ(t.opens[f], 1) << f;
    EXPECT_EQ(calls(t, f, "close").size(), 1u) << f;
  }
  EXPECT_EQ(calls(t, "main.src", "write").size() + calls(t, "main.h", "read").size() +
                calls(t, "main.ri", "read").size(),
            0u);
  EXPECT_EQ(calls(t, "<stdout>", "write").size(), 1u);
  EXPECT_EQ(calls(t, "<stderr>", "write").size(), 0u);
}

// Every trace line and the summary is one write to standard output, every
// diagnostic one write to standard error; the resource file is still written
// once after an error.
TEST_F(Syscalls, EveryMessageIsOneWrite) {
  write_file(path("v.src"), "table T\n  A 1\n  B \"b\"\n  A 2\n");
  Trace t = run_traced(strace_, TABFORGE_EXE, {"-v", "-f", "a", "-new", "v.src"}, dir_);
  ASSERT_EQ(t.run.status, 1);
  EXPECT_EQ(t.run.err, "v.src line 4: duplicate label 'A'.\r\n");
  auto out_writes = calls(t, "<stdout>", "write");
  // Items table, T, A, 1, B, "b", A; three registrations; value lines for 1
  // and for the string.
  EXPECT_EQ(line_ends(t.run.out), 12) << t.run.out;
  EXPECT_EQ(out_writes.size(), 12u) << show(out_writes);
  EXPECT_EQ(calls(t, "<stderr>", "write").size(), 1u);
  EXPECT_EQ(calls(t, "v.h", "write").size(), 3u);
  EXPECT_EQ(calls(t, "v.ri", "write").size(), 1u);
}

// The listing loads a full resource file with one read of 16384 bytes.
TEST_F(Syscalls, DumpReadsTheResourceFileOnce) {
  // One table, whose entry directory at 16382 holds 0: no entries.
  std::string ri = resource_header(1, {16382});
  ri.resize(16384, '\0');
  write_file(path("r.ri"), ri);
  Trace t = run_traced(strace_, TABFORGE_EXE, {"-dump", "r.src"}, dir_);
  EXPECT_EQ(t.run.status, 1);
  EXPECT_EQ(t.run.out, "\r\n========================================\r\ntable 0 of 1:\r\n\r\n");
  auto reads = calls(t, "r.ri", "read");
  ASSERT_EQ(reads.size(), 1u) << show(reads);
  EXPECT_EQ(reads[0].arg, 16384);
  EXPECT_EQ(reads[0].result, 16384);
  EXPECT_EQ(t.opens["r.ri"], 1);
  EXPECT_EQ(calls(t, "r.ri", "close").size(), 1u);
  EXPECT_EQ(calls(t, "<stdout>", "write").size(), 1u);
}

constexpr int EXM_SIZE = 46080;

// A 46080-byte EXM file with 3 fixups, at the far calls 0x100, 0x200 and
// 0x300 of the load image behind a 48-byte header.
std::string exm_with_three_calls() {
  std::string exm(EXM_SIZE, '\x90');
  for (int i = 0; i < 48; i++) exm[i] = 0;
  exm[0] = 'M';
  exm[1] = 'Z';
  exm[6] = 3;   // fixups
  exm[8] = 3;   // header paragraphs
  exm[24] = 28; // relocation table
  for (int k = 0; k < 3; k++) {
    int call = 0x100 * (k + 1);
    exm[28 + 4 * k] = 0x03;  // fixup offset call + 3
    exm[29 + 4 * k] = static_cast<char>(call >> 8);
    std::string far_call = {'\x9A', '\x34', '\x12', '\0', '\0'};
    exm.replace(48 + call, 5, far_call);
  }
  return exm;
}

const char* const MAP_TEXT =
    " Start  Stop   Length Name               Class\n"
    " 00000H 0125FH 01260H _TEXT              CODE\n"
    " 01260H 0165FH 00400H _DATA              DATA\n"
    "\n"
    "  Address         Publics by Name\n"
    "\n"
    " 0000:0040       _nearfar\n";

// -f reads one block of 1024 bytes from each file and prints one line each.
TEST_F(Syscalls, FixupReportReadsOneBlockPerFile) {
  write_file(path("a.EXM"), exm_with_three_calls());
  write_file(path("b.EXM"), exm_with_three_calls());
  Trace t = run_traced(strace_, CALLMEND_EXE, {"-f", "a.EXM", "none.EXM", "b.EXM"}, dir_);
  EXPECT_EQ(t.run.status, 0);
  EXPECT_EQ(t.run.out, "a.EXM: 3 fixups.\r\nb.EXM: 3 fixups.\r\n");
  for (const char* f : {"a.EXM", "b.EXM"}) {
    auto reads = calls(t, f, "read");
    ASSERT_EQ(reads.size(), 1u) << f << ": " << show(reads);
    EXPECT_EQ(reads[0].arg, 1024);
    EXPECT_EQ(reads[0].result, 1024);
    EXPECT_EQ(calls(t, f, "write").size() + calls(t, f, "lseek").size(), 0u) << f;
    EXPECT_EQ(calls(t, f, "close").size(), 1u) << f;
  }
  EXPECT_EQ(t.failed_opens["none.EXM"], 1);
  EXPECT_EQ(calls(t, "<stdout>", "write").size(), 2u);
  EXPECT_EQ(calls(t, "<stderr>", "write").size(), 1u);
}

// A file shorter than the block is read with one call too: the short
// count is the end of the file, with no second read to find it.
TEST_F(Syscalls, ShortFileIsReadWithOneCall) {
  write_file(path("s.EXM"), exm_with_three_calls().substr(0, 28));
  write_file(path("t.src"), "table T\n- 1\n");
  Trace f = run_traced(strace_, CALLMEND_EXE, {"-f", "s.EXM"}, dir_);
  EXPECT_EQ(f.run.status, 0);
  EXPECT_EQ(show(f.files["s.EXM"]), "read 1024=28; close 0=0; ");
  Trace c = run_traced(strace_, TABFORGE_EXE, {"-f", "a", "-new", "t.src"}, dir_);
  EXPECT_EQ(c.run.status, 0) << c.run.err;
  EXPECT_EQ(show(c.files["t.src"]), "read 1024=12; read 1024=0; close 0=0; ");
}

// The conversion without -p reads one block, seeks back once and writes the
// block back in one write.
TEST_F(Syscalls, StampReadsOneBlockAndWritesItBack) {
  write_file(path("prog.EXM"), exm_with_three_calls());
  write_file(path("prog.MAP"), MAP_TEXT);
  Trace t = run_traced(strace_, CALLMEND_EXE, {"prog"}, dir_);
  ASSERT_EQ(t.run.status, 0) << t.run.err;
  EXPECT_EQ(t.run.out, "Converted prog, data segment 126, 3 fixups\r\n");
  auto all = t.files["prog.EXM"];
  ASSERT_EQ(all.size(), 4u) << show(all);
  EXPECT_EQ(show(all), "read 1024=1024; lseek 0=0; write 1024=1024; close 0=0; ");
  EXPECT_EQ(t.opens["prog.MAP"], 1);
  EXPECT_LE(calls(t, "prog.MAP", "read").size(), 2u);
  EXPECT_EQ(calls(t, "<stdout>", "write").size(), 1u);
}

// -p reads the pieces of 28672 and 17408 bytes, seeks back once and writes
// both pieces back; each fixup's progress item is a write of its own.
TEST_F(Syscalls, PatchReadsTwoPiecesSeeksOnceAndWritesThemBack) {
  write_file(path("prog.EXM"), exm_with_three_calls());
  write_file(path("prog.MAP"), MAP_TEXT);
  Trace t = run_traced(strace_, CALLMEND_EXE, {"-p", "prog"}, dir_);
  ASSERT_EQ(t.run.status, 0) << t.run.err;
  EXPECT_EQ(t.run.out, "patching 3 fixups ...\t103\t203\t303\r\nConverted prog, data segment 126, 0 fixups\r\n");
  auto all = t.files["prog.EXM"];
  EXPECT_EQ(show(all), "read 28672=28672; read 17408=17408; lseek 0=0; write 28672=28672; write 17408=17408; close 0=0; ");
  EXPECT_EQ(t.opens["prog.EXM"], 1);
  EXPECT_EQ(t.opens["prog.MAP"], 1);
  EXPECT_EQ(calls(t, "prog.MAP", "close").size(), 1u);
  EXPECT_LE(calls(t, "prog.MAP", "read").size(), 2u);
  // "patching ...", three items, the line end and the summary.
  EXPECT_EQ(calls(t, "<stdout>", "write").size(), 6u);
  EXPECT_EQ(calls(t, "<stderr>", "write").size(), 0u);
}

}  // namespace
