// The file services that kept outputs and dependency files need: the size
// of an open file, cutting a file, and the working directory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "e2e.h"
#include "file.h"

namespace {

TEST(FileSize, RegularFilesOnly) {
  std::string path = make_scratch_dir() + "/data.bin";
  write_file(path, "twelve bytes");
  int h = file_open(path.c_str(), FILE_READ_WRITE);
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_size(h), 12);
  // Cut, then grown again with zero bytes; the position is not moved.
  EXPECT_EQ(file_truncate(h, 6), 0);
  EXPECT_EQ(file_size(h), 6);
  EXPECT_EQ(file_truncate(h, 8), 0);
  EXPECT_EQ(file_size(h), 8);
  EXPECT_LT(file_truncate(h, -1), 0);
  EXPECT_EQ(file_write(h, "T", 1), 1);
  file_close(h);
  EXPECT_EQ(read_file(path), std::string("Twelve\0\0", 8));

  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  EXPECT_LT(file_size(pipe_ends[0]), 0);
  EXPECT_LT(file_truncate(pipe_ends[1], 0), 0);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  EXPECT_LT(file_size(-1), 0);
}

TEST(FileSize, CurrentDirectory) {
  char expected[PATH_MAX];
  ASSERT_NE(getcwd(expected, sizeof expected), nullptr);
  char buf[PATH_MAX];
  int n = file_current_dir(buf, sizeof buf);
  EXPECT_EQ(n, static_cast<int>(std::string(expected).size()));
  EXPECT_STREQ(buf, expected);
  // A buffer too small for the name is refused, never overrun.
  char small[2] = {'x', 'y'};
  EXPECT_LT(file_current_dir(small, 1), 0);
  EXPECT_LT(file_current_dir(small, 0), 0);
  EXPECT_EQ(small[1], 'y');
}

}  // namespace
