// The two seams that an editor's language server compiles through: the
// include files found by the compile's own search from a base directory
// that stands for the current one, their text taken from the caller when it
// holds it; and an observer told of every item with its place, every skip
// selector, label and include of a compile. Without them a compile runs as
// before (the other compile tests run that way).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "capture.h"
#include "compile.h"
#include "e2e.h"
#include "escapes.h"
#include "events.h"
#include "expected.h"
#include "reader.h"

namespace {

// What the observer and the text hook saw, as one line per event.
std::vector<std::string> g_seen;
// The texts the caller holds: path, text.
std::vector<std::pair<std::string, std::string>> g_held;

bool held_text(const char* path, const char** text, int* length) {
  g_seen.push_back(std::string("text of ") + path);
  for (const auto& h : g_held) {
    if (h.first == path) {
      *text = h.second.data();
      *length = static_cast<int>(h.second.size());
      return true;
    }
  }
  return false;
}

void on_item(int kind, const char* text, const ItemPlace& p) {
  g_seen.push_back("item " + std::to_string(kind) + " " + text + " " + p.file + " " + std::to_string(p.offset) + " " +
                   std::to_string(p.line) + ":" + std::to_string(p.column) + "+" + std::to_string(p.length));
}
void on_selector(uint32_t letters) { g_seen.push_back("selector " + std::to_string(letters)); }
void on_defined(const char* name, bool is_table, int table, int entry) {
  g_seen.push_back(std::string(is_table ? "table " : "entry ") + name + " " + std::to_string(table) + " " +
                   std::to_string(entry));
}
void on_used(const char* name, int value) { g_seen.push_back(std::string("use ") + name + " " + std::to_string(value)); }
void on_include(const char* written, const char* opened) {
  g_seen.push_back(std::string("include ") + written + " as " + opened);
}

const CompileEvents OBSERVER = {on_item, on_selector, on_defined, on_used, on_include, nullptr};

// A label found, with where key_encode says its name stands.
void on_used_where(const char* name, int value) {
  uint32_t offset = 0;
  const KeyLabelPlace place = key_label_place(&offset);
  g_seen.push_back(std::string("use ") + name + " " + std::to_string(value) + " " +
                   (place == KEY_LABEL_SPELLED ? "at " + std::to_string(offset)
                                               : place == KEY_LABEL_HIDDEN ? "hidden" : "none"));
}
const CompileEvents USES = {nullptr, nullptr, nullptr, on_used_where, nullptr, nullptr};
// Only the includes, for the cases about where files are found.
const CompileEvents INCLUDES = {nullptr, nullptr, nullptr, nullptr, on_include, nullptr};

class CompileObserver : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_reset();
    Settings& s = settings_edit();
    s.config_char = 'a';
    s.new_header = true;
    g_seen.clear();
    g_held.clear();
    dir_ = make_scratch_dir();
    files_ = SourceFiles{dir_.c_str(), held_text};
  }
  void TearDown() override {
    events_set(nullptr);
    source_set_files(nullptr);
    settings_reset();
  }
  bool compile(const std::string& source, const std::string& name = "top.src") {
    return compile_memory(name.c_str(), source.data(), static_cast<int>(source.size()));
  }
  void make_dir(const std::string& name) { ASSERT_EQ(mkdir((dir_ + "/" + name).c_str(), 0755), 0); }
  std::string dir_;
  SourceFiles files_{};
};

// A source in memory includes a file that the search finds on disk from the
// base directory, by the target system's spelling; its text comes from the
// caller, asked by the path found, which the messages name. A file the
// caller does not hold is read from disk. Reading goes back to the including
// source behind the include statement, and the labels of both are one name
// space.
TEST_F(CompileObserver, IncludesAreFoundOnDiskAndReadFromTheCaller) {
  OutputCapture capture;
  make_dir("sub");
  write_file(dir_ + "/sub/x.inc", "table D\n  F NOPE\n");
  source_set_files(&files_);
  events_set(&INCLUDES);
  const std::string found = dir_ + "/sub/x.inc";
  g_held = {{found, "table I\n  C \"hi\"\n"}};
  ASSERT_TRUE(compile("table T\n  A 1\ninclude \"SUB\\\\X.INC\"\ntable U\n  B C\n"));
  EXPECT_EQ(image_bytes(), resource_file({{"\x01"}, {std::string("hi\0", 3)}, {std::string("\0", 1)}}));
  EXPECT_EQ(memory_header_lines(), define_line("T", 0, "table") + define_line("A", 0, "entry") +
                                       define_line("I", 1, "table") + define_line("C", 0, "entry") +
                                       define_line("U", 2, "table") + define_line("B", 0, "entry"));
  EXPECT_EQ(g_seen, (std::vector<std::string>{"text of " + found, "include SUB\\X.INC as " + found}));

  g_held.clear();
  EXPECT_FALSE(compile("table T\ninclude \"sub/x.inc\"\n"));
  EXPECT_EQ(g_err.substr(0, g_err.find("\r\n")), found + " line 2: label 'NOPE' not found.");

  // Back in the including source after the include, by its own name.
  g_err.clear();
  g_held = {{found, "table I\n"}};
  EXPECT_FALSE(compile("table T\ninclude \"sub/x.inc\"\n  - NOPE\n"));
  EXPECT_EQ(g_err.substr(0, g_err.find("\r\n")), "top.src line 3: label 'NOPE' not found.");

  // A name that no file has is not asked for; the empty name, which would
  // read standard input, opens nothing.
  for (const char* name : {"y.inc", ""}) {
    g_err.clear();
    g_seen.clear();
    EXPECT_FALSE(compile(std::string("include \"") + name + "\"\n"));
    EXPECT_EQ(g_err, std::string("Cannot open the source file '") + name + "'.\r\n");
    EXPECT_EQ(g_seen, std::vector<std::string>{});
  }
}

// The search from the base directory: the name from the base first, then
// beside the including file, then in the -i directories, a relative one
// taken from the base too.
TEST_F(CompileObserver, TheSearchStartsFromTheBaseDirectory) {
  OutputCapture capture;
  make_dir("sub");
  make_dir("incs");
  write_file(dir_ + "/one.inc", "table BASE\n");
  write_file(dir_ + "/sub/one.inc", "table BESIDE_ONE\n");
  write_file(dir_ + "/sub/two.inc", "table BESIDE\n");
  write_file(dir_ + "/incs/two.inc", "table DIRS_TWO\n");
  write_file(dir_ + "/incs/three.inc", "table DIRS\n");
  settings_edit().include_dirs[0] = "incs";
  settings_edit().include_dir_count = 1;
  source_set_files(&files_);
  events_set(&INCLUDES);
  ASSERT_TRUE(compile("include \"one.inc\"\ninclude \"two.inc\"\ninclude \"three.inc\"\n", dir_ + "/sub/top.src"));
  EXPECT_EQ(memory_header_lines(),
            define_line("BASE", 0, "table") + define_line("BESIDE", 1, "table") + define_line("DIRS", 2, "table"));
  const std::vector<std::string> includes = {"include one.inc as " + dir_ + "/one.inc",
                                             "include two.inc as " + dir_ + "/sub/two.inc",
                                             "include three.inc as " + dir_ + "/incs/three.inc"};
  std::vector<std::string> seen;
  for (const std::string& s : g_seen)
    if (s.compare(0, 8, "include ") == 0) seen.push_back(s);
  EXPECT_EQ(seen, includes);
}

// A source on disk whose include is found nowhere: the include fails as one
// that does not open does, the source ends there, and the file is closed
// once.
TEST_F(CompileObserver, AnIncludeFoundNowhereEndsTheSource) {
  OutputCapture capture;
  write_file(dir_ + "/top.src", "include \"x.inc\" more\n");
  source_set_files(&files_);
  const std::string top = dir_ + "/top.src";
  ASSERT_TRUE(source_open(top.c_str()));
  TokenRecord record;
  EXPECT_EQ(token_next(&record), TOKEN_WORD);
  EXPECT_EQ(token_next(&record), TOKEN_STRING);
  EXPECT_FALSE(source_include(record.text));
  EXPECT_EQ(token_next(&record), TOKEN_END);
  source_close();
  EXPECT_EQ(g_seen, std::vector<std::string>{});
}

// The observer hears of every item with the place the reader marked for it
// (file, offset, line:column+length), of every skip selector with the
// letters it names (examined or dropped), of every label and "-" defined
// with its table and entry, of every label found (in a key sequence too)
// and of the include files opened.
TEST_F(CompileObserver, TellsItemsSelectorsLabelsAndIncludes) {
  OutputCapture capture;
  events_set(&OBSERVER);
  source_set_files(&files_);
  write_file(dir_ + "/i", "table V\n  C _b 2 _ac 3 _c 4\n");
  // top.src, by offset: "table T\n" 0, "  A 5\n" 8, "  - key \"^!A`\"\n"
  // 14, "table -\n" 29, "  B A\n" 37, "include \"i\"" 43. i: "table V\n" 0,
  // "  C _b 2 _ac 3\n" 8: _b is not a, 2 is dropped, _ac is a, 3 taken.
  ASSERT_TRUE(compile("table T\n  A 5\n  - key \"^!A`\"\ntable -\n  B A\ninclude \"i\""));
  const std::string i = dir_ + "/i";
  const std::vector<std::string> expected = {
      "item 3 table top.src 0 1:1+5", "item 3 T top.src 6 1:7+1", "table T 0 -1",
      "item 3 A top.src 10 2:3+1", "entry A 0 0",
      "item 3 5 top.src 12 2:5+1",
      "item 3 - top.src 16 3:3+1", "entry - 0 1",
      "item 3 key top.src 18 3:5+3",
      "item 2 ^!A` top.src 22 3:9+6", "use A 0",
      "item 3 table top.src 29 4:1+5", "item 3 - top.src 35 4:7+1", "table - 1 -1",
      "item 3 B top.src 39 5:3+1", "entry B 1 0",
      "item 3 A top.src 41 5:5+1", "use A 0",
      "item 3 include top.src 43 6:1+7",
      "item 2 i top.src 51 6:9+3", "text of " + i, "include i as " + i,
      "item 3 table " + i + " 0 1:1+5", "item 3 V " + i + " 6 1:7+1", "table V 2 -1",
      "item 3 C " + i + " 10 2:3+1", "entry C 2 0",
      "item 3 _b " + i + " 12 2:5+2", "selector 2",
      "item 3 2 " + i + " 15 2:8+1",
      "item 3 _ac " + i + " 17 2:10+3", "selector 5",
      "item 3 3 " + i + " 21 2:14+1",
      "item 3 _c " + i + " 23 2:16+2", "selector 4",
      "item 3 4 " + i + " 26 2:19+1"};
  EXPECT_EQ(g_seen, expected);
}

// Asked while a ^! label of a key sequence is looked up, the escapes say
// at which file offset its name stands when each of its characters is one
// source byte, one after the other, through the escapes that string_expand
// replaced before it and the backslash escapes of the reader; otherwise
// that the source does not spell it out. A label of a value is no ^! label.
// Each source defines AB (entry 0) on "  AB 1\n" and begins the string of
// K at offset 24: "table T\n" 0, "  AB 1\n" 8, "  K key \"" 15.
TEST_F(CompileObserver, TellsWhereTheNameOfAKeyLabelStands) {
  OutputCapture capture;
  events_set(&USES);
  const SourceFiles disk = {dir_.c_str(), nullptr};
  source_set_files(&disk);
  settings_edit().code_page = "437";
  write_file(dir_ + "/cut.inc", "table T\n  AB 1\n  K key \"^!A");
  const std::string head = "table T\n  AB 1\n  K key \"";
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {head + "^!AB`\"\n  V AB\n", {"use AB 0 at 26", "use AB 0 none"}},
      {head + "^!AB`^!AB`\"\n", {"use AB 0 at 26", "use AB 0 at 31"}},
      {head + "^&^!AB`\"\n", {"use AB 0 at 28"}},            // ^& made one byte of two
      {head + "^$^!AB`\"\n", {"use AB 0 at 28"}},            // ^$ made three bytes of two
      {head + "^/xy^!AB`\"\n", {"use AB 0 at 30"}},          // ^/ without a glyph dropped two
      {head + "x\\x5E!AB`\"\n", {"use AB 0 at 30"}},        // the caret made by an escape
      {head + "^!\\x41B`\"\n", {"use AB 0 hidden"}},         // the A made by an escape
      {head + "^!A\\\nB`\"\n", {"use AB 0 hidden"}},        // split by a line continuation
      {head + "^!A\\\r\nB`\"\n", {"use AB 0 hidden"}},      // by one of CR LF
      {"include \"cut.inc\"B`\"\n", {"use AB 0 hidden"}},  // the string runs on into the includer
  };
  for (const auto& [source, uses] : cases) {
    SCOPED_TRACE(source);
    g_seen.clear();
    EXPECT_TRUE(compile(source));
    EXPECT_EQ(g_seen, uses);
  }
}

}  // namespace
