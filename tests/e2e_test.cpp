// The harness of the end-to-end tests itself: a program that misbehaves is
// stopped in time with a failed test and leaves nothing behind, and the
// scratch directories of a test go when it ends, also when it fails.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"

namespace {

// The entries of dir.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  return names;
}

// The number of open handles of this process.
size_t open_handles() { return entries("/proc/self/fd").size(); }

struct Misbehaving {
  const char* what;     // the case
  const char* script;   // what /bin/sh runs
  const char* failure;  // part of the failure run_program reports
};

// Each case runs under limits of 1 MiB and 2 seconds, with TMPDIR pointing
// to an empty directory that must stay empty.
TEST(RunProgram, StopsAProgramThatPrintsOrRunsForEver) {
  const Misbehaving cases[] = {
      {"prints for ever", "while :; do echo for ever; done", "printed more than 1048576 bytes"},
      {"prints for ever on standard error", "while :; do echo for ever; done >&2", "printed more than 1048576 bytes"},
      {"prints on both at once", "yes out & yes err >&2", "printed more than 1048576 bytes"},
      {"sleeps for ever", "sleep 1000", "did not end within 2 seconds"},
      {"closes its outputs, then sleeps", "exec >&- 2>&-; sleep 1000", "did not end within 2 seconds"},
  };
  const std::string dir = make_scratch_dir();
  const std::string tmp = make_scratch_dir();
  const char* old_tmpdir = std::getenv("TMPDIR");
  const std::string saved = old_tmpdir != nullptr ? old_tmpdir : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  run_limits({1u << 20, 2});
  for (const Misbehaving& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t handles = open_handles();
    const auto start = std::chrono::steady_clock::now();
    RunResult r{};
    EXPECT_NONFATAL_FAILURE(r = run_program("/bin/sh", {"-c", c.script}, dir), c.failure);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_EQ(r.status, 128 + SIGKILL);
    EXPECT_LE(r.out.size() + r.err.size(), 1u << 20);
    EXPECT_EQ(open_handles(), handles);
    EXPECT_TRUE(entries(dir).empty());
    EXPECT_TRUE(entries(tmp).empty());
  }
  if (old_tmpdir != nullptr)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

// Output up to the limit, counted over both streams, is taken whole; one
// byte more fails the run. The input given reaches the program.
TEST(RunProgram, TakesEverythingUpToTheLimit) {
  run_limits({1000, 10});
  const std::string dir = make_scratch_dir();
  RunResult r = run_program("/bin/sh", {"-c", "head -c 994 /dev/zero; cat >&2; exit 3"}, dir, "input\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, std::string(994, '\0'));
  EXPECT_EQ(r.err, "input\n");
  EXPECT_NONFATAL_FAILURE(r = run_program("/bin/sh", {"-c", "head -c 995 /dev/zero; cat >&2"}, dir, "input\n"),
                          "printed more than 1000 bytes");
  EXPECT_EQ(r.out.size() + r.err.size(), 1000u);
}

// A program that writes a file for ever is ended by the file-size limit of
// a run, and the test fails saying so.
TEST(RunProgram, EndsAProgramThatFillsAFile) {
  const std::string dir = make_scratch_dir();
  RunResult r{};
  EXPECT_NONFATAL_FAILURE(r = run_program("/bin/sh", {"-c", "exec yes > big"}, dir), "wrote a file past 67108864 bytes");
  EXPECT_EQ(r.status, 128 + SIGXFSZ);
  EXPECT_LE(std::filesystem::file_size(dir + "/big"), 64u << 20);
}

// Helpers that ScratchDirs below runs as a child test program; they exist
// only there, when E2E_SCRATCH_HELPER is set. The suite's directory must
// outlive its tests, a failed test's directories must go with it.
class ScratchHelper : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    suite_dir_ = make_scratch_dir();
    write_file(suite_dir_ + "/kept", "x");
    std::cout << "suite " << suite_dir_ << "\n";
  }
  static std::string suite_dir_;  // made in the suite's set-up
  static std::string first_dir_;  // made by the first test
};
std::string ScratchHelper::suite_dir_;
std::string ScratchHelper::first_dir_;

class ScratchHelperFirst : public ScratchHelper {
  void TestBody() override {
    first_dir_ = make_scratch_dir();
    write_file(first_dir_ + "/a", "a");
    EXPECT_EQ(test_scratch_dir(), test_scratch_dir());
    write_file(test_scratch_dir() + "/b", "b");
    std::cout << "test " << first_dir_ << "\ntest " << test_scratch_dir() << "\n";
    ADD_FAILURE() << "failing on purpose";
  }
};

class ScratchHelperSecond : public ScratchHelper {
  void TestBody() override {
    EXPECT_FALSE(file_exists(first_dir_));
    EXPECT_TRUE(file_exists(suite_dir_ + "/kept"));
  }
};

[[maybe_unused]] const bool helpers_registered = [] {
  if (std::getenv("E2E_SCRATCH_HELPER") == nullptr) return false;
  ::testing::RegisterTest("ScratchHelper", "First", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> ScratchHelper* { return new ScratchHelperFirst; });
  ::testing::RegisterTest("ScratchHelper", "Second", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> ScratchHelper* { return new ScratchHelperSecond; });
  return true;
}();

TEST(ScratchDirs, GoWithTheTestOrSuiteThatMadeThem) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  setenv("E2E_SCRATCH_HELPER", "1", 1);
  RunResult r = run_program(self, {"--gtest_filter=ScratchHelper.*"}, make_scratch_dir());
  unsetenv("E2E_SCRATCH_HELPER");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("[  FAILED  ] ScratchHelper.First"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[       OK ] ScratchHelper.Second"), std::string::npos) << r.out;
  int seen = 0;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    for (const char* kind : {"suite ", "test "}) {
      if (line.rfind(kind, 0) != 0) continue;
      const std::string path = line.substr(std::string(kind).size());
      EXPECT_FALSE(file_exists(path)) << path;
      seen++;
    }
  }
  EXPECT_EQ(seen, 3) << r.out;
}

}  // namespace
