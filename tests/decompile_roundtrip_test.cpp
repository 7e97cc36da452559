// Round trips of -decompile as properties, run in process: a resource file
// is decompiled, the printed source is compiled again (with another
// configuration, which must not matter), and the new resource file and
// header file must equal the old ones byte for byte.
//
// Every resource file in the layout that a compile writes can be recreated:
// every entry's bytes have a form (list8 for one byte or more, key "" for
// none), the tables and entries come out in file order, and the limits of
// the file format are those of a compile. So decompiling never fails for
// these files, whatever their bytes: the tests below require success for
// every one, generated sources and random bytes alike.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "capture.h"
#include "e2e.h"
#include "expected.h"
#include "iconv_pages.h"
#include "source_gen.h"

namespace {

// Decompiles <dir>/s.ri with <dir>/s.h, compiles the printed source as
// <dir>/t.src with -f z -new, and checks that t.ri and t.h equal s.ri and
// s.h (an absent s.h must give an empty t.h). The header is named with -h
// only when it is there: a header named so must be readable, while the
// default one, the name's own .h, may be missing. Both runs take options
// as well (-charset); printed, when given, takes the printed source.
void round_trip(const std::string& dir, const std::string& what, const std::vector<std::string>& options = {},
                std::string* printed = nullptr) {
  SCOPED_TRACE(what);
  std::vector<std::string> args = options;
  for (const char* a : {"-decompile", "-o"}) args.push_back(a);
  args.push_back(dir + "/s.ri");
  if (file_exists(dir + "/s.h")) {
    args.push_back("-h");
    args.push_back(dir + "/s.h");
  }
  args.push_back(dir + "/s");
  InRun back = tabforge(args);
  ASSERT_EQ(back.status, 0) << back.err;
  ASSERT_EQ(back.err, "");
  if (printed != nullptr) *printed = back.out;
  write_file(dir + "/t.src", back.out);
  std::vector<std::string> compile = options;
  for (const char* a : {"-f", "z", "-new"}) compile.push_back(a);
  compile.push_back(dir + "/t.src");
  InRun again = tabforge(compile);
  ASSERT_EQ(again.status, 0) << again.err << back.out;
  EXPECT_EQ(again.err, "");
  ASSERT_EQ(read_file(dir + "/t.ri"), read_file(dir + "/s.ri")) << back.out;
  std::string header = file_exists(dir + "/s.h") ? read_file(dir + "/s.h") : "";
  ASSERT_EQ(read_file(dir + "/t.h"), header) << back.out;
}

// True when text holds a byte from the upper half: a character that
// -decompile -charset wrote as itself.
bool holds_characters(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

TEST(DecompileRoundTrip, GeneratedSources) {
  const std::string dir = make_scratch_dir();
  SourceGen gen(14);
  int compiled = 0;
  const int sources = 2500;
  for (int i = 0; i < sources; i++) {
    const std::string source = gen.source();
    write_file(dir + "/s.src", source);
    InRun first = tabforge({"-f", "a", "-new", dir + "/s.src"});
    // A limit of the compile was reached, or the source defines no table:
    // a file of 134 bytes is refused by the loader, as -dump refuses it.
    if (first.status != 0 || read_file(dir + "/s.ri").size() == 134) continue;
    compiled++;
    round_trip(dir, "source " + std::to_string(i) + ":\n" + source);
    if (HasFatalFailure()) return;
  }
  // The generator stays well inside the limits, so nearly all compile.
  EXPECT_GE(compiled, sources * 9 / 10);
}

// Random entry bytes of the kinds a file holds, and of none.
std::string random_entry(std::mt19937& rng) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string e;
  switch (pick(0, 7)) {
    case 0: {  // a string with its zero, some bytes not printable
      int n = pick(0, 30);
      for (int i = 0; i < n; i++) e += static_cast<char>(pick(0, 9) == 0 ? pick(1, 255) : pick(0x20, 0x7E));
      e += '\0';
      break;
    }
    case 1: {  // key pairs, kind 0 or 1
      int n = pick(1, 10);
      for (int i = 0; i < n; i++) {
        e += static_cast<char>(pick(0, 255));
        e += static_cast<char>(pick(0, 1));
      }
      break;
    }
    case 2: {  // a font map, sparse or full
      e.assign(768, '\0');
      int glyphs = pick(0, 1) ? pick(0, 5) : 256;
      for (int g = 0; g < glyphs; g++) {
        int code = glyphs == 256 ? g : pick(0, 255);
        for (int k = 0; k < 3; k++) e[3 * code + k] = static_cast<char>(pick(0, 255));
      }
      break;
    }
    case 3:  // one or two bytes: numbers and words
      e += static_cast<char>(pick(0, 255));
      if (pick(0, 1)) e += static_cast<char>(pick(0, 255));
      break;
    case 4:  // small words
      for (int i = pick(1, 8); i > 0; i--) {
        e += static_cast<char>(pick(0, 255));
        e += static_cast<char>(pick(0, 1) ? 0 : 0xFF);
      }
      break;
    case 5:  // nothing
      break;
    default:  // any bytes
      for (int i = pick(1, 40); i > 0; i--) e += static_cast<char>(pick(0, 255));
      break;
  }
  return e;
}

// A header that fits the tables: labels for some tables and for some entry
// numbers (two on one number, or one past the last entry, at times), in the
// order a compile defines them.
std::string random_header(std::mt19937& rng, const std::vector<std::vector<std::string>>& tables) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string header;
  int count = 0;
  for (size_t t = 0; t < tables.size(); t++) {
    if (pick(0, 2) > 0 && count < 512)
      header += define_line("T" + std::to_string(count++), static_cast<int>(t), "table");
    for (size_t j = 0; j <= tables[t].size(); j++) {
      int labels = pick(0, 9) < 6 ? 0 : pick(1, 2);
      if (j == tables[t].size() && pick(0, 3) > 0) labels = 0;
      for (int k = 0; k < labels && count < 512; k++)
        header += define_line("E" + std::to_string(count++), static_cast<int>(j), "entry");
    }
  }
  return header;
}

TEST(DecompileRoundTrip, RandomTablesOfRandomBytes) {
  const std::string dir = make_scratch_dir();
  std::mt19937 rng(1414);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int i = 0; i < 1500; i++) {
    std::vector<std::vector<std::string>> tables;
    const int count = pick(1, 64);
    size_t size = 134;
    for (int t = 0; t < count; t++) {
      std::vector<std::string> entries;
      const int n = pick(0, 3) == 0 ? 0 : pick(1, pick(0, 9) == 0 ? 256 : 12);
      for (int j = 0; j < n; j++) entries.push_back(random_entry(rng));
      size_t body = 2;
      if (!entries.empty()) body = 2 * (entries.size() + 2);
      for (const std::string& e : entries) body += e.size();
      if (size + body > 16384) break;
      size += body;
      tables.push_back(entries);
    }
    if (tables.empty()) continue;
    write_file(dir + "/s.ri", resource_file(tables));
    if (pick(0, 1))
      write_file(dir + "/s.h", random_header(rng, tables));
    else
      std::remove((dir + "/s.h").c_str());
    round_trip(dir, "file " + std::to_string(i));
    if (HasFatalFailure()) return;
  }
}

// The files that give the longest sources: as many tables of 256 empty
// entries as fit (31), and a font map in each of as many tables as fit (20), each
// with every glyph other than in the table before; also a file of exactly
// 16384 bytes.
TEST(DecompileRoundTrip, LongestSources) {
  const std::string dir = make_scratch_dir();
  std::vector<std::vector<std::string>> empties(31, std::vector<std::string>(256));
  write_file(dir + "/s.ri", resource_file(empties));
  round_trip(dir, "empty entries");

  std::vector<std::vector<std::string>> maps;
  for (int t = 0; t < 20; t++) {
    std::string map(768, '\0');
    for (int b = 0; b < 768; b++) map[b] = static_cast<char>((b * 7 + t * 13 + 1) % 256);
    maps.push_back({map});
  }
  write_file(dir + "/s.ri", resource_file(maps));
  round_trip(dir, "font maps");

  // 134 + 16244 data bytes + a directory of 3 words = 16384.
  write_file(dir + "/s.ri", resource_file({{std::string(16244, 'x')}}));
  ASSERT_EQ(read_file(dir + "/s.ri").size(), 16384u);
  round_trip(dir, "full file");
}

// With -charset: sources whose strings, key sequences and glyph aliases
// hold the characters of a code page's upper half, as iconv has them, are
// compiled, decompiled and compiled again with that page, to the same
// bytes; most decompiled sources write some of those characters as
// themselves.
TEST(DecompileRoundTrip, GeneratedSourcesInCodePages) {
  const std::string dir = make_scratch_dir();
  for (const IconvPage& page : iconv_pages()) {
    SCOPED_TRACE(page.name);
    SourceGen gen(36, iconv_upper_characters(page));
    const std::vector<std::string> options = {"-charset", page.name};
    int compiled = 0;
    int shown = 0;
    const int sources = 120;
    for (int i = 0; i < sources; i++) {
      const std::string source = gen.source();
      write_file(dir + "/s.src", source);
      InRun first = tabforge({"-charset", page.name, "-f", "a", "-new", dir + "/s.src"});
      if (first.status != 0 || read_file(dir + "/s.ri").size() == 134) continue;
      compiled++;
      std::string printed;
      round_trip(dir, "source " + std::to_string(i) + ":\n" + source, options, &printed);
      if (HasFatalFailure()) return;
      if (holds_characters(printed)) shown++;
    }
    EXPECT_GE(compiled, sources * 9 / 10);
    EXPECT_GE(shown, compiled / 2);
  }
}

// Every byte of every page in a string and in a key sequence: what the
// page shows comes back as its character, the rest as escapes, to the
// same bytes; and random files in a few pages.
TEST(DecompileRoundTrip, EveryByteAndRandomBytesInCodePages) {
  const std::string dir = make_scratch_dir();
  std::string bytes;
  std::string pairs;
  for (int b = 1; b < 256; b++) {
    bytes += static_cast<char>(b);
    pairs += static_cast<char>(b);
    pairs += '\0';
  }
  for (const IconvPage& page : iconv_pages()) {
    write_file(dir + "/s.ri", resource_file({{bytes + std::string(1, '\0'), pairs, bytes.substr(127) + '\0'}}));
    std::remove((dir + "/s.h").c_str());
    round_trip(dir, std::string("every byte in ") + page.name, {"-charset", page.name});
    if (HasFatalFailure()) return;
  }
  std::mt19937 rng(3636);
  for (const char* name : {"437", "852", "864", "869", "iso-8859-1"}) {
    for (int i = 0; i < 150; i++) {
      std::vector<std::string> entries;
      for (int j = 0; j < 12; j++) entries.push_back(random_entry(rng));
      write_file(dir + "/s.ri", resource_file({entries}));
      round_trip(dir, std::string("random file in ") + name + " " + std::to_string(i), {"-charset", name});
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
