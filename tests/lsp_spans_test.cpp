// The places the language server reports are the core's: every source of
// the tests (the examples, the Neovim test's, generated ones), every input
// of the fuzz corpora taken as a source, and hostile items (strings and
// tokens past the reader's limit, escapes, tabs, carriage returns, UTF-8,
// control characters, a token that runs from an include file into its
// includer) are compiled twice: once by the core alone, its observer taking
// the place the reader marked for each item and its sink each diagnostic's,
// and once by the server's analysis. Each item's range, as every feature
// reports it, and each published diagnostic's range must be the core's
// place, counted out here in bytes from the core's offset (or its line and
// column) and length, in the lines of the protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis.h"
#include "capture.h"
#include "compile.h"
#include "diag.h"
#include "e2e.h"
#include "events.h"
#include "lsp_features.h"
#include "publish.h"
#include "reader.h"
#include "settings.h"
#include "source_gen.h"

using nlohmann::json;

namespace {

// A place as the core gave it.
struct CorePlace {
  std::string file;  // the file's name as the compile gives it
  uint32_t offset;   // of the first byte, for an item
  int line;          // from 1
  int column;        // from 1
  int length;        // bytes
  std::string text;  // the message, for a diagnostic
};

std::vector<CorePlace> g_items;
std::vector<CorePlace> g_diags;

void on_item(int, const char*, const ItemPlace& p) {
  g_items.push_back({p.file, p.offset, p.line, p.column, p.length, ""});
}

const CompileEvents PLACES = {on_item, nullptr, nullptr, nullptr, nullptr, nullptr};

void on_diag(const Diagnostic& d) {
  // As the server keeps them: the first 1000 warnings.
  static size_t warnings = 0;
  if (g_diags.empty()) warnings = 0;
  if (d.severity == DIAG_WARNING && ++warnings == DIAG_WARNINGS_MAX) diag_sink_drop_warnings();
  g_diags.push_back({d.file != nullptr ? d.file : "", 0, d.line, d.column, d.length, d.text});
}

// The text of a file as the compile read it: the source's, or the disk's.
std::string text_of(const std::string& name, const std::string& top, const std::string& source) {
  return name == top ? source : read_file(name);
}

// The protocol position, in bytes, of offset of text: a line ends at a line
// feed, at a carriage return and line feed, or at a carriage return alone,
// and an offset between the two bytes of a line end is the end of its line.
json byte_position(const std::string& text, size_t offset) {
  offset = std::min(offset, text.size());
  size_t line = 0, start = 0;
  for (size_t i = 0; i < offset; i++)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      line++;
      start = i + 1;
    }
  if (offset > start && text[offset - 1] == '\r') offset--;
  return {{"line", line}, {"character", offset - start}};
}

// The protocol range, in bytes, of length bytes of text from offset.
json byte_range(const std::string& text, size_t offset, size_t length) {
  return {{"start", byte_position(text, offset)}, {"end", byte_position(text, offset + length)}};
}

// The offset where line (from 1) of text begins.
size_t line_start(const std::string& text, int line) {
  size_t at = 0;
  for (int l = 1; l < line && at < text.size(); l++) {
    size_t feed = text.find('\n', at);
    at = feed == std::string::npos ? text.size() : feed + 1;
  }
  return at;
}

class LspSpans : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_scratch_dir();
    settings_.workspace = dir_;
  }

  // Compiles source, named name in dir_, for config both ways and compares
  // every place.
  void compare(const std::string& name, const std::string& source, char config = 'a') {
    SCOPED_TRACE(name + " for " + config);
    const std::string top = dir_ + "/" + name;
    {
      OutputCapture capture;
      g_items.clear();
      g_diags.clear();
      settings_reset();
      Settings& s = settings_edit();
      s.config_char = config;
      s.warn = true;
      s.quiet = true;
      s.new_header = true;
      const SourceFiles files = {dir_.c_str(), nullptr};
      source_set_files(&files);
      events_set(&PLACES);
      diag_set_sink(on_diag);
      compile_memory(top.c_str(), source.data(), static_cast<int>(source.size()));
      diag_set_sink(nullptr);
      events_set(nullptr);
      source_set_files(nullptr);
      compile_reset();
      settings_reset();
    }
    const std::vector<CorePlace> items = g_items, diags = g_diags;
    Compiles all;
    all.push_back(analyze(top, source, config, settings_, [](const std::string&) -> const std::string* { return nullptr; }));
    const Analysis& a = *all[0];

    ASSERT_EQ(a.items.size(), items.size());
    for (size_t i = 0; i < items.size(); i++) {
      const CorePlace& p = items[i];
      const ItemFact& it = a.items[i];
      const SourceFile& file = *a.files[static_cast<size_t>(it.file)];
      ASSERT_EQ(file.name, p.file) << "item " << i;
      const std::string text = text_of(p.file, top, source);
      ASSERT_EQ(file.text, text);
      EXPECT_EQ(feature_range(file, it.begin, it.end, true),
                byte_range(text, p.offset, static_cast<size_t>(p.length)))
          << "item " << i << " '" << it.text.substr(0, 40) << "'";
    }

    // Every diagnostic with a place, where the core put it: in the source,
    // or as the related place of one in an include file.
    json published = publish_diagnostics("file://" + top, 1, all, true)["diagnostics"];
    std::vector<bool> used(published.size(), false);
    for (const CorePlace& d : diags) {
      if (d.line == 0) continue;
      const std::string text = text_of(d.file, top, source);
      const size_t offset = line_start(text, d.line) + static_cast<size_t>(d.column - 1);
      const json want = byte_range(text, offset, static_cast<size_t>(std::max(d.length, 1)));
      bool found = false;
      for (size_t k = 0; k < published.size() && !found; k++) {
        const json& p = published[k];
        // One in an include file has its place there first among its
        // related places; the others there are its notes.
        const bool in_include = p.contains("relatedInformation") &&
                                p["relatedInformation"][0]["location"]["uri"] != "file://" + top;
        const json& where = in_include ? p["relatedInformation"][0]["location"]["range"] : p["range"];
        const json& message = in_include ? p["relatedInformation"][0]["message"] : p["message"];
        if (!used[k] && message == d.text && where == want) found = used[k] = true;
      }
      EXPECT_TRUE(found) << d.file << ":" << d.line << ":" << d.column << "+" << d.length << " " << d.text;
    }
  }

  std::string dir_;
  CheckSettings settings_;
};

std::string read_whole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The examples (with their include file beside them) for both models, and
// the source of the Neovim test.
TEST_F(LspSpans, TheTestSourcesHaveTheCoresPlaces) {
  for (const auto& e : std::filesystem::directory_iterator(EXAMPLES_DIR))
    if (e.path().extension() == ".inc") write_file(dir_ + "/" + e.path().filename().string(), read_whole(e.path()));
  for (const auto& e : std::filesystem::directory_iterator(EXAMPLES_DIR)) {
    const std::string ext = e.path().extension().string();
    if (ext != ".src" && ext != ".inc") continue;
    for (char config : {'a', 'b'}) compare(e.path().filename().string(), read_whole(e.path()), config);
  }
  compare("broken.src", read_whole(std::string(TESTS_DIR) + "/lsp/broken.src"));
  SourceGen gen(32);
  for (int i = 0; i < 200; i++) compare("gen" + std::to_string(i) + ".src", gen.source());
}

// Every input of the corpora of the compiler, the formatter and the server,
// its bytes taken as a source.
TEST_F(LspSpans, TheCorporaHaveTheCoresPlaces) {
  int inputs = 0;
  for (const char* corpus : {"fuzz_compile", "fuzz_format", "fuzz_lsp", "fuzz_decompile"}) {
    const std::filesystem::path dir = std::filesystem::path(TESTS_DIR) / ".." / "fuzz" / "corpus" / corpus;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      compare(std::string(corpus) + "_" + e.path().filename().string() + ".src", read_whole(e.path()));
      inputs++;
    }
  }
  EXPECT_GT(inputs, 10);
}

// Hostile items, each a source of its own.
TEST_F(LspSpans, HostileItemsHaveTheCoresPlaces) {
  write_file(dir_ + "/one.inc", "table I\n  A 1");
  write_file(dir_ + "/cut.inc", "table J\n  B \"open");
  const std::string long_text(800, 'x');
  const std::vector<std::string> sources = {
      "table T\n  A \"" + long_text + "\"\n  B 1\n",              // a string past the limit: cut, the rest read on
      "table T\n  A \"" + std::string(766, 'y') + "\" B 2\n",       // the longest string taken whole
      "table T\n  " + long_text + " 1\n",                          // a token past the limit
      "table T\n  A \"\\x41\\101\\\n\\q\\8\" B \"\\",                 // escapes, a line continued, a backslash at the end
      "table\tT\n\tA\t\"a\tb\"\t1\n",                                 // tabs
      "table T\r\n  A \"x\r\ny\"\r\n  B 1\r\n",                      // CR LF, and in a string
      "table T\r  A 1\r",                                            // CR alone
      "table T\n  A \"\xC3\xA9\xF0\x9F\x98\x80\" \xC3\x89T 1\n",       // UTF-8 in a string and a token
      std::string("table T\n  A\x01\x02X 1\x7F\n  \x1A") + "\n",     // control characters in and between tokens
      "table T\n  A \"never closed\n  B 1\n",                        // a string that runs to the end
      "include \"one.inc\"2\n",                                      // a token from the include into its includer
      "include \"cut.inc\"\" more\"\n",                              // a string from the include into its includer
      "table T\n  A 1,2,,3\n",                                       // separators
      "glyph 65 \"ab\"\n  \"X  X\"\n  \"XX\"\n",                      // a glyph line too short
  };
  for (size_t i = 0; i < sources.size(); i++) compare("h" + std::to_string(i) + ".src", sources[i]);
}

}  // namespace
