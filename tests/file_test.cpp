// File services on a scratch directory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "e2e.h"
#include "file.h"
#include "path.h"
#include "textstream.h"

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

// Opened as a regular file only, a pipe with no writer, a directory and a
// device are refused at once; a regular file opens and reads as usual.
TEST(FileServices, ARegularFileOnlyIsOpenedSo) {
  const std::string dir = make_scratch_dir();
  write_file(dir + "/plain", "abc");
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0644), 0);
  for (const std::string& other : {dir + "/pipe", dir, std::string("/dev/null")}) {
    EXPECT_LT(file_open(other.c_str(), FILE_READ_REGULAR), 0) << other;
    EXPECT_LT(file_open_exact(other.c_str(), FILE_READ_REGULAR), 0) << other;
  }
  const int h = file_open((dir + "/plain").c_str(), FILE_READ_REGULAR);
  ASSERT_GE(h, 0);
  EXPECT_EQ(fcntl(h, F_GETFL) & O_NONBLOCK, 0);
  char buf[8];
  EXPECT_EQ(file_read(h, buf, 8), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  file_close(h);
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

// A tree of files written on the target system's terms. Each file holds its
// own path, so a read shows which one was opened.
//   inc/keys.inc  app.map  twin.txt TWIN.TXT  Mixed.src mixed.src MIXED.SRC
//   Sub/Deep/file.txt  data/x.txt  DATA/y.txt  Data.d/z.txt DATA.D/z.txt
class NamesByCase : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_scratch_dir();
    for (const char* d : {"inc", "Sub", "Sub/Deep", "data", "DATA", "Data.d", "DATA.D"})
      ASSERT_EQ(mkdir((dir_ + "/" + d).c_str(), 0755), 0) << d;
    for (const char* f : {"inc/keys.inc", "app.map", "twin.txt", "TWIN.TXT", "Mixed.src", "mixed.src",
                          "MIXED.SRC", "Sub/Deep/file.txt", "data/x.txt", "DATA/y.txt", "Data.d/z.txt",
                          "DATA.D/z.txt"})
      write_file(dir_ + "/" + f, f);
    ASSERT_NE(getcwd(saved_cwd_, sizeof saved_cwd_), nullptr);
  }
  void TearDown() override { ASSERT_EQ(chdir(saved_cwd_), 0); }

  // What file_open(name) reads, or "<none>" when it fails.
  static std::string open_and_read(const std::string& name, int mode = FILE_READ_ONLY) {
    int h = file_open(name.c_str(), mode);
    if (h < 0) return "<none>";
    char buf[64];
    int n = file_read(h, buf, sizeof buf);
    file_close(h);
    return n < 0 ? "<unreadable>" : std::string(buf, static_cast<size_t>(n));
  }

  std::string dir_;
  char saved_cwd_[PATH_SIZE];
};

// Each name is opened relative to the current directory and again with the
// tree's absolute path in front.
TEST_F(NamesByCase, ReadsFindTheOneEntryOfEachPart) {
  const struct {
    const char* name;
    const char* opens;  // the file read, or "<none>"
  } cases[] = {
      {"INC\\Keys.Inc", "inc/keys.inc"},
      {"APP.MAP", "app.map"},
      {"app.map", "app.map"},
      {"sub/deep/FILE.TXT", "Sub/Deep/file.txt"},  // directory parts by case
      {"SUB\\DEEP\\file.txt", "Sub/Deep/file.txt"},
      {"Twin.Txt", "<none>"},                      // two spellings: neither is taken
      {"TWIN.TXT", "TWIN.TXT"},                    // an exact name always wins
      {"twin.txt", "twin.txt"},
      {"Mixed.src", "Mixed.src"},
      {"MiXeD.SrC", "<none>"},
      {"data/X.TXT", "data/x.txt"},                // the exact part beside DATA
      {"data/Y.TXT", "<none>"},                    // ... is taken, and y.txt is not in it
      {"DATA\\y.txt", "DATA/y.txt"},
      {"Data/x.txt", "<none>"},                    // data and DATA, neither exact
      {"data.D\\Z.txt", "<none>"},                 // Data.d and DATA.D
      {"inc\\..\\APP.MAP", "app.map"},             // ".." and "." as they stand
      {".\\INC\\.\\KEYS.INC", "inc/keys.inc"},
      {"INC//\\KEYS.INC", "inc/keys.inc"},         // empty parts
      {"INC\\KEYS.INC\\", "<none>"},               // a trailing separator asks for a directory
      {"INC\\", "<none>"},                         // which is no file to read
      {"INC\\MISSING.INC", "<none>"},
      {"NOPE\\KEYS.INC", "<none>"},
      {"APP.MAP.X", "<none>"},
      {"", "<none>"},
  };
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(open_and_read(c.name), c.opens);
    EXPECT_EQ(open_and_read(dir_ + "/" + c.name), c.opens);
    EXPECT_EQ(open_and_read(dir_ + "\\" + c.name), c.opens);
  }
}

TEST_F(NamesByCase, ReadWriteOpenAndTextStreamsFindThemToo) {
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  int h = file_open("App.Map", FILE_READ_WRITE);
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_write(h, "APP", 3), 3);
  file_close(h);
  EXPECT_EQ(read_file(dir_ + "/app.map"), "APP.map");
  EXPECT_FALSE(file_exists(dir_ + "/App.Map"));
  EXPECT_LT(file_open("Twin.txt", FILE_READ_WRITE), 0);

  TextStream s;
  ASSERT_TRUE(text_stream_open(&s, "SUB\\Deep\\File.Txt"));
  char line[32];
  EXPECT_EQ(text_stream_read_line(&s, line, sizeof line), 17);
  EXPECT_STREQ(line, "Sub/Deep/file.txt");
  text_stream_close(&s);
  EXPECT_FALSE(text_stream_open(&s, "Twin.txt"));
  EXPECT_FALSE(text_stream_open(&s, "INC\\"));
}

// The name a successful open used is kept for its caller (the dependency
// file names include files by it): the spelling found, else the name given.
TEST_F(NamesByCase, OpenedNameIsTheSpellingFound) {
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  const struct {
    std::string name;
    std::string opened;  // file_opened_name afterwards
  } cases[] = {
      {"INC\\Keys.Inc", "inc/keys.inc"},
      {"app.map", "app.map"},
      {"Twin.Txt", "app.map"},  // a failed open leaves the name before it
      {"TWIN.TXT", "TWIN.TXT"},
      {dir_ + "/SUB/deep/FILE.TXT", dir_ + "/Sub/Deep/file.txt"},
      {"inc\\", dir_ + "/Sub/Deep/file.txt"},  // a directory is refused
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int h = file_open(c.name.c_str(), FILE_READ_ONLY);
    if (h >= 0) file_close(h);
    EXPECT_EQ(std::string(file_opened_name()), c.opened);
  }
}

TEST_F(NamesByCase, CreatedFilesKeepTheirNames) {
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  int h = file_create("APP.MAP");
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_write(h, "new", 3), 3);
  file_close(h);
  EXPECT_EQ(read_file(dir_ + "/APP.MAP"), "new");
  EXPECT_EQ(read_file(dir_ + "/app.map"), "app.map");
  // A backslash is part of the name of a created file, not a directory.
  h = file_create("INC\\NEW.INC");
  ASSERT_GE(h, 0);
  file_close(h);
  EXPECT_TRUE(file_exists(dir_ + "/INC\\NEW.INC"));
  EXPECT_FALSE(file_exists(dir_ + "/inc/NEW.INC"));
}

// A name of 4095 bytes is matched; one more byte and it is not, nor is a
// directory prefix and name that together go past the limit.
TEST_F(NamesByCase, NamesUpToTheLongestPath) {
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  // 2038 ".\\" parts and 19 bytes that go into inc and out again: 4095 bytes,
  // all of them kept in the path that is opened.
  std::string at_limit;
  for (int i = 0; i < 2038; i++) at_limit += ".\\";
  at_limit += "INC\\..\\INC\\KEYS.INC";
  // The same path with one empty part more.
  std::string past_limit = ".\\\\" + at_limit.substr(2);
  ASSERT_EQ(at_limit.size(), 4095u);
  ASSERT_EQ(past_limit.size(), 4096u);
  EXPECT_EQ(open_and_read(at_limit), "inc/keys.inc");
  EXPECT_EQ(open_and_read(past_limit), "<none>");
  EXPECT_EQ(open_and_read(std::string(10000, 'A')), "<none>");

  char found[PATH_SIZE];
  EXPECT_TRUE(path_match(found, "", at_limit.c_str()));
  EXPECT_EQ(std::strlen(found), 4095u);
  EXPECT_FALSE(path_match(found, "", past_limit.c_str()));
  EXPECT_FALSE(path_match(found, ".", at_limit.c_str()));  // "./" in front makes 4097
  // A part longer than any entry name can be.
  EXPECT_FALSE(path_match(found, "", (std::string(300, 'x') + "\\KEYS.INC").c_str()));
}

// file_opened_name tells which path a successful open used, in either
// mode: the name when it opened as given, else the spelling on disk.
TEST_F(NamesByCase, OpenReportsThePathOpened) {
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  const struct {
    std::string name;
    int mode;
    std::string opened;  // "" when the open fails
  } cases[] = {
      {"app.map", FILE_READ_ONLY, "app.map"},
      {"INC\\Keys.Inc", FILE_READ_ONLY, "inc/keys.inc"},
      {"sub/deep/FILE.TXT", FILE_READ_WRITE, "Sub/Deep/file.txt"},
      {dir_ + "/APP.MAP", FILE_READ_ONLY, dir_ + "/app.map"},
      {"TWIN.TXT", FILE_READ_ONLY, "TWIN.TXT"},
      {"Twin.Txt", FILE_READ_ONLY, ""},
      {"INC\\", FILE_READ_ONLY, ""},  // a directory
      {"inc/missing.inc", FILE_READ_ONLY, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int h = file_open(c.name.c_str(), c.mode);
    EXPECT_EQ(h >= 0, !c.opened.empty());
    if (h >= 0) {
      EXPECT_EQ(std::string(file_opened_name()), c.opened);
      file_close(h);
    }
  }
}

// The helper with a directory in front: the directory is taken as it
// stands, only the name's parts are matched.
TEST_F(NamesByCase, MatchUnderADirectory) {
  char found[PATH_SIZE];
  ASSERT_TRUE(path_match(found, dir_.c_str(), "INC\\Keys.Inc"));
  EXPECT_EQ(std::string(found), dir_ + "/inc/keys.inc");
  ASSERT_TRUE(path_match(found, (dir_ + "/").c_str(), "sub\\DEEP"));
  EXPECT_EQ(std::string(found), dir_ + "/Sub/Deep");
  ASSERT_TRUE(path_match(found, (dir_ + "/Sub").c_str(), "DEEP\\"));
  EXPECT_EQ(std::string(found), dir_ + "/Sub/Deep/");
  EXPECT_FALSE(path_match(found, (dir_ + "/SUB").c_str(), "Deep\\file.txt"));  // the directory is not matched
  EXPECT_FALSE(path_match(found, dir_.c_str(), "Twin.txt"));
  EXPECT_FALSE(path_match(found, dir_.c_str(), ""));
  // An absolute name leaves the directory out.
  ASSERT_TRUE(path_match(found, "/nonexistent", (dir_ + "\\APP.MAP").c_str()));
  EXPECT_EQ(std::string(found), dir_ + "/app.map");
}

}  // namespace
