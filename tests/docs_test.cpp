// Every example of the language guide compiles: the blocks marked
// "tabforge" in docs/language.md are compiled with -f a -new, and the
// worked example of the resource file layout gives the bytes the guide
// shows.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"

namespace {

// Collects the bodies of the marked blocks in guide order, each line ending in a newline. A guide
// that can't be opened gives an empty vector rather than an error, so callers check the size
// before they rely on the result.
std::vector<std::string> guide_examples() {
  std::ifstream f(std::string(TESTS_DIR) + "/../docs/language.md");
  std::vector<std::string> blocks;
  std::string line, block;
  bool inside = false;
  while (std::getline(f, line)) {
    // The fence must match the whole line, so a trailing space hides a block. Blocks with another
    // language tag are passed over, since their closing fence is ignored while inside is false.
    if (!inside && line == "```tabforge") {
      inside = true;
      block.clear();
    } else if (inside && line == "```") {
      inside = false;
      blocks.push_back(block);
    } else if (inside) {
      block += line + "\n";
    }
  }
  return blocks;
}

TEST(LanguageGuide, EveryExampleCompiles) {
  std::vector<std::string> blocks = guide_examples();
  // Without a minimum count, a missing guide or a changed fence tag would leave the loop with
  // nothing to compile and the test would pass.
  ASSERT_GE(blocks.size(), 8u);
  for (const std::string& source : blocks) {
    std::string dir = make_scratch_dir();
    write_file(dir + "/ex.src", source);
    RunResult r = run_program(TABFORGE_EXE, {"-f", "a", "-new", "ex.src"}, dir);
    EXPECT_EQ(r.status, 0) << source << r.out << r.err;
    EXPECT_EQ(r.err, "") << source;
    EXPECT_TRUE(file_exists(dir + "/ex.ri")) << source;
  }
}

TEST(LanguageGuide, WorkedFileLayout) {
  std::vector<std::string> blocks = guide_examples();
  ASSERT_FALSE(blocks.empty());
  std::string dir = make_scratch_dir();
  // Takes the last marked block, so the worked layout has to stay the final tabforge example in
  // the guide.
  write_file(dir + "/t.src", blocks.back());
  RunResult r = run_program(TABFORGE_EXE, {"-f", "a", "-new", "t.src"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1 tables, largest has 4 entries, 4 entries, 1 labels, 146 bytes\r\n");
  std::string expected = bytes({0xFA, 0x01, 0x01, 0x00, 0x8A, 0x00});
  // The sizes add up to the reported total: 6 bytes before this run, 128 zeros and 12 bytes after
  // it make 146.
  expected += std::string(128, '\0');
  expected += bytes({0x05, 0x41, 0x42, 0x00, 0x03, 0x00, 0x86, 0x00, 0x87, 0x00, 0x8A, 0x00});
  EXPECT_EQ(read_file(dir + "/t.ri"), expected);
  EXPECT_EQ(read_file(dir + "/t.h"), "#define\tRES_T\t0\t/* table */\r\n");
}

TEST(LanguageGuide, KeySequenceExample) {
  std::string dir = make_scratch_dir();
  write_file(dir + "/k.src",
             "table KEYS\n"
             "  K_HELLO  key \"hi^M\"\n"
             "  K_CODE   key \"^13^:\"\n"
             "  K_REF    key \"^!K_CODE`x\"\n");
  RunResult r = run_program(TABFORGE_EXE, {"-f", "a", "-new", "k.src"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string ri = read_file(dir + "/k.ri");
  // Entries from offset 134: 6 + 4 + 4 bytes.
  EXPECT_EQ(ri.substr(134, 14), bytes({0x68, 0, 0x69, 0, 0x0D, 0, 0x0D, 1, 0x01, 1, 0x31, 0, 0x78, 0}));
}

// The example of -charset stores the bytes its comments give with -charset
// 850 (and compiles without it too, as every example does).
TEST(LanguageGuide, CharsetExample) {
  std::string example;
  for (const std::string& block : guide_examples())
    if (block.find("-charset 850") != std::string::npos) example = block;
  ASSERT_NE(example, "");
  std::string dir = make_scratch_dir();
  write_file(dir + "/c.src", example);
  RunResult r = run_program(TABFORGE_EXE, {"-f", "a", "-new", "-charset", "850", "c.src"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // Entries from offset 134: 6 + 8 + 4 + 7 bytes.
  EXPECT_EQ(read_file(dir + "/c.ri").substr(134, 25),
            bytes({0x47, 0x72, 0x81, 0xE1, 0x65, 0x00, 0x44, 0x82, 0x6A, 0x85, 0x20, 0x76, 0x75, 0x00, 0x81, 0x00,
                   0x0D, 0x01, 0x81, 0x20, 0x69, 0x73, 0x20, 0x81, 0x00}));
}

// The alternatives example gives each configuration its own values.
TEST(LanguageGuide, AlternativesPerConfiguration) {
  struct Case {
    const char* config;
    // A std::string because the expected bytes include a zero, where a plain C string would end.
    std::string entries;
  };
  const Case cases[] = {
      {"a", bytes({0x28, 'S', 'm', 'a', 'l', 'l', 0, 1, 2, 3})},
      {"b", bytes({0x50, 'S', 'm', 'a', 'l', 'l', 0, 1, 2, 4})},
      {"c", bytes({0x40, 'O', 't', 'h', 'e', 'r', 0, 1, 2, 4})},
  };
  for (const Case& c : cases) {
    std::string dir = make_scratch_dir();
    write_file(dir + "/s.src",
               "table SCREEN\n"
               "  WIDTH  _a 40  _b 80  _* 64\n"
               "  TITLE  _ab \"Small\"  _* \"Other\"\n"
               "  COLORS list8 1 2 ?a 3 !a 4 .\n");
    RunResult r = run_program(TABFORGE_EXE, {"-f", c.config, "-new", "s.src"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // Ten bytes cover each case: one for WIDTH, six for the five-letter title with its terminating
    // zero, and three for COLORS. Configuration c has no value of its own, so it takes the _*
    // values, 64 (0x40) and "Other", and the !a item 4.
    EXPECT_EQ(read_file(dir + "/s.ri").substr(134, 10), c.entries) << c.config;
  }
}

// The instructions of a _nearfar routine, comments and spacing dropped,
// from its label up to its ret.
std::vector<std::string> nearfar_instructions(std::istream& in) {
  std::vector<std::string> out;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    std::string code = line.substr(0, line.find(';'));
    std::string norm;
    for (char c : code) {
      if (c == ' ' || c == '\t') {
        // Leading blanks vanish because norm is still empty, and inner runs shrink to one space: "
        // mov  ax, bx ; note" becomes "mov ax, bx". Blanks are not removed altogether, so "ax,bx"
        // and "ax, bx" still differ.
        if (!norm.empty() && norm.back() != ' ') norm += ' ';
      } else {
        norm += c;
      }
    }
    while (!norm.empty() && norm.back() == ' ') norm.pop_back();
    if (norm == "_nearfar:") {
      inside = true;
      continue;
    }
    if (!inside || norm.empty()) continue;
    out.push_back(norm);
    if (norm == "ret") break;
  }
  return out;
}

// The routine that the executable guide shows is the one the emulator test
// runs.
TEST(ExmGuide, NearfarRoutineIsTheTestedOne) {
  std::ifstream doc(std::string(TESTS_DIR) + "/../docs/exm.md");
  std::ifstream asm_file(std::string(TESTS_DIR) + "/emu/farcalls.asm");
  std::vector<std::string> shown = nearfar_instructions(doc);
  std::vector<std::string> tested = nearfar_instructions(asm_file);
  // Two unreadable files or missing labels would give two empty lists that compare equal, so a
  // minimum length is required first.
  ASSERT_GE(shown.size(), 10u);
  EXPECT_EQ(shown, tested);
}

}  // namespace
