// The build options never destroy a file: outputs that would be another
// file of the compile are refused before anything is created, a failed
// compile removes only a dependency file of its own, and with -ifchanged a
// failed or killed compile leaves every output as it was. Each case names
// every file afterwards, bytes and (where it matters) modification time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "capture.h"
#include "e2e.h"
#include "expected.h"

namespace {

// The directory as the program sees it, which is how relative
// prerequisites are written.
std::string real_dir(const std::string& dir) {
  char buf[PATH_MAX];
  return realpath(dir.c_str(), buf) != nullptr ? std::string(buf) : dir;
}

// A modification time far in the past, set on files before a run so that
// any write shows without waiting for the clock.
constexpr time_t OLD_TIME = 1000000000;

void set_old_time(const std::string& path) {
  struct timespec times[2] = {{OLD_TIME, 0}, {OLD_TIME, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// True when path (not followed if a link) still has the time set by
// set_old_time.
bool untouched(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && st.st_mtim.tv_sec == OLD_TIME && st.st_mtim.tv_nsec == 0;
}

// The names in dir, sorted, "." and ".." left out.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  for (dirent* e = readdir(d); e != nullptr; e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// The file type bits of path, not followed.
mode_t type_of(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

const std::string MISSING = "<missing>";  // what read_file gives for no file

const std::string BAD_SOURCE = "table T\n  A 1\n  B key 5\n";
const std::string GOOD_SOURCE = "table T\n  A 1\n";

// ---- outputs that are another file of the compile -------------------------

// Each output named as the source, as the header file or (for -deps) as any
// file of the compile, also through a link, a hard link or another
// spelling: refused with its message, status 1, nothing printed on standard
// output, and no file created or changed. A link whose target does not
// exist yet is the file it would make, its directory and last name, also
// through a chain of links and from a link in another directory.
TEST(OutputsApart, RefusedBeforeAnythingIsCreated) {
  struct Case {
    const char* what;
    std::vector<std::string> args;  // before the source name
    const char* source;             // the source argument
    std::string err;
  };
  const Case cases[] = {
      {"resource file is the source", {"-new", "-o", "p.src"}, "p.src",
       "Output file 'p.src' is also the source file.\n"},
      {"header file is the source", {"-new", "-h", "p.src"}, "p.src", "Output file 'p.src' is also the source file.\n"},
      {"another spelling of the source", {"-new", "-o", "./p.src"}, "p.src",
       "Output file './p.src' is also the source file.\n"},
      {"a link to the source", {"-new", "-o", "link.ri"}, "p.src", "Output file 'link.ri' is also the source file.\n"},
      {"the source found by its spelling", {"-new", "-o", "p.src"}, "P.SRC",
       "Output file 'p.src' is also the source file.\n"},
      {"header and resource file one new file", {"-new", "-h", "same", "-o", "./same"}, "p.src",
       "Output file './same' is also the header file.\n"},
      {"resource file is the header checked", {"-h", "p.h", "-o", "p.h"}, "p.src",
       "Output file 'p.h' is also the header file.\n"},
      {"resource file is the header checked, both named by one character", {"-h", "h", "-o", "h"}, "p.src",
       "Output file 'h' is also the header file.\n"},
      {"dependency file is the source", {"-new", "-deps", "p.src"}, "p.src",
       "Dependency file 'p.src' is also an input or output of the compile.\n"},
      {"dependency file is the header checked", {"-deps", "p.h"}, "p.src",
       "Dependency file 'p.h' is also an input or output of the compile.\n"},
      {"dependency file is the header written", {"-new", "-deps", "p.h"}, "p.src",
       "Dependency file 'p.h' is also an input or output of the compile.\n"},
      {"dependency file is the resource file", {"-new", "-deps", "p.ri"}, "p.src",
       "Dependency file 'p.ri' is also an input or output of the compile.\n"},
      {"dependency file is the new resource file", {"-new", "-o", "n.ri", "-deps", "n.ri"}, "p.src",
       "Dependency file 'n.ri' is also an input or output of the compile.\n"},
      {"header written is a hard link of the source", {"-new", "-h", "src.hard"}, "p.src",
       "Output file 'src.hard' is also the source file.\n"},
      {"resource file is a hard link of the source", {"-new", "-o", "src.hard"}, "p.src",
       "Output file 'src.hard' is also the source file.\n"},
      {"header written is a link to the resource file", {"-new", "-h", "ri.link"}, "p.src",
       "Output file 'p.ri' is also the header file.\n"},
      {"header written is a hard link of the resource file", {"-new", "-h", "ri.hard"}, "p.src",
       "Output file 'p.ri' is also the header file.\n"},
      {"resource file is a link to the header checked", {"-o", "h.link"}, "p.src",
       "Output file 'h.link' is also the header file.\n"},
      {"resource file is a hard link of the header checked", {"-o", "h.hard"}, "p.src",
       "Output file 'h.hard' is also the header file.\n"},
      {"header written is a link to the new resource file", {"-new", "-h", "new.link", "-o", "new.ri"}, "p.src",
       "Output file 'new.ri' is also the header file.\n"},
      {"resource file is a link to the new header", {"-new", "-h", "new.ri", "-o", "new.link"}, "p.src",
       "Output file 'new.link' is also the header file.\n"},
      {"two links to one new file", {"-new", "-h", "new.link", "-o", "new.link2"}, "p.src",
       "Output file 'new.link2' is also the header file.\n"},
      {"a chain of links to the new resource file", {"-new", "-h", "new.chain", "-o", "new.ri"}, "p.src",
       "Output file 'new.ri' is also the header file.\n"},
      {"a link in another directory to the new resource file", {"-new", "-h", "sub/up.link", "-o", "./new.ri"},
       "p.src", "Output file './new.ri' is also the header file.\n"},
      {"dependency file is a hard link of the source", {"-new", "-deps", "src.hard"}, "p.src",
       "Dependency file 'src.hard' is also an input or output of the compile.\n"},
      {"dependency file is a link to the header checked", {"-deps", "h.link"}, "p.src",
       "Dependency file 'h.link' is also an input or output of the compile.\n"},
      {"dependency file is a link to the new resource file", {"-new", "-o", "new.ri", "-deps", "new.link"}, "p.src",
       "Dependency file 'new.link' is also an input or output of the compile.\n"},
      {"dependency file is a chain of links to the new header", {"-new", "-h", "new.ri", "-deps", "new.chain"},
       "p.src", "Dependency file 'new.chain' is also an input or output of the compile.\n"},
  };
  // Links to each file of the compile, and to new.ri, which no file has.
  const std::vector<std::pair<const char*, const char*>> links = {
      {"ri.link", "p.ri"},      {"h.link", "p.h"},         {"new.link", "new.ri"},
      {"new.link2", "new.ri"},  {"new.chain", "new.link"}, {"sub/up.link", "../new.ri"}};
  const std::vector<std::pair<const char*, const char*>> hard_links = {
      {"src.hard", "p.src"}, {"ri.hard", "p.ri"}, {"h.hard", "p.h"}};
  std::vector<std::string> files = {"p.src", "p.h", "h", "p.ri", "link.ri", "sub"};
  for (const auto& l : links) files.push_back(l.first);
  for (const auto& l : hard_links) files.push_back(l.first);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = make_scratch_dir();
    write_file(dir + "/p.src", GOOD_SOURCE);
    const std::string header = define_line("T", 0, "table") + define_line("A", 0, "entry");
    write_file(dir + "/p.h", header);
    write_file(dir + "/h", header);
    write_file(dir + "/p.ri", "old resource file");
    ASSERT_EQ(symlink("p.src", (dir + "/link.ri").c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    for (const auto& l : links) ASSERT_EQ(symlink(l.second, (dir + "/" + l.first).c_str()), 0);
    for (const auto& l : hard_links) ASSERT_EQ(link((dir + "/" + l.second).c_str(), (dir + "/" + l.first).c_str()), 0);
    for (const std::string& f : files) set_old_time(dir + "/" + f);
    const std::vector<std::string> before = entries(dir);
    for (bool if_changed : {false, true}) {
      std::vector<std::string> args = {"-f", "a"};
      if (if_changed) args.push_back("-ifchanged");
      args.insert(args.end(), c.args.begin(), c.args.end());
      args.push_back(c.source);
      RunResult r = run_tabforge(args, dir);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, crlf(c.err));
      EXPECT_EQ(entries(dir), before);
      EXPECT_EQ(read_file(dir + "/p.src"), GOOD_SOURCE);
      EXPECT_EQ(read_file(dir + "/p.ri"), "old resource file");
      EXPECT_EQ(read_file(dir + "/h"), header);
      EXPECT_EQ(entries(dir + "/sub"), std::vector<std::string>{"up.link"});
      for (const std::string& f : files) EXPECT_TRUE(untouched(dir + "/" + f)) << f;
    }
  }
}

// A device is no file to destroy: both outputs, and the dependency file,
// may be /dev/null.
TEST(OutputsApart, DevicesMayBeShared) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/p.src", GOOD_SOURCE);
  for (bool if_changed : {false, true}) {
    std::vector<std::string> args = {"-f", "a", "-new", "-h", "/dev/null", "-o", "/dev/null", "-deps", "/dev/null"};
    if (if_changed) args.push_back("-ifchanged");
    args.push_back("p.src");
    RunResult r = run_tabforge(args, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, crlf("1 tables, largest has 3 entries, 3 entries, 2 labels, 141 bytes\n"));
    EXPECT_EQ(entries(dir), std::vector<std::string>{"p.src"});
  }
}

// Two new outputs in a directory that does not exist cannot be told apart
// by their files, but are not one file for that: the header file, created
// first, gets the message of a file that cannot be created, and nothing is
// made.
TEST(OutputsApart, NewNamesInAMissingDirectory) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/p.src", GOOD_SOURCE);
  for (bool if_changed : {false, true}) {
    SCOPED_TRACE(if_changed ? "-ifchanged" : "in place");
    std::vector<std::string> args = {"-f", "a", "-new", "-o", "nodir/p.ri", "-h", "nodir/p.h"};
    if (if_changed) args.push_back("-ifchanged");
    args.push_back("p.src");
    RunResult r = run_tabforge(args, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, crlf("Cannot create header file 'nodir/p.h'.\n"));
    EXPECT_EQ(entries(dir), std::vector<std::string>{"p.src"});
  }
}

// ---- the dependency file after a failed compile ---------------------------

// A failed compile removes a dependency file that is a regular file, and
// leaves anything else where -deps points: a link (and what it leads to), a
// pipe, a directory.
TEST(DepsSafety, FailedCompileRemovesOnlyARegularFile) {
  struct Case {
    const char* what;
    void (*make)(const std::string& dir);  // makes dir/x.d
    mode_t type;                           // what x.d is afterwards; 0 for gone
  };
  const Case cases[] = {
      {"regular file", [](const std::string& d) { write_file(d + "/x.d", "old\n"); }, 0},
      {"link", [](const std::string& d) { ASSERT_EQ(symlink("target.txt", (d + "/x.d").c_str()), 0); }, S_IFLNK},
      {"pipe", [](const std::string& d) { ASSERT_EQ(mkfifo((d + "/x.d").c_str(), 0644), 0); }, S_IFIFO},
      {"directory", [](const std::string& d) { ASSERT_EQ(mkdir((d + "/x.d").c_str(), 0755), 0); }, S_IFDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = make_scratch_dir();
    write_file(dir + "/bad.src", BAD_SOURCE);
    write_file(dir + "/target.txt", "kept\n");
    c.make(dir);
    RunResult r = run_tabforge({"-f", "a", "-new", "-deps", "x.d", "bad.src"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, crlf("bad.src line 3: got '5' when expecting quoted key sequence.\n"));
    EXPECT_EQ(type_of(dir + "/x.d"), c.type);
    EXPECT_EQ(read_file(dir + "/target.txt"), "kept\n");
  }
}

// The device node of the fault: made only by root.
TEST(DepsSafety, FailedCompileLeavesADevice) {
  std::string dir = make_scratch_dir();
  if (mknod((dir + "/dev").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "a device node can only be made as root";
  write_file(dir + "/bad.src", BAD_SOURCE);
  RunResult r = run_tabforge({"-f", "a", "-new", "-deps", "dev", "bad.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(type_of(dir + "/dev"), static_cast<mode_t>(S_IFCHR));
}

// An include file that turns out to be the dependency file stops the
// compile there with the dependency file's message, and the file stays as
// it was; the outputs are what a failed compile leaves.
TEST(DepsSafety, IncludeThatIsTheDependencyFile) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/p.src", "table T\ninclude \"old.d\"\n");
  write_file(dir + "/old.d", "table U\n");
  ASSERT_EQ(symlink("old.d", (dir + "/p.d").c_str()), 0);
  set_old_time(dir + "/old.d");
  RunResult r = run_tabforge({"-f", "a", "-new", "-deps", "p.d", "p.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, crlf("Dependency file 'p.d' is also an input or output of the compile.\n"));
  EXPECT_EQ(read_file(dir + "/old.d"), "table U\n");
  EXPECT_TRUE(untouched(dir + "/old.d"));
  EXPECT_EQ(type_of(dir + "/p.d"), static_cast<mode_t>(S_IFLNK));
  EXPECT_EQ(read_file(dir + "/p.h"), define_line("T", 0, "table"));
  EXPECT_EQ(read_file(dir + "/p.ri"), resource_file({{}}));
}

// An include file that is the header file being written or the resource
// file stops the compile at the include statement with its message, and
// that output never replaces it: the include keeps its text, with or
// without -ifchanged, whether it is the output by its name, by a hard link
// or through a symbolic link either way. The other output is what a failed
// compile leaves: without -ifchanged what was compiled up to the include,
// with it nothing. Where no file was there before the run, the include is
// the output the run made: refused too without -ifchanged, the output
// keeping what was written to it; with -ifchanged the new output waits in
// its temporary file, so the include is not found, unless the output is a
// link leading nowhere, no regular file, which is written as without it.
TEST(OutputsApart, IncludeThatIsAnOutput) {
  const std::string source = "table T\n A \"hello\"\ninclude \"inc.src\"\n";
  const std::string text = "table U\n B \"world\"\n";
  // What the compile has made when it meets the include statement: table
  // T with its entry A, and the lines of both labels.
  const std::string image = resource_file({{std::string("hello", 6)}});
  const std::string lines = define_line("T", 0, "table") + define_line("A", 0, "entry");
  // How the output out.x and the include inc.src are one file.
  enum Tie { SAME_NAME, HARD_LINK, INCLUDE_LINKS, OUTPUT_LINKS };
  const char* const tie_names[] = {"one name", "a hard link", "the include a link", "the output a link"};
  for (bool header : {true, false}) {
    for (Tie tie : {SAME_NAME, HARD_LINK, INCLUDE_LINKS, OUTPUT_LINKS}) {
      for (bool present : {true, false}) {
        if (tie == HARD_LINK && !present) continue;  // a hard link is of a file
        for (bool if_changed : {false, true}) {
          SCOPED_TRACE(std::string(header ? "-h, " : "-o, ") + tie_names[tie] +
                       (present ? " present" : " new") + (if_changed ? " -ifchanged" : ""));
          std::string dir = make_scratch_dir();
          write_file(dir + "/s.src", source);
          const std::string out = tie == SAME_NAME ? "inc.src" : "out.x";
          // The file that both names lead to, and the other name, if any.
          const std::string file = tie == INCLUDE_LINKS ? "out.x" : "inc.src";
          const std::string other = tie == SAME_NAME ? "" : tie == INCLUDE_LINKS ? "inc.src" : "out.x";
          if (present) write_file(dir + "/" + file, text);
          if (tie == HARD_LINK) {
            ASSERT_EQ(link((dir + "/" + file).c_str(), (dir + "/out.x").c_str()), 0);
          }
          if (tie == INCLUDE_LINKS) {
            ASSERT_EQ(symlink("out.x", (dir + "/inc.src").c_str()), 0);
          }
          if (tie == OUTPUT_LINKS) {
            ASSERT_EQ(symlink("inc.src", (dir + "/out.x").c_str()), 0);
          }
          std::vector<std::string> args = {"-f", "a", "-new", header ? "-h" : "-o", out, "s.src"};
          if (if_changed) args.insert(args.begin(), "-ifchanged");
          RunResult r = run_tabforge(args, dir);
          EXPECT_EQ(r.status, 1);
          EXPECT_EQ(r.out, "");
          const bool made_at_start = !if_changed || tie == OUTPUT_LINKS;
          EXPECT_EQ(r.err, crlf(present || made_at_start ? "Output file '" + out + "' is also the include file.\n"
                                                         : std::string("Cannot open the source file 'inc.src'.\n")));
          // The include's text, or what the run wrote to the file it made.
          EXPECT_EQ(read_file(dir + "/" + file), present ? text : made_at_start ? (header ? lines : image) : MISSING);
          std::vector<std::string> names = {"s.src"};
          if (!if_changed) names.push_back(header ? "s.ri" : "s.h");
          if (present || made_at_start) names.push_back(file);
          if (!other.empty()) names.push_back(other);
          std::sort(names.begin(), names.end());
          EXPECT_EQ(entries(dir), names);
          if (!if_changed) {
            EXPECT_EQ(read_file(dir + (header ? "/s.ri" : "/s.h")), header ? image : lines);
          }
          if (tie == HARD_LINK) {
            EXPECT_EQ(read_file(dir + "/out.x"), text);
          }
          if (tie == INCLUDE_LINKS) {
            EXPECT_EQ(type_of(dir + "/inc.src"), static_cast<mode_t>(S_IFLNK));
          }
          if (tie == OUTPUT_LINKS) {
            EXPECT_EQ(type_of(dir + "/out.x"), static_cast<mode_t>(S_IFLNK));
          }
        }
      }
    }
  }
}

// A write error on the resource file removes it only when it is a regular
// file: a symbolic link that the name stands for stays, with or without
// -ifchanged.
TEST(OutputsApart, WriteErrorLeavesALink) {
  for (bool if_changed : {false, true}) {
    SCOPED_TRACE(if_changed);
    std::string dir = make_scratch_dir();
    write_file(dir + "/s.src", "table T\n A \"hello\"\n");
    ASSERT_EQ(symlink("/dev/full", (dir + "/s.ri").c_str()), 0);
    std::vector<std::string> args = {"-f", "a", "-new", "s.src"};
    if (if_changed) args.insert(args.begin(), "-ifchanged");
    RunResult r = run_tabforge(args, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, crlf("Write error on output file.\n"));
    EXPECT_EQ(type_of(dir + "/s.ri"), static_cast<mode_t>(S_IFLNK));
  }
}

// Without -ifchanged an existing output is written through a temporary
// file beside it, which takes its place when the compile ends, good or
// failed: a good compile leaves the new bytes, a failed one what it
// compiled up to its error, as a run that wrote in place leaves it. A link
// keeps its link and what it leads to gets the bytes; the permission bits
// stay, and so does the owner where the run may give it (when the tests run
// as root, the files are another user's); the other name of a hard link
// keeps the old bytes; no temporary file stays.
TEST(OutputsApart, ExistingOutputsReplacedWhenTheCompileEnds) {
  const bool root = running_as_root();
  for (bool good : {true, false}) {
    SCOPED_TRACE(good ? "good compile" : "failed compile");
    std::string dir = make_scratch_dir();
    ASSERT_EQ(mkdir((dir + "/real").c_str(), 0755), 0);
    write_file(dir + "/w.src", good ? GOOD_SOURCE : BAD_SOURCE);
    write_file(dir + "/real/w.h", "old header\n");
    ASSERT_EQ(chmod((dir + "/real/w.h").c_str(), 0640), 0);
    ASSERT_EQ(symlink("real/w.h", (dir + "/w.h").c_str()), 0);
    write_file(dir + "/w.ri", "old resource file");
    ASSERT_EQ(chmod((dir + "/w.ri").c_str(), 0604), 0);
    ASSERT_EQ(link((dir + "/w.ri").c_str(), (dir + "/other.ri").c_str()), 0);
    if (root) {
      for (const char* f : {"w.ri", "real/w.h"})
        ASSERT_EQ(chown((dir + "/" + f).c_str(), UNPRIVILEGED_ID, UNPRIVILEGED_ID), 0);
    }
    RunResult r = run_tabforge({"-f", "a", "-new", "w.src"}, dir);
    std::string lines = define_line("T", 0, "table") + define_line("A", 0, "entry");
    if (good) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, crlf("1 tables, largest has 3 entries, 3 entries, 2 labels, 141 bytes\n"));
      EXPECT_EQ(r.err, "");
    } else {
      // B is registered before its value fails; the table holds A's 1 only.
      lines += define_line("B", 1, "entry");
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, crlf("w.src line 3: got '5' when expecting quoted key sequence.\n"));
    }
    EXPECT_EQ(type_of(dir + "/w.h"), static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(read_file(dir + "/real/w.h"), lines);
    EXPECT_EQ(read_file(dir + "/w.ri"), resource_file({{bytes({1})}}));
    EXPECT_EQ(read_file(dir + "/other.ri"), "old resource file");
    struct stat st;
    ASSERT_EQ(stat((dir + "/w.ri").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    if (root) {
      EXPECT_EQ(st.st_uid, UNPRIVILEGED_ID);
    }
    ASSERT_EQ(stat((dir + "/real/w.h").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
      EXPECT_EQ(st.st_gid, UNPRIVILEGED_ID);
    }
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"other.ri", "real", "w.h", "w.ri", "w.src"}));
    EXPECT_EQ(entries(dir + "/real"), std::vector<std::string>{"w.h"});
  }
}

// In a directory that may not be written no temporary file can be made
// beside an output: one that may be written is written in place, as it
// always was, and the compile goes through. The run is another user's when
// the tests run as root, whom no mode keeps out.
TEST(OutputsApart, ExistingOutputsInADirectoryThatMayNotBeWritten) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/w.src", GOOD_SOURCE);
  write_file(dir + "/w.h", "old header\n");
  write_file(dir + "/w.ri", "old resource file");
  if (running_as_root()) {
    for (const char* f : {"w.h", "w.ri"}) ASSERT_EQ(chown((dir + "/" + f).c_str(), UNPRIVILEGED_ID, UNPRIVILEGED_ID), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  } else {
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
  }
  std::string skip;
  RunResult r = run_as_unprivileged({"-f", "a", "-new", "w.src"}, dir, &skip);
  chmod(dir.c_str(), 0755);
  if (!skip.empty()) GTEST_SKIP() << skip;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, crlf("1 tables, largest has 3 entries, 3 entries, 2 labels, 141 bytes\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir + "/w.h"), define_line("T", 0, "table") + define_line("A", 0, "entry"));
  EXPECT_EQ(read_file(dir + "/w.ri"), resource_file({{bytes({1})}}));
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"w.h", "w.ri", "w.src"}));
}

// The source and the verified header are named as they were opened, as the
// include files are: PROG.SRC found as prog.src, its derived header PROG.h
// as prog.h.
TEST(DepsSafety, PrerequisitesNamedAsOpened) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/prog.src", GOOD_SOURCE);
  write_file(dir + "/prog.h", define_line("T", 0, "table") + define_line("A", 0, "entry"));
  RunResult r = run_tabforge({"-f", "a", "-o", "out.ri", "-deps", "out.d", "PROG.SRC"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string at = real_dir(dir);
  EXPECT_EQ(read_file(dir + "/out.d"), "out.ri: " + at + "/prog.src " + at + "/prog.h\n");
}

// ---- the names the dependency file can hold ------------------------------

// Each character that make or ninja read specially, in an include file's
// name: written escaped where both read the escape back, refused where one
// of them would read something else. The escapes are those that both
// programs take (tests/build/depfile_readers.sh reads them back with the
// real ones).
TEST(DepsSafety, NamesWrittenOrRefused) {
  struct Case {
    const char* name;     // the include file
    const char* written;  // as the dependency file holds it; nullptr when refused
  };
  const Case cases[] = {
      {"a!b", "a!b"},    {"a(b", "a(b"},    {"a)b", "a)b"},       {"a+b", "a+b"},       {"a,b", "a,b"},
      {"a@b", "a@b"},    {"a]b", "a]b"},    {"a{b}", "a{b}"},     {"a~b", "a~b"},       {"a b", "a\\ b"},
      {"a#b", "a\\#b"},  {"a$b", "a$$b"},   {"a:b", "a\\:b"},     {"a\\b", "a\\b"},     {"a\\ b", "a\\\\\\ b"},
      {"a%b", nullptr},  {"a=b", nullptr},  {"a;b", nullptr},     {"a|b", nullptr},     {"a[1]", nullptr},
      {"a'b", nullptr},  {"a\"b", nullptr}, {"a&b", nullptr},     {"a*b", nullptr},     {"a?b", nullptr},
      {"a<b", nullptr},  {"a>b", nullptr},  {"a^b", nullptr},     {"a`b", nullptr},     {"a\tb", nullptr},
      {"a\x7f" "b", nullptr}, {"ab:", nullptr}, {"ab ", nullptr}, {"a(b)", nullptr},    {"a\\#b", nullptr},
      {"a\\:b", nullptr}, {"a\\$b", nullptr}, {"ab\\", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = make_scratch_dir();
    std::string quoted;
    for (const char* p = c.name; *p != 0; p++) quoted += *p == '\\' || *p == '"' ? "\\" + std::string(1, *p) : std::string(1, *p);
    write_file(dir + "/p.src", "include \"" + quoted + "\"\n");
    write_file(dir + "/" + c.name, "table T\n");
    write_file(dir + "/p.d", "old\n");
    RunResult r = run_tabforge({"-f", "a", "-new", "-deps", "p.d", "p.src"}, dir);
    const std::string at = real_dir(dir);
    if (c.written != nullptr) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(read_file(dir + "/p.d"),
                "p.ri p.h: " + at + "/p.src " + at + "/" + c.written + "\n" + at + "/" + c.written + ":\n");
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, crlf("Cannot write the name '" + std::string(c.name) + "' into dependency file 'p.d'.\n"));
      EXPECT_FALSE(file_exists(dir + "/p.d"));
    }
  }
}

// The targets and the working directory are names of the file too: a
// resource file named 50%.ri, one named ~x.ri and a working directory with
// a quote in it are refused.
TEST(DepsSafety, TargetsAndDirectoryRefused) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/p.src", GOOD_SOURCE);
  RunResult r = run_tabforge({"-f", "a", "-new", "-o", "50%.ri", "-deps", "p.d", "p.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, crlf("Cannot write the name '50%.ri' into dependency file 'p.d'.\n"));
  r = run_tabforge({"-f", "a", "-new", "-o", "~x.ri", "-deps", "p.d", "p.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, crlf("Cannot write the name '~x.ri' into dependency file 'p.d'.\n"));

  const std::string toms = dir + "/Tom's dir";
  ASSERT_EQ(mkdir(toms.c_str(), 0755), 0);
  write_file(toms + "/p.src", GOOD_SOURCE);
  r = run_tabforge({"-f", "a", "-new", "-deps", "p.d", "p.src"}, toms);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, crlf("Cannot write the name 'p.src' into dependency file 'p.d'.\n"));
  EXPECT_FALSE(file_exists(toms + "/p.d"));
}

// ---- -ifchanged: outputs by their exact names, regular files only --------

// Existing outputs are opened by exactly the name given: OUT.RI and HDR.H
// are made beside out.ri and hdr.h, which stay as they were, and so does
// sub/x.ri beside the new sub\x.ri.
TEST(IfChangedSafety, OutputsByTheirExactNames) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/p.src", GOOD_SOURCE);
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  for (const char* f : {"out.ri", "hdr.h", "sub/x.ri"}) {
    write_file(dir + "/" + f, "other file");
    set_old_time(dir + "/" + f);
  }
  const std::string h = define_line("T", 0, "table") + define_line("A", 0, "entry");
  const std::string ri = resource_file({{bytes({1})}});
  RunResult r = run_tabforge({"-f", "a", "-new", "-ifchanged", "-o", "OUT.RI", "-h", "HDR.H", "p.src"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  r = run_tabforge({"-f", "a", "-new", "-ifchanged", "-o", "sub\\x.ri", "-h", "HDR.H", "p.src"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/OUT.RI"), ri);
  EXPECT_EQ(read_file(dir + "/HDR.H"), h);
  EXPECT_EQ(read_file(dir + "/sub\\x.ri"), ri);
  for (const char* f : {"out.ri", "hdr.h", "sub/x.ri"}) {
    EXPECT_EQ(read_file(dir + "/" + f), "other file") << f;
    EXPECT_TRUE(untouched(dir + "/" + f)) << f;
  }
}

// An output that is no regular file is never read: a pipe with a reader
// gets the resource file as a run without -ifchanged writes it, and
// /dev/stdout takes it in front of the summary line.
TEST(IfChangedSafety, OutputsThatAreNoRegularFile) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/p.src", GOOD_SOURCE);
  const std::string ri = resource_file({{bytes({1})}});
  const std::string summary = crlf("1 tables, largest has 3 entries, 3 entries, 2 labels, 141 bytes\n");
  ASSERT_EQ(mkfifo((dir + "/pipe.ri").c_str(), 0644), 0);
  // A compile that waits for a second reader is stopped soon.
  run_limits({4u << 20, 10});
  for (bool if_changed : {false, true}) {
    SCOPED_TRACE(if_changed ? "with -ifchanged" : "without");
    // The reader: a shell that copies the pipe into a file.
    pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      execl("/bin/sh", "sh", "-c", "cat \"$0\"/pipe.ri >\"$0\"/got", dir.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The reader waits in its open of the pipe before the compile starts:
    // an output opened and closed again would end it with nothing read.
    usleep(200000);
    std::vector<std::string> args = {"-f", "a", "-new", "-o", "pipe.ri"};
    if (if_changed) args.push_back("-ifchanged");
    args.push_back("p.src");
    RunResult r = run_tabforge(args, dir);
    int wstatus = 0;
    waitpid(reader, &wstatus, 0);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/got"), ri);

    args = {"-f", "a", "-new", "-o", "/dev/stdout"};
    if (if_changed) args.push_back("-ifchanged");
    args.push_back("p.src");
    r = run_tabforge(args, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ri + summary);
  }
}

// ---- -ifchanged: a failed or killed compile leaves every output ------------

// The outputs of an earlier good compile, all with the old time.
struct OldOutputs {
  std::string h, ri, d;
};

OldOutputs make_old_outputs(const std::string& dir) {
  write_file(dir + "/w.src", GOOD_SOURCE);
  RunResult r = run_tabforge({"-f", "a", "-new", "-deps", "w.d", "w.src"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  OldOutputs old = {read_file(dir + "/w.h"), read_file(dir + "/w.ri"), read_file(dir + "/w.d")};
  for (const char* f : {"w.h", "w.ri", "w.d"}) set_old_time(dir + "/" + f);
  return old;
}

void expect_old_outputs(const std::string& dir, const OldOutputs& old) {
  EXPECT_EQ(read_file(dir + "/w.h"), old.h);
  EXPECT_EQ(read_file(dir + "/w.ri"), old.ri);
  EXPECT_EQ(read_file(dir + "/w.d"), old.d);
  for (const char* f : {"w.h", "w.ri", "w.d"}) EXPECT_TRUE(untouched(dir + "/" + f)) << f;
}

// A parser error, a resource file that cannot be created, a header
// mismatch and a -strict warning each fail the compile with the messages
// of a run without -ifchanged, and leave the header, the resource file and
// the dependency file byte for byte and time as they were, with no
// temporary file beside them.
TEST(IfChangedSafety, FailedCompileLeavesEveryOutput) {
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"parser error", BAD_SOURCE, {"-new"}, "w.src line 3: got '5' when expecting quoted key sequence.\n"},
      {"resource file cannot be created", GOOD_SOURCE, {"-new", "-o", "nosuchdir/w.ri"},
       "Cannot create ouput file 'nosuchdir/w.ri'.\n"},
      {"header mismatch", "table U\n", {}, "w.h line 1: header file has T 0 table and label is U 0 table\n"},
      {"warning under -strict", "table T\n  A \"a\nb\"\n", {"-new", "-strict"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = make_scratch_dir();
    OldOutputs old = make_old_outputs(dir);
    write_file(dir + "/w.src", c.source);
    std::vector<std::string> args = {"-f", "a", "-ifchanged", "-deps", "w.d"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("w.src");
    RunResult r = run_tabforge(args, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, crlf(c.err));
    expect_old_outputs(dir, old);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"w.d", "w.h", "w.ri", "w.src"}));
  }
}

// A run killed with SIGKILL while it writes (here: waiting in the open of
// a pipe it includes, after its first labels went out) leaves the old
// outputs whole.
TEST(IfChangedSafety, KilledCompileLeavesEveryOutput) {
  std::string dir = make_scratch_dir();
  OldOutputs old = make_old_outputs(dir);
  write_file(dir + "/w.src", "table T\n  A 1\n  B 2\ninclude \"pipe.inc\"\n");
  ASSERT_EQ(mkfifo((dir + "/pipe.inc").c_str(), 0644), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execl(TABFORGE_EXE, TABFORGE_EXE, "-f", "a", "-new", "-ifchanged", "-deps", "w.d", "w.src",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Wait until the header's new lines are on disk: three labels.
  const size_t written = (define_line("T", 0, "table") + define_line("A", 0, "entry") + define_line("B", 1, "entry")).size();
  bool seen = false;
  for (int i = 0; i < 1000 && !seen; i++) {
    for (const std::string& e : entries(dir)) {
      struct stat st;
      if (e.rfind(".tabforge-", 0) == 0 && stat((dir + "/" + e).c_str(), &st) == 0 &&
          static_cast<size_t>(st.st_size) == written)
        seen = true;
    }
    if (!seen) usleep(5000);
  }
  kill(pid, SIGKILL);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ASSERT_TRUE(seen) << "the compile never wrote its header lines";
  EXPECT_TRUE(WIFSIGNALED(wstatus));
  expect_old_outputs(dir, old);
}

// A good compile replaces a changed output whole: a link keeps its link and
// what it leads to gets the new bytes, and the old permission bits stay.
TEST(IfChangedSafety, ReplacementKeepsLinksAndPermissions) {
  std::string dir = make_scratch_dir();
  ASSERT_EQ(mkdir((dir + "/real").c_str(), 0755), 0);
  write_file(dir + "/w.src", GOOD_SOURCE);
  write_file(dir + "/real/w.h", "old header\n");
  ASSERT_EQ(symlink("real/w.h", (dir + "/w.h").c_str()), 0);
  write_file(dir + "/w.ri", "old resource file");
  ASSERT_EQ(chmod((dir + "/w.ri").c_str(), 0604), 0);
  ASSERT_EQ(chmod((dir + "/real/w.h").c_str(), 0640), 0);
  RunResult r = run_tabforge({"-f", "a", "-new", "-ifchanged", "w.src"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(type_of(dir + "/w.h"), static_cast<mode_t>(S_IFLNK));
  EXPECT_EQ(read_file(dir + "/real/w.h"), define_line("T", 0, "table") + define_line("A", 0, "entry"));
  EXPECT_EQ(read_file(dir + "/w.ri"), resource_file({{bytes({1})}}));
  struct stat st;
  ASSERT_EQ(stat((dir + "/w.ri").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  ASSERT_EQ(stat((dir + "/real/w.h").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"real", "w.h", "w.ri", "w.src"}));
  EXPECT_EQ(entries(dir + "/real"), std::vector<std::string>{"w.h"});
}

// A resource file that may not be written is not replaced either: the run
// fails as one without -ifchanged does, and the file stays. (Only a user
// other than root meets the permission bits.)
TEST(IfChangedSafety, ReadOnlyOutputIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
  std::string dir = make_scratch_dir();
  write_file(dir + "/w.src", GOOD_SOURCE);
  write_file(dir + "/w.ri", "read-only");
  ASSERT_EQ(chmod((dir + "/w.ri").c_str(), 0444), 0);
  for (bool if_changed : {false, true}) {
    std::vector<std::string> args = {"-f", "a", "-new", "w.src"};
    if (if_changed) args.insert(args.begin(), "-ifchanged");
    RunResult r = run_tabforge(args, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, crlf("Cannot create ouput file 'w.ri'.\n"));
    EXPECT_EQ(read_file(dir + "/w.ri"), "read-only");
  }

  // In a directory that may not be written, outputs that stay the same
  // need no temporary file: the run goes through.
  ASSERT_EQ(unlink((dir + "/w.ri").c_str()), 0);
  ASSERT_EQ(run_tabforge({"-f", "a", "-new", "w.src"}, dir).status, 0);
  ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
  RunResult r = run_tabforge({"-f", "a", "-new", "-ifchanged", "w.src"}, dir);
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
