// The two seams that an editor's language server compiles through: include
// files held by a provider in place of the disk, and an observer told of
// every item, label and include of a compile. Without them a compile runs as
// before (the other compile tests run that way).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "compile.h"
#include "e2e.h"
#include "events.h"
#include "expected.h"
#include "reader.h"

namespace {

// What the observer and the provider saw, as one line per event.
std::vector<std::string> g_seen;
// The include files the provider holds: name as written, name shown, text.
struct Held {
  const char* written;
  const char* opened;
  const char* text;
};
std::vector<Held> g_held;

bool provide(const char* name, const char* including, const char** opened, const char** text, int* length) {
  g_seen.push_back(std::string("asked ") + name + " from " + including);
  for (const Held& h : g_held) {
    if (std::string(h.written) == name) {
      *opened = h.opened;
      *text = h.text;
      *length = static_cast<int>(std::string(h.text).size());
      return true;
    }
  }
  return false;
}

void on_item(int kind, const char* text, uint32_t offset) {
  g_seen.push_back("item " + std::to_string(kind) + " " + text + " " + std::to_string(offset));
}
void on_defined(const char* name, bool is_table, int table, int entry) {
  g_seen.push_back(std::string(is_table ? "table " : "entry ") + name + " " + std::to_string(table) + " " +
                   std::to_string(entry));
}
void on_used(const char* name, int value) { g_seen.push_back(std::string("use ") + name + " " + std::to_string(value)); }
void on_include(const char* written, const char* opened) {
  g_seen.push_back(std::string("include ") + written + " as " + opened);
}

const CompileEvents OBSERVER = {on_item, on_defined, on_used, on_include};

class CompileObserver : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_reset();
    Settings& s = settings_edit();
    s.config_char = 'a';
    s.new_header = true;
    g_seen.clear();
    g_held.clear();
  }
  void TearDown() override {
    events_set(nullptr);
    source_set_provider(nullptr);
    settings_reset();
  }
  bool compile(const std::string& source) {
    return compile_memory("top.src", source.data(), static_cast<int>(source.size()));
  }
};

// A source in memory includes a file the provider holds; reading goes back
// to the including source behind the include statement, and the labels of
// both are one name space. The messages name the include by the name the
// provider gave, and the top source by its own again after the include.
TEST_F(CompileObserver, ProvidedIncludesAreReadInPlace) {
  OutputCapture capture;
  source_set_provider(provide);
  g_held = {{"x.inc", "/w/x.inc", "table I\n  C \"hi\"\n"}};
  ASSERT_TRUE(compile("table T\n  A 1\ninclude \"x.inc\"\ntable U\n  B C\n"));
  EXPECT_EQ(image_bytes(), resource_file({{"\x01"}, {std::string("hi\0", 3)}, {std::string("\0", 1)}}));
  EXPECT_EQ(memory_header_lines(), define_line("T", 0, "table") + define_line("A", 0, "entry") +
                                       define_line("I", 1, "table") + define_line("C", 0, "entry") +
                                       define_line("U", 2, "table") + define_line("B", 0, "entry"));
  EXPECT_EQ(g_seen, std::vector<std::string>{"asked x.inc from top.src"});

  g_held = {{"x.inc", "/w/x.inc", "table I\n  C NOPE\n"}};
  EXPECT_FALSE(compile("table T\ninclude \"x.inc\"\n"));
  EXPECT_EQ(g_err.substr(0, g_err.find("\r\n")), "/w/x.inc line 2: label 'NOPE' not found.");

  g_err.clear();
  g_held = {{"x.inc", "/w/x.inc", "table I\n"}};
  EXPECT_FALSE(compile("table T\ninclude \"x.inc\"\n  - NOPE\n"));
  EXPECT_EQ(g_err.substr(0, g_err.find("\r\n")), "top.src line 3: label 'NOPE' not found.");

  // A name the provider does not hold is not looked for on the disk.
  g_err.clear();
  EXPECT_FALSE(compile("include \"y.inc\"\n"));
  EXPECT_EQ(g_err, "Cannot open the source file 'y.inc'.\r\n");
}

// A file on disk with a provider that holds nothing: the include fails as
// one that does not open does, the source ends there, and the file is
// closed once.
TEST_F(CompileObserver, AnIncludeTheProviderLacksEndsTheSource) {
  OutputCapture capture;
  const std::string dir = make_scratch_dir();
  write_file(dir + "/top.src", "include \"x.inc\" more\n");
  source_set_provider(provide);
  const std::string top = dir + "/top.src";
  ASSERT_TRUE(source_open(top.c_str()));
  TokenRecord record;
  EXPECT_EQ(token_next(&record), TOKEN_WORD);
  EXPECT_EQ(token_next(&record), TOKEN_STRING);
  EXPECT_FALSE(source_include(record.text));
  EXPECT_EQ(token_next(&record), TOKEN_END);
  source_close();
  EXPECT_EQ(g_seen, std::vector<std::string>{"asked x.inc from " + top});
}

// The observer hears of every item at the offset of its first character,
// of every label and "-" defined with its table and entry, of every label
// found (in a key sequence too) and of the include files opened.
TEST_F(CompileObserver, TellsItemsLabelsAndIncludes) {
  OutputCapture capture;
  events_set(&OBSERVER);
  source_set_provider(provide);
  g_held = {{"i", "/w/i", "table V\n  C 2\n"}};
  ASSERT_TRUE(compile("table T\n  A 5\n  - key \"^!A`\"\ntable -\n  B A\ninclude \"i\""));
  const std::vector<std::string> expected = {
      "item 3 table 0",  "item 3 T 6",         "table T 0 -1", "item 3 A 10",   "entry A 0 0",
      "item 3 5 12",     "item 3 - 16",        "entry - 0 1",  "item 3 key 18", "item 2 ^!A` 22",
      "use A 0",         "item 3 table 29",    "item 3 - 35",  "table - 1 -1",  "item 3 B 39",
      "entry B 1 0",     "item 3 A 41",        "use A 0",      "item 3 include 43",
      "item 2 i 51",     "asked i from top.src", "include i as /w/i", "item 3 table 0", "item 3 V 6",
      "table V 2 -1",    "item 3 C 10",        "entry C 2 0",  "item 3 2 12"};
  EXPECT_EQ(g_seen, expected);
}

}  // namespace
