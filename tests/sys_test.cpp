// Process exit through its test hook, the buffers of standard output and
// standard error, the standard handles opened when they start closed, and
// reading text files by lines.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e.h"
#include "exm_builder.h"
#include "expected.h"
#include "file.h"
#include "fmt.h"
#include "sys.h"
#include "textstream.h"

namespace {

struct ExitCalled {
  int status;
};

void throwing_hook(int status) { throw ExitCalled{status}; }

TEST(SysExit, HookReceivesTheStatus) {
  sys_set_exit_hook(throwing_hook);
  int seen = -1;
  try {
    sys_exit(1);
  } catch (const ExitCalled& e) {
    seen = e.status;
  }
  sys_set_exit_hook(nullptr);
  EXPECT_EQ(seen, 1);
}

TEST(SysExit, WithoutHookTheProcessEnds) {
  EXPECT_EXIT(sys_exit(3), ::testing::ExitedWithCode(3), "");
}

// The end of the process writes out what waits, through sys_exit and through
// exit (the road of a return from main), with both streams in the order of
// the calls. The death test sees the child's standard error, so standard
// output is sent there too.
TEST(SysExit, EndOfProcessWritesOutBothStreams) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        msg_print("one\n");
        msg_error("two\n");
        msg_print("three");
        sys_exit(3);
      },
      ::testing::ExitedWithCode(3), "^one\r\ntwo\r\nthree$");
  EXPECT_EXIT(
      {
        msg_error("at exit");
        std::exit(4);
      },
      ::testing::ExitedWithCode(4), "^at exit$");
}

// Handles 0, 1 and 2 pointed elsewhere for a part of a test; what waits in
// the standard streams is written out before and after, so that nothing
// crosses from a test to the real handles or back. The test's checks come
// after restore(), where a failure report reaches the real output.
class StdStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fflush(stdout);
    sys_out_flush();
    msg_set_writer(nullptr);
    for (int h = 0; h < 3; h++) saved_[h] = dup(h);
  }
  void TearDown() override {
    restore();
    for (int fd : opened_) close(fd);
  }
  // Writes out what waits and gives the handles back.
  void restore() {
    if (saved_[0] < 0) return;
    sys_out_flush();
    for (int h = 0; h < 3; h++) {
      dup2(saved_[h], h);
      close(saved_[h]);
      saved_[h] = -1;
    }
  }
  // A pipe whose writing end becomes each of handles; its reading end,
  // which never blocks.
  int pipe_onto(std::initializer_list<int> handles) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    for (int h : handles) dup2(fds[1], h);
    close(fds[1]);
    opened_.push_back(fds[0]);
    return fds[0];
  }
  // A pipe holding input becomes standard input.
  void stdin_from(const std::string& input) {
    int fds[2];
    if (pipe(fds) != 0) return;
    if (write(fds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) input_failed_ = true;
    close(fds[1]);
    dup2(fds[0], 0);
    close(fds[0]);
  }
  // What the pipe holds now.
  static std::string drain(int fd) {
    std::string s;
    char buf[4096];
    for (;;) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      s.append(buf, static_cast<size_t>(n));
    }
    return s;
  }

  int saved_[3] = {-1, -1, -1};
  std::vector<int> opened_;
  bool input_failed_ = false;
};

// Each stream keeps its bytes until the other one is written, and then goes
// out first: the two never overtake each other.
TEST_F(StdStreams, AStreamGoesOutBeforeTheOtherIsWritten) {
  int out = pipe_onto({1});
  int err = pipe_onto({2});
  std::vector<int> results;
  std::vector<std::string> seen;  // what each pipe holds after each step
  results.push_back(sys_out_write(1, "ab", 2));
  results.push_back(sys_out_write(1, "c", 1));
  seen.push_back(drain(out));
  results.push_back(sys_out_write(2, "E", 1));
  seen.push_back(drain(out));
  seen.push_back(drain(err));
  results.push_back(sys_out_write(1, "d", 1));
  seen.push_back(drain(err));
  seen.push_back(drain(out));
  results.push_back(sys_out_flush());
  seen.push_back(drain(out));
  results.push_back(sys_out_flush());
  seen.push_back(drain(out) + drain(err));
  restore();
  EXPECT_EQ(results, (std::vector<int>{2, 1, 1, 1, 0, 0}));
  EXPECT_EQ(seen, (std::vector<std::string>{"", "abc", "", "E", "", "d", ""}));
}

// Messages of both kinds into one pipe come out in the order of the calls.
TEST_F(StdStreams, OnePipeForBothKeepsTheOrderOfTheMessages) {
  int both = pipe_onto({1, 2});
  msg_print("table %d\n", 1);
  msg_error("%s line %d: oops\n", "f.src", 2);
  msg_error("again\n");
  msg_print("summary\n");
  msg_print("more");
  sys_out_flush();
  std::string got = drain(both);
  restore();
  EXPECT_EQ(got, "table 1\r\nf.src line 2: oops\r\nagain\r\nsummary\r\nmore");
}

// Other handles are not buffered.
TEST_F(StdStreams, OtherHandlesAreWrittenAtOnce) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  opened_.push_back(fds[0]);
  opened_.push_back(fds[1]);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  EXPECT_EQ(sys_out_write(fds[1], "xyz", 3), 3);
  EXPECT_EQ(drain(fds[0]), "xyz");
}

// More than a buffer: every full buffer of 32767 bytes is one write, and the
// rest waits; nothing is lost or reordered.
TEST_F(StdStreams, OutputLargerThanTheBufferComesOutWholeInOrder) {
  std::string path = make_scratch_dir() + "/big.txt";
  int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0666);
  ASSERT_GE(fd, 0);
  std::string text;
  for (int i = 0; text.size() < 100000; i++) text += std::to_string(i) + ",";
  std::string block(32767, 'z');
  std::vector<size_t> sizes;  // the file's size after each piece
  dup2(fd, 1);
  close(fd);
  // In pieces of at most 511 bytes, as the formatter hands them over.
  bool all_taken = true;
  for (size_t at = 0; at < text.size(); at += 511) {
    size_t n = text.size() - at < 511 ? text.size() - at : 511;
    all_taken = all_taken && sys_out_write(1, text.data() + at, static_cast<int>(n)) == static_cast<int>(n);
    sizes.push_back(read_file(path).size());
  }
  // One call of 32767 bytes, the most a call takes, into a buffer that
  // already holds some.
  int big = sys_out_write(1, block.data(), 40000);
  int flushed = sys_out_flush();
  restore();
  EXPECT_TRUE(all_taken);
  for (size_t i = 0; i < sizes.size(); i++) {
    size_t done = std::min(text.size(), (i + 1) * 511);
    EXPECT_EQ(sizes[i], done - done % 32767) << "after " << done;
  }
  EXPECT_EQ(big, 32767);
  EXPECT_EQ(flushed, 0);
  EXPECT_EQ(read_file(path), text + block);
}

// Standard input is read only after what waits has gone out, by sys_in_read
// and by a text stream on standard input alike.
TEST_F(StdStreams, ReadingStandardInputWritesOutFirst) {
  int out = pipe_onto({1});
  int err = pipe_onto({2});
  stdin_from("in\nput\n");
  msg_print("prompt: ");
  char buf[4];
  int got = sys_in_read(buf, 3);
  std::string after_read = drain(out);

  msg_error("next: ");
  std::clearerr(stdin);
  TextStream s;
  text_stream_stdin(&s);
  char line[16];
  int length = text_stream_read_line(&s, line, sizeof line);
  std::string after_line = drain(err);
  text_stream_close(&s);
  restore();
  EXPECT_FALSE(input_failed_);
  EXPECT_EQ(got, 3);
  EXPECT_EQ(after_read, "prompt: ");
  EXPECT_EQ(length, 4);
  EXPECT_EQ(std::string(line), "put\n");
  EXPECT_EQ(after_line, "next: ");
}

// A stream whose write fails loses those bytes, as an unbuffered write
// would, and from then on every call on it says so; the other stream goes
// on. Run in a child, since the mark stays for the life of the process.
TEST(StdStreamFailure, FailedWriteMarksTheStream) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  EXPECT_EXIT(
      {
        int full = open("/dev/full", O_WRONLY);
        if (full < 0) std::exit(2);
        dup2(full, 1);
        msg_set_writer(nullptr);
        int first = msg_print("lost\n");
        int flushed = sys_out_flush();
        int later = msg_print("x");
        int direct = sys_out_write(1, "y", 1);
        int on_stderr = msg_error("err ");
        sys_out_flush();
        std::fprintf(stderr, "%d %s %s %s %d", first, flushed < 0 ? "flush-failed" : "flush-ok",
                     later < 0 ? "later-failed" : "later-ok", direct < 0 ? "direct-failed" : "direct-ok", on_stderr);
        std::fflush(stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^err 6 flush-failed later-failed direct-failed 4$");
}

// A write that falls short (here at a file-size limit of 2 bytes) marks the
// stream the same way; the bytes that fit are in the file. The limit holds
// for the child's standard error too, so the exit status tells the outcome.
TEST(StdStreamFailure, ShortWriteMarksTheStream) {
  std::string path = make_scratch_dir() + "/short.txt";
  EXPECT_EXIT(
      {
        int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0666);
        if (fd < 0) std::exit(2);
        dup2(fd, 1);
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = 2;
        setrlimit(RLIMIT_FSIZE, &limit);
        int taken = sys_out_write(1, "abc", 3);
        int flushed = sys_out_flush();
        int later = sys_out_write(1, "d", 1);
        std::exit(taken == 3 && flushed < 0 && later < 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(path), "ab");
}

// sys_out_complete writes out what waits and tells of standard output
// alone: bytes lost on standard error do not count, bytes lost on standard
// output count from then on. Standard error is the full device here, so the
// exit status tells the outcome.
TEST(StdStreamFailure, CompleteTellsOfStandardOutputOnly) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  std::string path = make_scratch_dir() + "/complete.txt";
  EXPECT_EXIT(
      {
        int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0666);
        int full = open("/dev/full", O_WRONLY);
        if (fd < 0 || full < 0) std::exit(2);
        dup2(fd, 1);
        dup2(full, 2);
        sys_out_write(1, "ok", 2);
        sys_out_write(2, "lost", 4);
        bool with_stderr_lost = sys_out_complete();
        dup2(full, 1);
        sys_out_write(1, "x", 1);
        bool with_stdout_lost = sys_out_complete();
        dup2(fd, 1);
        bool later = sys_out_complete();
        std::exit(with_stderr_lost && !with_stdout_lost && !later ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(path), "ok");
}

// ---- standard handles closed when a program starts -----------------------

// True when handle is open on /dev/null for reading and writing.
bool on_dev_null(int handle) {
  struct stat null_device, info;
  return stat("/dev/null", &null_device) == 0 && fstat(handle, &info) == 0 && S_ISCHR(info.st_mode) &&
         info.st_rdev == null_device.st_rdev && (fcntl(handle, F_GETFL) & O_ACCMODE) == O_RDWR;
}

// Each closed one of handles 0, 1 and 2 is open on /dev/null afterwards;
// an open one stays what it was.
TEST(StandardHandles, ClosedOnesAreOpenedOnDevNull) {
  for (int closed : {0b001, 0b010, 0b101, 0b111, 0b000}) {
    SCOPED_TRACE(closed);
    EXPECT_EXIT(
        {
          struct stat before[3];
          for (int h = 0; h < 3; h++) fstat(h, &before[h]);
          for (int h = 0; h < 3; h++)
            if (closed & (1 << h)) close(h);
          sys_standard_handles();
          bool ok = true;
          for (int h = 0; h < 3; h++) {
            struct stat now;
            if (closed & (1 << h))
              ok = ok && on_dev_null(h);
            else
              ok = ok && fstat(h, &now) == 0 && now.st_ino == before[h].st_ino && now.st_dev == before[h].st_dev;
          }
          std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// Runs exe with args in dir through the shell with redirect applied to the
// program (such as "<&-", which starts it with standard input closed).
RunResult run_redirected(const std::string& exe, const std::vector<std::string>& args, const std::string& dir,
                         const std::string& redirect, const std::string& input = "") {
  std::vector<std::string> all = {"-c", "exec \"$0\" \"$@\" " + redirect, exe};
  all.insert(all.end(), args.begin(), args.end());
  return run_program("/bin/sh", all, dir, input);
}

// With standard input closed, the header file checked does not become
// standard input: the source "" is read from /dev/null, empty, and the
// header (a line that would be a table as a source) is not read as one.
TEST(StandardHandles, TabforgeWithStandardInputClosed) {
  const std::string dir = make_scratch_dir();
  write_file(dir + "/p.h", "table T\n");
  RunResult r = run_redirected(TABFORGE_EXE, {"-f", "a", "-o", "q.ri", "-h", "p.h", ""}, dir, "<&-");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "0 tables, largest has 0 entries, 0 entries, 0 labels, 134 bytes\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir + "/q.ri"), resource_header(0, {}));
  EXPECT_EQ(read_file(dir + "/p.h"), "table T\n");
}

// With standard output closed, the header file created does not become
// standard output: the trace of -v goes to /dev/null, not into the header.
TEST(StandardHandles, TabforgeWithStandardOutputClosed) {
  const std::string dir = make_scratch_dir();
  RunResult r = run_redirected(TABFORGE_EXE, {"-v", "-f", "a", "-new", "-h", "p.h", "-o", "p.ri", ""}, dir, ">&-",
                               "table T\n A 1\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir + "/p.h"), define_line("T", 0, "table") + define_line("A", 0, "entry"));
  EXPECT_EQ(read_file(dir + "/p.ri"), resource_file({{bytes({1})}}));
}

// With standard output closed, the EXM file opened for the conversion does
// not become standard output: the progress line that goes out before the
// error is not written into it, and the failed conversion leaves it as it
// was.
TEST(StandardHandles, CallmendWithStandardOutputClosed) {
  const std::string dir = make_scratch_dir();
  std::string exm = exm_two_calls(2, 28);
  exm[48 + 0x18] = '\x90';  // no far call at the second fixup, 0x1B
  write_file(dir + "/prog.EXM", exm);
  write_file(dir + "/prog.MAP", NEARFAR_MAP);
  RunResult r = run_redirected(CALLMEND_EXE, {"-p", "prog"}, dir, ">&-");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Don't know how to fixup a call at 1b.\r\n");
  EXPECT_EQ(read_file(dir + "/prog.EXM"), exm);
}

// Every line read_line (or, with raw, read_raw_line) gives for content,
// read with a buffer of size bytes.
std::vector<std::string> lines_of(const std::string& content, int size, bool raw = false) {
  std::string path = make_scratch_dir() + "/lines.txt";
  write_file(path, content);
  TextStream s;
  EXPECT_TRUE(text_stream_open(&s, path.c_str()));
  std::vector<std::string> lines;
  std::vector<char> buf(static_cast<size_t>(size) + 1, 'Q');
  for (int i = 0; i < 100; i++) {
    int n = raw ? text_stream_read_raw_line(&s, buf.data(), size) : text_stream_read_line(&s, buf.data(), size);
    if (n < 0) break;
    EXPECT_EQ(static_cast<size_t>(n), std::string(buf.data()).size());
    EXPECT_EQ(buf[static_cast<size_t>(size)], 'Q');
    lines.push_back(buf.data());
  }
  EXPECT_TRUE(s.at_end);
  text_stream_close(&s);
  EXPECT_EQ(s.fp, nullptr);
  return lines;
}

TEST(TextStream, LinesWithReturnsDropped) {
  using V = std::vector<std::string>;
  EXPECT_EQ(lines_of("one\r\ntwo\nthree", 64), (V{"one\n", "two\n", "three"}));
  EXPECT_EQ(lines_of("a\r\r\nb\rc\n", 64), (V{"a\n", "bc\n"}));
  EXPECT_EQ(lines_of("\n\n", 64), (V{"\n", "\n"}));
  EXPECT_EQ(lines_of("", 64), V{});
  // A line of returns only, at the end, stores nothing: it is the end.
  EXPECT_EQ(lines_of("x\n\r\r", 64), V{"x\n"});
  // Long lines come in pieces of size - 1 characters; returns do not count.
  EXPECT_EQ(lines_of("abcdefg\n", 4), (V{"abc", "def", "g\n"}));
  EXPECT_EQ(lines_of("a\rb\rc\rd\n", 4), (V{"abc", "d\n"}));
  EXPECT_EQ(lines_of("abc\n", 4), (V{"abc", "\n"}));
}

// The raw reader stores carriage returns and counts them in the size.
TEST(TextStream, LinesWithReturnsKept) {
  using V = std::vector<std::string>;
  EXPECT_EQ(lines_of("one\r\ntwo\nthree", 64, true), (V{"one\r\n", "two\n", "three"}));
  EXPECT_EQ(lines_of("a\r\r\nb\rc\n", 64, true), (V{"a\r\r\n", "b\rc\n"}));
  EXPECT_EQ(lines_of("x\n\r\r", 64, true), (V{"x\n", "\r\r"}));
  EXPECT_EQ(lines_of("", 64, true), V{});
  EXPECT_EQ(lines_of("a\rb\rc\rd\n", 4, true), (V{"a\rb", "\rc\r", "d\n"}));
  EXPECT_EQ(lines_of("ab\r\n", 4, true), (V{"ab\r", "\n"}));
}

TEST(TextStream, MissingFileDoesNotOpen) {
  TextStream s;
  EXPECT_FALSE(text_stream_open(&s, (make_scratch_dir() + "/none").c_str()));
  char buf[8];
  EXPECT_EQ(text_stream_read_line(&s, buf, sizeof buf), -1);
  EXPECT_EQ(text_stream_read_raw_line(&s, buf, sizeof buf), -1);
}

TEST(TextStream, StandardInputStaysOpen) {
  bool open_before = fcntl(0, F_GETFD) != -1;
  TextStream s;
  text_stream_stdin(&s);
  EXPECT_EQ(s.fp, stdin);
  text_stream_close(&s);
  EXPECT_EQ(s.fp, nullptr);
  EXPECT_EQ(fcntl(0, F_GETFD) != -1, open_before);
}

}  // namespace
