// The system calls of whole runs, counted under strace: the source read in
// 1024-byte blocks, one write per header line and for the resource file,
// one read for a listing, and the fixed reads, seek and write-back of
// callmend. Standard output and standard error are written when the other
// stream takes bytes, before standard input is read, when a buffer of 32767
// bytes is full and at the end of the run. A change that adds calls fails
// here. Runs with both streams in one pipe show that their bytes keep the
// order of the messages.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"
#include "exm_builder.h"
#include "expected.h"

namespace {

// One traced call on a file of the run, or on standard output or error.
struct Call {
  std::string name;  // read, write, lseek or close
  long arg;          // the byte count of read and write, the position of lseek
  long result;       // what the call returned
};

// What a traced run did to each file it opened by name, and to handles 0, 1
// and 2 (keyed "<stdin>", "<stdout>" and "<stderr>").
struct Trace {
  RunResult run;
  std::map<std::string, std::vector<Call>> files;  // calls on each file, in order
  std::vector<std::string> sequence;               // "<file> call count" of every call, in order
  std::map<std::string, int> opens;                // successful opens of each file
  std::map<std::string, int> failed_opens;         // opens that failed
  std::vector<std::string> listed;                 // relative names opened as directories to list, in order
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

// Runs exe under strace in dir, with input on standard input, and sorts the
// traced calls by file; traced are the calls named in traced.
Trace run_traced(const std::string& strace, const std::string& exe, const std::vector<std::string>& args,
                 const std::string& dir, const std::string& input = "",
                 const std::string& traced = "read,write,lseek,openat,close") {
  std::string log = dir + "/strace.log";
  std::vector<std::string> all = {"-f", "-qq", "-s", "0", "-E", sanitizer_options(),
                                  "-e", "trace=" + traced, "-o", log, exe};
  all.insert(all.end(), args.begin(), args.end());
  Trace t;
  t.run = run_program(strace, all, dir, input);

  static const std::regex line_re(R"(^\d+\s+(\w+)\((.*)\)\s+=\s+(-?\d+))");
  static const std::regex open_re(R"re(^AT_FDCWD, "([^"]*)")re");
  std::map<long, std::string> handles = {{0, "<stdin>"}, {1, "<stdout>"}, {2, "<stderr>"}};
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
      if (result >= 0 && name[0] != '/' && args_text.find("O_DIRECTORY") != std::string::npos)
        t.listed.push_back(name);
      if (name.find('/') != std::string::npos) continue;  // the loader's libraries, /proc and the like
      if (result < 0) {
        t.failed_opens[name]++;
      } else {
        t.opens[name]++;
        handles[result] = name;
      }
      continue;
    }
    // A call on names (a rename) is in the log only.
    if (!std::isdigit(static_cast<unsigned char>(args_text[0]))) continue;
    long fd = std::strtol(args_text.c_str(), nullptr, 10);
    auto h = handles.find(fd);
    if (h == handles.end()) continue;
    long arg = 0;  // close has none
    if (call == "lseek")
      arg = std::strtol(args_text.c_str() + args_text.find(',') + 1, nullptr, 10);
    else if (call != "close")
      arg = number_after_last_comma(args_text);
    t.files[h->second].push_back(Call{call, arg, result});
    t.sequence.push_back(h->second + " " + call + (call == "close" ? "" : " " + std::to_string(arg)));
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

// What show() gives for one complete write of each of texts, in order.
std::string whole_writes(const std::vector<std::string>& texts) {
  std::string s;
  for (const std::string& t : texts) s += "write " + std::to_string(t.size()) + "=" + std::to_string(t.size()) + "; ";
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

// With -ifchanged an output whose bytes stay the same is opened, read and
// closed, never written or cut, and no temporary file is made for it; one
// that changes is never written in place either: its new content goes to a
// temporary file beside it in one write (the resource file's image), which
// then takes its place, and nothing of the temporary file stays.
TEST_F(Syscalls, IfChangedWritesOnlyATemporaryFile) {
  const std::vector<std::string> args = {"-f", "a", "-new", "-ifchanged", "main.src"};
  const std::string traced = "read,write,lseek,openat,close,ftruncate";
  write_file(path("main.src"), "table MAIN\n  ONE 1\n  TWO \"two\"\n");
  ASSERT_EQ(run_program(TABFORGE_EXE, args, dir_).status, 0);
  // The temporary files the run opened.
  auto temporary_files = [](const Trace& t) {
    std::vector<std::string> temps;
    for (const auto& [name, count] : t.opens)
      if (name.rfind(".tabforge-", 0) == 0) temps.push_back(name);
    return temps;
  };

  Trace same = run_traced(strace_, TABFORGE_EXE, args, dir_, "", traced);
  ASSERT_EQ(same.run.status, 0) << same.run.err;
  for (const char* f : {"main.h", "main.ri"}) {
    EXPECT_EQ(same.opens[f], 1) << f;
    EXPECT_EQ(calls(same, f, "write").size() + calls(same, f, "ftruncate").size(), 0u) << f << ": " << show(same.files[f]);
    EXPECT_EQ(calls(same, f, "close").size(), 1u) << f;
  }
  EXPECT_EQ(temporary_files(same).size(), 0u);

  write_file(path("main.src"), "table MAIN\n  ONE 1\n  TWO \"tw\"\n");
  const std::string old_h = read_file(path("main.h"));
  Trace shorter = run_traced(strace_, TABFORGE_EXE, args, dir_, "", traced);
  ASSERT_EQ(shorter.run.status, 0) << shorter.run.err;
  for (const char* f : {"main.h", "main.ri"})
    EXPECT_EQ(calls(shorter, f, "write").size() + calls(shorter, f, "ftruncate").size(), 0u)
        << f << ": " << show(shorter.files[f]);
  const std::vector<std::string> temps = temporary_files(shorter);
  ASSERT_EQ(temps.size(), 1u);
  const std::string ri = read_file(path("main.ri"));
  auto writes = calls(shorter, temps[0], "write");
  ASSERT_EQ(writes.size(), 1u) << show(writes);
  EXPECT_EQ(writes[0].arg, static_cast<long>(ri.size()));
  EXPECT_EQ(read_file(path("main.h")), old_h);
  EXPECT_FALSE(file_exists(path(temps[0])));
}

// Without -ifchanged an existing output is never opened or cut: its new
// content goes to a temporary file beside it with the writes of a first
// run, one per header line and one for the image, and the temporary file
// is then renamed over it.
TEST_F(Syscalls, ExistingOutputsAreWrittenThroughATemporaryFile) {
  const std::vector<std::string> args = {"-f", "a", "-new", "main.src"};
  write_file(path("main.src"), "table MAIN\n  ONE 1\n");
  ASSERT_EQ(run_program(TABFORGE_EXE, args, dir_).status, 0);
  write_file(path("main.src"), "table MAIN\n  ONE 1\n  TWO \"two\"\n");
  Trace t = run_traced(strace_, TABFORGE_EXE, args, dir_, "", "read,write,lseek,openat,close,ftruncate,rename");
  ASSERT_EQ(t.run.status, 0) << t.run.err;
  // MAIN holds 1 and "two" with their zero byte and a four-word directory:
  // 134 + 5 + 8 bytes.
  EXPECT_EQ(t.run.out, "1 tables, largest has 4 entries, 4 entries, 3 labels, 147 bytes\r\n");
  EXPECT_EQ(t.opens["main.h"] + t.opens["main.ri"], 0);
  std::vector<std::string> temps;
  for (const auto& [name, count] : t.opens)
    if (name.rfind(".tabforge-", 0) == 0) temps.push_back(name);
  ASSERT_EQ(temps.size(), 2u);
  // The header's lines go to the one made first, the image to the other.
  const std::vector<std::string> lines = {define_line("MAIN", 0, "table"), define_line("ONE", 0, "entry"),
                                          define_line("TWO", 1, "entry")};
  std::string header_temp;
  for (const std::string& c : t.sequence)
    if (header_temp.empty() && c.rfind(".tabforge-", 0) == 0) header_temp = c.substr(0, c.find(' '));
  const std::string image_temp = temps[0] == header_temp ? temps[1] : temps[0];
  EXPECT_EQ(show(calls(t, header_temp, "write")), whole_writes(lines));
  EXPECT_EQ(show(calls(t, image_temp, "write")), "write 147=147; ");
  EXPECT_EQ(calls(t, header_temp, "ftruncate").size() + calls(t, image_temp, "ftruncate").size(), 0u);
  const std::string log = read_file(path("strace.log"));
  for (const auto& [temp, output] : {std::pair{header_temp, "main.h"}, std::pair{image_temp, "main.ri"}}) {
    EXPECT_NE(log.find("rename(\"" + temp + "\", \"" + output + "\") = 0"), std::string::npos) << output;
    EXPECT_FALSE(file_exists(path(temp)));
  }
  EXPECT_EQ(read_file(path("main.h")), lines[0] + lines[1] + lines[2]);
  EXPECT_EQ(read_file(path("main.ri")), resource_file({{bytes({1}), std::string("two", 4)}}));
}

// The trace lines wait in the buffer of standard output until the error
// goes to standard error: they go out in one write, before it; the error
// goes out at the end. The resource file is still written once after it.
TEST_F(Syscalls, TraceLinesGoOutInOneWriteBeforeTheError) {
  write_file(path("v.src"), "table T\n  A 1\n  B \"b\"\n  A 2\n");
  Trace t = run_traced(strace_, TABFORGE_EXE, {"-v", "-f", "a", "-new", "v.src"}, dir_);
  ASSERT_EQ(t.run.status, 1);
  EXPECT_EQ(t.run.err, "v.src line 4: duplicate label 'A'.\r\n");
  // Items table, T, A, 1, B, "b", A; three registrations; value lines for 1
  // and for the string.
  EXPECT_EQ(line_ends(t.run.out), 12) << t.run.out;
  const std::string out_write = "<stdout> write " + std::to_string(t.run.out.size());
  const std::string err_write = "<stderr> write " + std::to_string(t.run.err.size());
  std::vector<std::string> std_writes;
  for (const std::string& c : t.sequence)
    if (c.rfind("<std", 0) == 0) std_writes.push_back(c);
  EXPECT_EQ(std_writes, (std::vector<std::string>{out_write, err_write}));
  EXPECT_EQ(calls(t, "v.h", "write").size(), 3u);
  EXPECT_EQ(calls(t, "v.ri", "write").size(), 1u);
}

// A source named as the target system writes it, x/y/PROG.SRC on disk:
// each part that exists as spelled costs no listing, and only the
// directory of a part spelled otherwise is listed, so a directory that
// may be searched but not listed stands in no way of a name below it.
TEST_F(Syscalls, OnlyTheDirectoryOfAPartSpelledOtherwiseIsListed) {
  ASSERT_EQ(mkdir(path("x").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(path("x/y").c_str(), 0755), 0);
  write_file(path("x/y/PROG.SRC"), "table T\n  A 5\n");
  const struct {
    const char* name;
    std::vector<std::string> listed;
  } cases[] = {
      {"x/y/prog.src", {"x/y"}},
      {"x/Y/PROG.SRC", {"x"}},
      {"X/y/PROG.SRC", {"."}},
      {"X\\Y\\prog.src", {".", "x", "x/y"}},
      {"x\\y\\PROG.SRC", {}},  // every part as spelled: only the backslashes were in the way
      {"x/y/PROG.SRC", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Trace t = run_traced(strace_, TABFORGE_EXE, {"-f", "a", "-new", "-o", "p.ri", "-h", "p.h", c.name}, dir_, "",
                         "openat");
    EXPECT_EQ(t.run.status, 0) << t.run.err;
    // Table T with entry A, the number 5: 134 + 1 + 6 bytes.
    EXPECT_EQ(t.run.out, "1 tables, largest has 3 entries, 3 entries, 2 labels, 141 bytes\r\n");
    EXPECT_EQ(t.listed, c.listed);
  }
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
  // The first line goes out when the error is written, the error when the
  // second line is, and that line at the end.
  const std::string error = "Unable to open file 'none.EXM'.\r\n";
  EXPECT_EQ(t.run.err, error);
  EXPECT_EQ(show(calls(t, "<stdout>", "write")), whole_writes({"a.EXM: 3 fixups.\r\n", "b.EXM: 3 fixups.\r\n"}));
  EXPECT_EQ(show(calls(t, "<stderr>", "write")), whole_writes({error}));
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

// With -charset a source is judged whole before it is read: read through
// once in blocks, then read again from its start after one seek. A file
// whose first block is not UTF-8 is judged by that block alone.
TEST_F(Syscalls, CharsetReadsEachFileThroughOnceFirst) {
  write_file(path("t.src"), "table T\n- \"\xC3\xA9\"\n");  // 15 bytes
  Trace c = run_traced(strace_, TABFORGE_EXE, {"-f", "a", "-new", "-charset", "437", "t.src"}, dir_);
  EXPECT_EQ(c.run.status, 0) << c.run.err;
  EXPECT_EQ(show(c.files["t.src"]),
            "lseek 0=0; read 1024=15; read 1024=0; lseek 0=0; read 1024=15; read 1024=0; close 0=0; ");
  write_file(path("r.src"), pad_to("table T\n- \"\x82\"\n", 3072));
  Trace r = run_traced(strace_, TABFORGE_EXE, {"-f", "a", "-new", "-charset", "437", "r.src"}, dir_);
  EXPECT_EQ(r.run.status, 0) << r.run.err;
  EXPECT_EQ(show(r.files["r.src"]),
            "lseek 0=0; read 1024=1024; lseek 0=0; read 1024=1024; read 1024=1024; read 1024=1024; read 1024=0; "
            "close 0=0; ");
}

// The conversion without -p reads one block, seeks back once and writes the
// block back in one write.
TEST_F(Syscalls, StampReadsOneBlockAndWritesItBack) {
  write_file(path("prog.EXM"), exm_with_three_calls());
  write_file(path("prog.MAP"), NEARFAR_MAP);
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
// both pieces back; the progress line and the summary go out in one write
// at the end.
TEST_F(Syscalls, PatchReadsTwoPiecesSeeksOnceAndWritesThemBack) {
  write_file(path("prog.EXM"), exm_with_three_calls());
  write_file(path("prog.MAP"), NEARFAR_MAP);
  Trace t = run_traced(strace_, CALLMEND_EXE, {"-p", "prog"}, dir_);
  ASSERT_EQ(t.run.status, 0) << t.run.err;
  const std::string out = "patching 3 fixups ...\t103\t203\t303\r\nConverted prog, data segment 126, 0 fixups\r\n";
  EXPECT_EQ(t.run.out, out);
  auto all = t.files["prog.EXM"];
  EXPECT_EQ(show(all), "read 28672=28672; read 17408=17408; lseek 0=0; write 28672=28672; write 17408=17408; close 0=0; ");
  EXPECT_EQ(t.opens["prog.EXM"], 1);
  EXPECT_EQ(t.opens["prog.MAP"], 1);
  EXPECT_EQ(calls(t, "prog.MAP", "close").size(), 1u);
  EXPECT_LE(calls(t, "prog.MAP", "read").size(), 2u);
  EXPECT_EQ(show(calls(t, "<stdout>", "write")), whole_writes({out}));
  EXPECT_EQ(calls(t, "<stderr>", "write").size(), 0u);
}

// The listing of a full 16384-byte file: table 0 holds one entry of 12228
// bytes, tables 1 to 4 hold 250 two-byte entries each, so the listing is
// longer than two buffers. It goes out as whole buffers of 32767 bytes and
// the rest at the end, where it made one write per byte before.
TEST_F(Syscalls, ListingOfAFullFileIsAFewWholeBuffers) {
  std::vector<std::vector<std::string>> tables(5);
  std::string big;
  for (int k = 0; k < 12228; k++) big += static_cast<char>((k * 7) & 0xFF);
  tables[0].push_back(big);
  for (int i = 1; i <= 4; i++)
    for (int j = 0; j < 250; j++) {
      int v = (i * 9000 + j * 37) & 0xFFFF;
      tables[static_cast<size_t>(i)].push_back(bytes({v & 0xFF, v >> 8}));
    }
  std::string ri = resource_file(tables);
  ASSERT_EQ(ri.size(), 16384u);
  write_file(path("full.ri"), ri);

  // The listing by its rules: per table a heading, then one line per entry,
  // the entries of a table at the offsets behind the previous table's
  // directory of count word, offsets and end offset.
  std::string want;
  char line[128];
  int offset = 134;
  for (size_t i = 0; i < tables.size(); i++) {
    const int count = static_cast<int>(tables[i].size()) + 1;
    want += "\r\n========================================\r\ntable " + std::to_string(i) + " of 5:\r\n\r\n";
    for (size_t j = 0; j < tables[i].size(); j++) {
      const std::string& e = tables[i][j];
      const int length = static_cast<int>(e.size());
      if (length == 2) {
        unsigned lo = static_cast<unsigned char>(e[0]), hi = static_cast<unsigned char>(e[1]);
        std::snprintf(line, sizeof line, "entry %zu of %d  start %4d  length   2  %02x %02x  #%d\r\n", j, count,
                      offset, lo, hi, static_cast<int16_t>(lo | hi << 8));
        want += line;
      } else {
        std::snprintf(line, sizeof line, "entry %zu of %d  start %4d  length %3d ", j, count, offset, length);
        want += line;
        for (char c : e) {
          std::snprintf(line, sizeof line, " %02x", static_cast<unsigned char>(c));
          want += line;
        }
        want += "\r\n";
      }
      offset += length;
    }
    offset += 2 * (count + 1);
  }
  ASSERT_GT(want.size(), 2u * 32767u);
  ASSERT_LT(want.size(), 3u * 32767u);

  Trace t = run_traced(strace_, TABFORGE_EXE, {"-dump", "full.src"}, dir_);
  EXPECT_EQ(t.run.status, 1);
  EXPECT_EQ(t.run.err, "");
  EXPECT_TRUE(t.run.out == want) << "the listing differs";
  const long rest = static_cast<long>(want.size()) - 2 * 32767;
  EXPECT_EQ(show(calls(t, "<stdout>", "write")), "write 32767=32767; write 32767=32767; write " +
                                                     std::to_string(rest) + "=" + std::to_string(rest) + "; ");
  EXPECT_EQ(calls(t, "<stderr>", "write").size(), 0u);
}

// A compile whose messages alternate between the two streams: -gl and -gc
// lines on standard output, glyph-code warnings on standard error, and the
// summary. Only one stream holds bytes at a time, the other going out first.
const char* const TURNS_SOURCE =
    "glyph 321 \"ab\" \"    \" \"    \" \"    \" \"    \" \"    \" \"    \"\n"
    "table T\n"
    "  A \"^/ab\"\n"
    "  B \"^?zz\"\n"
    "glyph 300 \"\" \"XXXX\" \"XXXX\" \"XXXX\" \"XXXX\" \"XXXX\" \"XXXX\"\n"
    "table U\n"
    "  C \"^/ab\"\n";

// What TURNS_SOURCE prints, message by message, for a source named name.
// Glyph codes 321 and 300 use 65 and 44; ^/ab is the glyph 65, 'A'; no
// glyph has the alias zz. Table T holds "A" and "" with their zero bytes
// and a four-word directory, U holds "A" and a three-word directory: 134 +
// 11 + 8 bytes.
std::vector<std::string> turns_messages(const std::string& name) {
  return {name + " line 1: WARNING: value '321' is >= 256, 65 used.\r\n",
          "alias ab encountered\r\n",
          "alias zz encountered, but no glyph\r\n",
          name + " line 5: WARNING: value '300' is >= 256, 44 used.\r\n",
          "alias ab encountered\r\n",
          "2 tables, largest has 4 entries, 7 entries, 5 labels, 153 bytes\r\n"};
}

std::vector<std::string> std_calls(const Trace& t) {
  std::vector<std::string> out;
  for (const std::string& c : t.sequence)
    if (c.rfind("<std", 0) == 0) out.push_back(c);
  return out;
}

std::string write_of(const std::string& stream, const std::string& text) {
  return "<" + stream + "> write " + std::to_string(text.size());
}

TEST_F(Syscalls, StreamsTakeTurnsInTheOrderOfTheMessages) {
  write_file(path("t.src"), TURNS_SOURCE);
  Trace t = run_traced(strace_, TABFORGE_EXE, {"-gl", "-gc", "-f", "a", "-new", "t.src"}, dir_);
  ASSERT_EQ(t.run.status, 0) << t.run.err;
  auto m = turns_messages("t.src");
  EXPECT_EQ(t.run.err, m[0] + m[3]);
  EXPECT_EQ(t.run.out, m[1] + m[2] + m[4] + m[5]);
  EXPECT_EQ(std_calls(t), (std::vector<std::string>{write_of("stderr", m[0]), write_of("stdout", m[1] + m[2]),
                                                    write_of("stderr", m[3]), write_of("stdout", m[4] + m[5])}));
}

// The source read from standard input: what waits goes out before each
// read, so the messages of the first block come before the read that finds
// the end, and the summary comes at the end of the run.
TEST_F(Syscalls, StandardInputIsReadAfterTheMessagesWentOut) {
  Trace t = run_traced(strace_, TABFORGE_EXE, {"-gl", "-gc", "-f", "a", "-new", "-o", "s.ri", "-h", "s.h", ""}, dir_,
                       TURNS_SOURCE);
  ASSERT_EQ(t.run.status, 0) << t.run.err;
  auto m = turns_messages("");
  const size_t size = std::string(TURNS_SOURCE).size();
  ASSERT_LT(size, 1024u);
  EXPECT_EQ(std_calls(t),
            (std::vector<std::string>{"<stdin> read 1024", write_of("stderr", m[0]), write_of("stdout", m[1] + m[2]),
                                      write_of("stderr", m[3]), write_of("stdout", m[4]), "<stdin> read 1024",
                                      write_of("stdout", m[5])}));
  EXPECT_EQ(show(calls(t, "<stdin>", "read")), "read 1024=" + std::to_string(size) + "; read 1024=0; ");
}

// --- Both streams in one pipe ---------------------------------------------

// A run with standard output and standard error in one pipe, as "2>&1 |"
// gives them, and standard input from another.
struct JoinedRun {
  int status;          // exit status, or 128 + signal number
  std::string output;  // both streams, in the order they reached the pipe
  bool heard;          // the output held wait_for before the rest was sent
};

// Runs exe in dir with first on its standard input; when wait_for is given,
// waits (up to 10 s) until the output holds it, and only then sends rest and
// ends the input. A program that waited for input with the text still in
// its buffers would not be heard.
JoinedRun run_joined(const std::string& exe, const std::vector<std::string>& args, const std::string& dir,
                     const std::string& first = "", const std::string& wait_for = "", const std::string& rest = "") {
  JoinedRun r = {-1, "", wait_for.empty()};
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return r;
  pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // The child may end before it takes all its input.
  void (*old_pipe)(int) = signal(SIGPIPE, SIG_IGN);
  auto send = [&](const std::string& text) {
    if (!text.empty() && write(in[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) r.heard = false;
  };
  // Reads what comes within ms milliseconds; false at the end of the output.
  auto take = [&](int ms) {
    pollfd p = {out[0], POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buf[4096];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) return false;
    r.output.append(buf, static_cast<size_t>(n));
    return true;
  };
  send(first);
  if (!wait_for.empty()) {
    for (int waited = 0; waited < 10000 && r.output.find(wait_for) == std::string::npos; waited += 10)
      if (!take(10)) break;
    r.heard = r.output.find(wait_for) != std::string::npos;
  }
  send(rest);
  close(in[1]);
  while (take(10000)) {
  }
  close(out[0]);
  signal(SIGPIPE, old_pipe);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return r;
}

class OnePipe : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_scratch_dir(); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

TEST_F(OnePipe, CompileMessagesKeepTheirOrder) {
  write_file(path("t.src"), TURNS_SOURCE);
  JoinedRun r = run_joined(TABFORGE_EXE, {"-gl", "-gc", "-f", "a", "-new", "t.src"}, dir_);
  EXPECT_EQ(r.status, 0);
  std::string want;
  for (const std::string& m : turns_messages("t.src")) want += m;
  EXPECT_EQ(r.output, want);
}

// -f over files that can be read and files that cannot: report lines and
// errors alternate.
TEST_F(OnePipe, FixupReportsAndErrorsAlternate) {
  write_file(path("a.EXM"), exm_with_three_calls());
  write_file(path("b.EXM"), exm_with_three_calls());
  write_file(path("short.EXM"), exm_with_three_calls().substr(0, 27));
  write_file(path("c.EXM"), exm_with_three_calls());
  JoinedRun r = run_joined(CALLMEND_EXE, {"-f", "a.EXM", "none.EXM", "b.EXM", "short.EXM", "c.EXM"}, dir_);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output,
            "a.EXM: 3 fixups.\r\n"
            "Unable to open file 'none.EXM'.\r\n"
            "b.EXM: 3 fixups.\r\n"
            "Unable to read file short.EXM.\r\n"
            "c.EXM: 3 fixups.\r\n");
}

// A conversion that stops at its second far call: the progress line so far,
// then the error, written out as the process ends through its exit.
TEST_F(OnePipe, ProgressThenTheErrorThatEndsTheRun) {
  std::string exm = exm_with_three_calls();
  exm[48 + 0x200] = '\x90';  // no far call at the second fixup
  write_file(path("prog.EXM"), exm);
  write_file(path("prog.MAP"), NEARFAR_MAP);
  JoinedRun r = run_joined(CALLMEND_EXE, {"-p", "prog"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "patching 3 fixups ...\t103\t203Don't know how to fixup a call at 203.\r\n");
  EXPECT_EQ(read_file(path("prog.EXM")), exm);
}

// The source comes through a pipe in two parts; the second is sent only
// once the messages of the first have arrived, which they must before the
// compiler waits for more input.
TEST_F(OnePipe, MessagesArriveBeforeTheProgramWaitsForInput) {
  const std::string source = TURNS_SOURCE;
  const size_t split = source.find("glyph 300");
  auto m = turns_messages("");
  JoinedRun r = run_joined(TABFORGE_EXE, {"-gl", "-gc", "-f", "a", "-new", "-o", "s.ri", "-h", "s.h", ""}, dir_,
                           source.substr(0, split), m[0] + m[1] + m[2], source.substr(split));
  EXPECT_TRUE(r.heard) << "before the second part: " << r.output;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, m[0] + m[1] + m[2] + m[3] + m[4] + m[5]);
}

}  // namespace
