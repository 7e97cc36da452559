// Helpers for end-to-end tests: run a built program in a scratch directory
// and read back what it printed and wrote.
#pragma once

#include <string>
#include <vector>

struct RunResult {
  int status;          // exit status, or 128 + signal number
  std::string out;     // everything written to standard output
  std::string err;     // everything written to standard error
};

// Runs exe with args in directory cwd, with input on standard input, and
// takes its two outputs through pipes, so nothing of the run stays on disk.
// When fsize_limit is above 0 the child runs with that file-size limit and
// SIGXFSZ ignored, so writes past it fall short; otherwise a file written
// past 64 MiB ends it and fails the test. A program that prints more than the
// output limit or runs longer than the time limit (see RunLimits) is killed
// with its children, and the test fails saying which; status is then
// 128 + SIGKILL.
RunResult run_program(const std::string& exe, const std::vector<std::string>& args,
                      const std::string& cwd, const std::string& input = "",
                      long fsize_limit = 0);
// run_program of the built tabforge.
RunResult run_tabforge(const std::vector<std::string>& args, const std::string& cwd,
                       const std::string& input = "", long fsize_limit = 0);

// The user that runs a program which file and directory modes must bind:
// the test's own, or nobody when the tests run as root, whom no mode keeps
// out.
constexpr unsigned UNPRIVILEGED_ID = 65534;
// True when the tests run as root.
bool running_as_root();
// Runs the built tabforge with args in cwd as that user; its two streams go
// to files in a scratch directory of their own. *skip is empty when it ran,
// and otherwise says why it could not.
RunResult run_as_unprivileged(const std::vector<std::string>& args, const std::string& cwd, std::string* skip);

// How much run_program lets a program do: by default 4 MiB of output and
// 60 seconds, far above any real run.
struct RunLimits {
  size_t output_bytes;  // most bytes taken from standard output and error together
  int seconds;          // wall-clock time before the program is killed
};
// Sets the limits of the following runs until the running test ends (every
// test starts with the defaults); returns the limits in force before.
RunLimits run_limits(const RunLimits& limits);

// A fresh empty directory under $TMPDIR (default /tmp). It is removed with
// all it holds when the test that made it ends, passed or failed; one made
// in a suite's set-up when the suite ends, and one made outside any test
// when the test program ends.
std::string make_scratch_dir();
// The scratch directory of the running test: made at the first call in the
// test, the same path for the rest of it, removed as make_scratch_dir's.
std::string test_scratch_dir();
// Writes bytes to path (whole file).
void write_file(const std::string& path, const std::string& bytes);
// The whole content of path; "<missing>" when it cannot be opened.
std::string read_file(const std::string& path);
// True if path exists.
bool file_exists(const std::string& path);
// Bytes from a list of values 0..255, for expected binary contents.
std::string bytes(std::initializer_list<int> values);
