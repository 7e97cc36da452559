// The compile in memory that -decompile proves its source with: the same
// compile as from a file, but the source, the image and the header lines
// stay in memory, no file is created, and the next compile from a file is
// as before.
#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "compile.h"
#include "e2e.h"
#include "expected.h"
#include "header.h"
#include "image.h"

namespace {

class CompileMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_scratch_dir();
    settings_reset();
    Settings& s = settings_edit();
    s.config_char = 'a';
    s.new_header = true;
    ASSERT_TRUE(set_name(s.output_name, dir_ + "/m.ri"));
    ASSERT_TRUE(set_name(s.header_name, dir_ + "/m.h"));
  }
  void TearDown() override { settings_reset(); }

  std::string dir_;  // where the files would go
};

// The worked example: one table with a label, the number 5 and the string
// AB, in 146 bytes; a source without a line end at its end, as it stands
// in memory.
TEST_F(CompileMemory, BuildsTheImageAndHeaderLinesWritingNoFile) {
  OutputCapture capture;
  const std::string source = "table T\n  - 5\n  E \"AB\"";
  ASSERT_TRUE(compile_memory("mem", source.data(), static_cast<int>(source.size())));
  EXPECT_EQ(image_bytes(), resource_file({{"\x05", std::string("AB\0", 3)}}));
  EXPECT_EQ(memory_header_lines(), define_line("T", 0, "table") + define_line("E", 1, "entry"));
  EXPECT_FALSE(file_exists(dir_ + "/m.ri"));
  EXPECT_FALSE(file_exists(dir_ + "/m.h"));
  EXPECT_EQ(g_out, "");  // no summary line
  EXPECT_EQ(g_err, "");
}

// Only the given bytes are read: a source cut in the middle of a string
// ends there. An error makes the result false, with its message naming the
// source by the given name.
TEST_F(CompileMemory, ReadsOnlyItsLengthAndReportsErrors) {
  OutputCapture capture;
  const std::string source = "table T\n  - \"ABCDEF\"";
  ASSERT_TRUE(compile_memory("mem", source.data(), static_cast<int>(source.size()) - 4));
  EXPECT_EQ(image_bytes(), resource_file({{std::string("ABC\0", 4)}}));  // DEF and the quote not read

  const std::string wrong = "table T\n  - NOPE";
  EXPECT_FALSE(compile_memory("mem", wrong.data(), static_cast<int>(wrong.size())));
  EXPECT_EQ(g_err, "mem line 2: label 'NOPE' not found.\r\n"
                   "mem line 2: invalid value 'NOPE':\r\nmust be number, symbol, or 'key' or string.\r\n");

  // A source in memory includes nothing, not even a file that is there.
  write_file(dir_ + "/inc.src", "table I\n  - 1\n");
  const std::string include = "include \"" + dir_ + "/inc.src\"";
  EXPECT_FALSE(compile_memory("mem", include.data(), static_cast<int>(include.size())));
}

// A compile from a file after one in memory writes its files as before.
TEST_F(CompileMemory, LeavesTheNextCompileAsBefore) {
  OutputCapture capture;
  const std::string source = "table T\n  - 7";
  ASSERT_TRUE(compile_memory("mem", source.data(), static_cast<int>(source.size())));
  write_file(dir_ + "/f.src", "table U\n  - 9\n");
  const std::string src = dir_ + "/f.src";
  settings_edit().source_name = src.c_str();
  ASSERT_TRUE(compile_source());
  EXPECT_EQ(read_file(dir_ + "/m.ri"), resource_file({{"\x09"}}));
  EXPECT_EQ(read_file(dir_ + "/m.h"), define_line("U", 0, "table"));
}

// compile_reset takes a compile back to files, whatever memory it was
// given before.
TEST_F(CompileMemory, ResetTurnsTheMemoryOff) {
  OutputCapture capture;
  static char lines[64];
  header_set_memory(lines, sizeof lines);
  image_set_memory(true);
  write_file(dir_ + "/f.src", "table U\n  - 9\n");
  const std::string src = dir_ + "/f.src";
  settings_edit().source_name = src.c_str();
  ASSERT_TRUE(compile_source());  // which starts with compile_reset
  EXPECT_EQ(read_file(dir_ + "/m.ri"), resource_file({{"\x09"}}));
  EXPECT_EQ(read_file(dir_ + "/m.h"), define_line("U", 0, "table"));
  EXPECT_EQ(header_memory_length(), 0);
}

}  // namespace
