// A table row of a whole callmend run: the files written before it, the
// command line, and what it must leave: status, both streams and the files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e.h"

using Files = std::vector<std::pair<std::string, std::string>>;

struct RunCase {
  const char* what;               // the case, for the failure messages
  Files files;                    // written before the run
  std::vector<std::string> args;  // the command line after the program name
  int status;                     // expected exit status
  std::string out;                // expected standard output
  std::string err;                // expected standard error
  Files after;                    // expected afterwards ("<missing>" for none)
};

// Runs callmend on the case in a fresh directory and checks all it left.
inline void check_run(const RunCase& c) {
  SCOPED_TRACE(c.what);
  std::string dir = make_scratch_dir();
  for (const auto& f : c.files) write_file(dir + "/" + f.first, f.second);
  RunResult r = run_program(CALLMEND_EXE, c.args, dir);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  for (const auto& f : c.after) EXPECT_EQ(read_file(dir + "/" + f.first), f.second) << f.first;
}
