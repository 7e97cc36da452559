#include "e2e.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace {

constexpr RunLimits DEFAULT_LIMITS = {4u << 20, 60};
constexpr rlim_t FILE_SIZE_LIMIT = 64u << 20;  // largest file a run may write by default

// Where a scratch path was made, and so when it goes.
enum ScratchScope { SCOPE_PROGRAM, SCOPE_SUITE, SCOPE_TEST };

// The owner of every scratch path the tests make: each is removed, with all
// it holds, when the scope it was made in ends.
struct ScratchOwner {
  std::vector<std::pair<std::string, int>> paths;  // made paths and their scopes
  int scope = SCOPE_PROGRAM;                       // the scope running now
  std::string test_dir;                            // test_scratch_dir of the running test
  RunLimits limits = DEFAULT_LIMITS;               // limits of run_program now
  pid_t maker = getpid();                          // the process whose paths these are

  ~ScratchOwner() { remove_from(SCOPE_PROGRAM); }

  // Removes the paths made in scope `from` or an inner one. A child that
  // forked from the test program and ends through exit (a death test) leaves
  // them to the test program.
  void remove_from(int from) {
    if (getpid() != maker) return;
    std::vector<std::pair<std::string, int>> kept;
    for (const auto& p : paths) {
      if (p.second < from) {
        kept.push_back(p);
        continue;
      }
      std::error_code ignored;
      std::filesystem::remove_all(p.first, ignored);
      if (p.first == test_dir) test_dir.clear();
    }
    paths = std::move(kept);
  }
};

ScratchOwner& owner() {
  static ScratchOwner o;
  return o;
}

// Tells the owner where the test program is; installed before main runs.
class ScratchListener : public ::testing::EmptyTestEventListener {
  void OnTestSuiteStart(const ::testing::TestSuite&) override { owner().scope = SCOPE_SUITE; }
  void OnTestStart(const ::testing::TestInfo&) override {
    owner().scope = SCOPE_TEST;
    owner().limits = DEFAULT_LIMITS;
  }
  // After the fixture's tear-down and destructor, whatever the result.
  void OnTestEnd(const ::testing::TestInfo&) override {
    owner().remove_from(SCOPE_TEST);
    owner().scope = SCOPE_SUITE;
    owner().limits = DEFAULT_LIMITS;
  }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override {
    owner().remove_from(SCOPE_SUITE);
    owner().scope = SCOPE_PROGRAM;
  }
};

[[maybe_unused]] const bool listener_installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ScratchListener);
  return true;
}();

double now_seconds() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The child's side of run_program: never returns.
[[noreturn]] void exec_child(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                             int in_fd, int out_fd, int err_fd, long fsize_limit) {
  // Its own process group, so that a kill reaches whatever it started; and
  // it dies with the test program.
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (chdir(cwd.c_str()) != 0) _exit(127);
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  struct rlimit rl;
  if (fsize_limit > 0) {
    signal(SIGXFSZ, SIG_IGN);
    rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(fsize_limit);
  } else {
    rl.rlim_cur = rl.rlim_max = FILE_SIZE_LIMIT;
  }
  setrlimit(RLIMIT_FSIZE, &rl);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(exe.c_str(), argv.data());
  _exit(127);
}

}  // namespace

RunLimits run_limits(const RunLimits& limits) {
  RunLimits old = owner().limits;
  owner().limits = limits;
  return old;
}

RunResult run_program(const std::string& exe, const std::vector<std::string>& args,
                      const std::string& cwd, const std::string& input, long fsize_limit) {
  const RunLimits limits = owner().limits;
  // The input waits in a memory file; the outputs come through pipes that
  // are read as they fill, so the child never blocks on them.
  int in_fd = memfd_create("e2e_input", MFD_CLOEXEC);
  if (in_fd < 0) throw std::runtime_error("memfd_create");
  if (!input.empty() && write(in_fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    throw std::runtime_error("write input");
  lseek(in_fd, 0, SEEK_SET);
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");

  const double deadline = now_seconds() + limits.seconds;
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) exec_child(exe, args, cwd, in_fd, out_pipe[1], err_pipe[1], fsize_limit);
  setpgid(pid, pid);
  close(in_fd);
  close(out_pipe[1]);
  close(err_pipe[1]);

  RunResult r;
  r.status = 0;
  std::string* sinks[2] = {&r.out, &r.err};
  struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  bool too_much = false, too_long = false;
  char buf[65536];
  while ((fds[0].fd >= 0 || fds[1].fd >= 0) && !too_much) {
    const double left = deadline - now_seconds();
    if (left <= 0) {
      too_long = true;
      break;
    }
    int ready = poll(fds, 2, static_cast<int>(left * 1000) + 1);
    if (ready < 0 && errno != EINTR) throw std::runtime_error("poll");
    for (int i = 0; i < 2 && ready > 0; i++) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        continue;
      }
      const size_t room = limits.output_bytes - r.out.size() - r.err.size();
      sinks[i]->append(buf, std::min(room, static_cast<size_t>(n)));
      if (static_cast<size_t>(n) > room) too_much = true;
    }
  }
  // Both outputs are closed, or the run is over: the child gets what time
  // is left to end.
  int wstatus = 0;
  for (;;) {
    if (!too_much && !too_long) {
      pid_t done = waitpid(pid, &wstatus, WNOHANG);
      if (done == pid) break;
      if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid");
      if (now_seconds() < deadline) {
        poll(nullptr, 0, 5);
        continue;
      }
      too_long = true;
    }
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    break;
  }
  for (const struct pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  if (too_much)
    ADD_FAILURE() << exe << " printed more than " << limits.output_bytes
                  << " bytes, the limit of a run; it was killed";
  else if (too_long)
    ADD_FAILURE() << exe << " did not end within " << limits.seconds << " seconds, the limit of a run; it was killed";
  else if (fsize_limit <= 0 && WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGXFSZ)
    ADD_FAILURE() << exe << " wrote a file past " << FILE_SIZE_LIMIT << " bytes, the limit of a run, and was ended";
  return r;
}

std::string make_scratch_dir() {
  const char* base = getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/e2e_dirXXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp " + tmpl);
  owner().paths.emplace_back(buf.data(), owner().scope);
  return std::string(buf.data());
}

std::string test_scratch_dir() {
  if (owner().test_dir.empty()) owner().test_dir = make_scratch_dir();
  return owner().test_dir;
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!f) throw std::runtime_error("write_file " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return "<missing>";
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool file_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

RunResult run_tabforge(const std::vector<std::string>& args, const std::string& cwd,
                       const std::string& input, long fsize_limit) {
  return run_program(TABFORGE_EXE, args, cwd, input, fsize_limit);
}

namespace {

// Exit statuses of the child of run_as_unprivileged before the program
// starts.
constexpr int CANNOT_DROP_ROOT = 125;
constexpr int CANNOT_ENTER = 126;

}  // namespace

bool running_as_root() { return geteuid() == 0 || getuid() == 0; }

RunResult run_as_unprivileged(const std::vector<std::string>& args, const std::string& cwd, std::string* skip) {
  RunResult r = {-1, "", ""};
  const std::string streams = make_scratch_dir();
  const int out = open((streams + "/out").c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
  const int err = open((streams + "/err").c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(TABFORGE_EXE));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const bool root = running_as_root();
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(60);  // a run that hangs is ended
    dup2(out, 1);
    dup2(err, 2);
    if (root && (setgroups(0, nullptr) != 0 || setgid(UNPRIVILEGED_ID) != 0 || setuid(UNPRIVILEGED_ID) != 0))
      _exit(CANNOT_DROP_ROOT);
    if (chdir(cwd.c_str()) != 0) _exit(CANNOT_ENTER);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out);
  close(err);
  int wstatus = 0;
  if (pid < 0 || waitpid(pid, &wstatus, 0) != pid) {
    *skip = "the run could not be started";
    return r;
  }
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = read_file(streams + "/out");
  r.err = read_file(streams + "/err");
  skip->clear();
  if (r.status == CANNOT_DROP_ROOT)
    *skip = "the tests run as root and cannot become user " + std::to_string(UNPRIVILEGED_ID);
  else if (r.status == CANNOT_ENTER)
    *skip = "the user of the run cannot reach the scratch directory " + cwd +
            " (a directory above it is closed to it; TMPDIR chooses where it is)";
  return r;
}
