// File services on a scratch directory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e.h"
#include "file.h"

namespace {

TEST(FileServices, CreateWriteReadSeek) {
  std::string path = make_scratch_dir() + "/data.bin";
  int h = file_create(path.c_str());
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_write(h, "hello world", 11), 11);
  EXPECT_GE(file_close(h), 0);
  EXPECT_EQ(read_file(path), "hello world");

  h = file_open(path.c_str(), FILE_READ_ONLY);
  ASSERT_GE(h, 0);
  char buf[32] = {};
  EXPECT_EQ(file_read(h, buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(file_read(h, buf, 32), 6);  // fewer only at the end
  EXPECT_EQ(std::string(buf, 6), " world");
  EXPECT_EQ(file_read(h, buf, 32), 0);  // at the end: 0, not a failure
  EXPECT_EQ(file_seek(h, 0, FILE_SEEK_START), 0);
  EXPECT_EQ(file_seek(h, 6, FILE_SEEK_START), 6);
  EXPECT_EQ(file_read(h, buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "world");
  // A read-only handle takes no writes.
  EXPECT_LT(file_write(h, "x", 1), 0);
  file_close(h);
}

TEST(FileServices, CreateEmptiesAnExistingFile) {
  std::string path = make_scratch_dir() + "/old.txt";
  write_file(path, "previous content");
  int h = file_create(path.c_str());
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_write(h, "new", 3), 3);
  file_close(h);
  EXPECT_EQ(read_file(path), "new");
}

TEST(FileServices, ReadWriteModeRewritesInPlace) {
  std::string path = make_scratch_dir() + "/rw.bin";
  write_file(path, "abcdef");
  int h = file_open(path.c_str(), FILE_READ_WRITE);
  ASSERT_GE(h, 0);
  char buf[8];
  EXPECT_EQ(file_read(h, buf, 3), 3);
  EXPECT_EQ(file_seek(h, 0, FILE_SEEK_START), 0);
  EXPECT_EQ(file_write(h, "XY", 2), 2);
  file_close(h);
  EXPECT_EQ(read_file(path), "XYcdef");
}

TEST(FileServices, FailuresAreNegative) {
  std::string dir = make_scratch_dir();
  EXPECT_LT(file_open((dir + "/missing").c_str(), FILE_READ_ONLY), 0);
  EXPECT_LT(file_open((dir + "/missing").c_str(), FILE_READ_WRITE), 0);
  EXPECT_LT(file_create((dir + "/no/such/dir/f").c_str()), 0);
  EXPECT_LT(file_delete((dir + "/missing").c_str()), 0);
  EXPECT_LT(file_read(-1, nullptr, 1), 0);
  EXPECT_LT(file_write(-1, "x", 1), 0);
  EXPECT_LT(file_close(-1), 0);
  EXPECT_LT(file_seek(-1, 0, FILE_SEEK_START), 0);
}

TEST(FileServices, DeleteRemovesTheFile) {
  std::string path = make_scratch_dir() + "/gone";
  write_file(path, "x");
  EXPECT_GE(file_delete(path.c_str()), 0);
  EXPECT_FALSE(file_exists(path));
}

TEST(FileServices, CountsAreClampedTo32767) {
  std::string path = make_scratch_dir() + "/big.bin";
  std::vector<char> data(40000, 'z');
  int h = file_create(path.c_str());
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_write(h, data.data(), 40000), 32767);
  file_close(h);
  h = file_open(path.c_str(), FILE_READ_ONLY);
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_read(h, data.data(), 40000), 32767);
  file_close(h);
}

TEST(FileServices, ReadsTakeWhatAPipeHolds) {
  // One read hands over what the pipe holds, fewer bytes than asked, and
  // 0 once the writer has closed its end.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "abc", 3), 3);
  char buf[16];
  EXPECT_EQ(file_read(fds[0], buf, 10), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  ASSERT_EQ(write(fds[1], "defg", 4), 4);
  close(fds[1]);
  EXPECT_EQ(file_read(fds[0], buf, 10), 4);
  EXPECT_EQ(std::string(buf, 4), "defg");
  EXPECT_EQ(file_read(fds[0], buf, 10), 0);
  close(fds[0]);
}

TEST(FileServices, StandardHandlesNeedNoOpen) {
  // Standard input is pointed at a file, standard output at another.
  std::string dir = make_scratch_dir();
  write_file(dir + "/in", "input");
  int in = open((dir + "/in").c_str(), O_RDONLY);
  int out = open((dir + "/out").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0666);
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  int saved_in = dup(0);
  int saved_out = dup(1);
  std::fflush(stdout);
  dup2(in, 0);
  dup2(out, 1);
  char buf[8];
  int got = file_read(0, buf, 8);
  int put = file_write(1, "out", 3);
  dup2(saved_in, 0);
  dup2(saved_out, 1);
  close(saved_in);
  close(saved_out);
  close(in);
  close(out);
  EXPECT_EQ(got, 5);
  EXPECT_EQ(std::string(buf, 5), "input");
  EXPECT_EQ(put, 3);
  EXPECT_EQ(read_file(dir + "/out"), "out");
  EXPECT_GE(file_write(2, "", 0), 0);
}

}  // namespace
