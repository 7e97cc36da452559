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

// Runs exe with args in directory cwd, with input on standard input.
// When fsize_limit is above 0 the child runs with that file-size limit and
// SIGXFSZ ignored, so writes past it fall short.
RunResult run_program(const std::string& exe, const std::vector<std::string>& args,
                      const std::string& cwd, const std::string& input = "",
                      long fsize_limit = 0);

// A fresh empty directory under the system's temporary directory.
std::string make_scratch_dir();
// Writes bytes to path (whole file).
void write_file(const std::string& path, const std::string& bytes);
// The whole content of path; "<missing>" when it cannot be opened.
std::string read_file(const std::string& path);
// True if path exists.
bool file_exists(const std::string& path);
// Bytes from a list of values 0..255, for expected binary contents.
std::string bytes(std::initializer_list<int> values);
