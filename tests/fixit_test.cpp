// The fix-its of the diagnostics, as a property: each one, applied to the
// source, mends the mistake it is offered for, so that the source compiles
// again without that diagnostic. Over a table of the mistakes that have
// one, and over generated sources with one mistake put in each: a label
// named with a typo, a statement keyword misspelt, the closing quote of a
// string taken away, a label made longer than 16 characters (-warn).
// Compiled in process, the diagnostics taken by the sink.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "capture.h"
#include "diag.h"
#include "e2e.h"
#include "source_gen.h"
#include "text.h"

namespace {

// A diagnostic as the sink gave it, with its fix-its.
struct Taken {
  bool error;
  int line, column;
  std::string text;
  struct Fix {
    int line, column, length;
    std::string text;
  };
  std::vector<Fix> fixits;
};

std::vector<Taken> g_diags;

void take(const Diagnostic& d) {
  Taken t{d.severity == DIAG_ERROR, d.line, d.column, d.text, {}};
  for (int i = 0; i < d.fixit_count; i++)
    t.fixits.push_back({d.fixits[i].line, d.fixits[i].column, d.fixits[i].length, d.fixits[i].text});
  g_diags.push_back(t);
}

// What one compile of a source gave: its status and its diagnostics.
struct Compiled {
  int status;
  std::vector<Taken> diags;
};

// Compiles source as t.src in dir with options before -f a -new.
Compiled compile(const std::string& dir, const std::string& source, const std::vector<std::string>& options) {
  write_file(dir + "/t.src", source);
  std::vector<std::string> args = options;
  for (const char* a : {"-q", "-f", "a", "-new", "-h"}) args.push_back(a);
  args.push_back(dir + "/t.h");
  args.push_back("-o");
  args.push_back(dir + "/t.ri");
  args.push_back(dir + "/t.src");
  g_diags.clear();
  diag_set_sink(take);
  const InRun r = tabforge(args);
  diag_set_sink(nullptr);
  return {r.status, g_diags};
}

// source with the fix-it applied: its bytes from line and column on, length
// of them, replaced by its text.
std::string apply(std::string source, const Taken::Fix& f) {
  size_t at = 0;
  for (int line = 1; line < f.line; line++) {
    at = source.find('\n', at);
    if (at == std::string::npos) return source + "<line past the end>";
    at++;
  }
  at += static_cast<size_t>(f.column - 1);
  if (at + static_cast<size_t>(f.length) > source.size()) return source + "<column past the end>";
  return source.replace(at, static_cast<size_t>(f.length), f.text);
}

// Checks each fix-it of source's diagnostics: applied, it leaves a source
// that compiles with clean_status and without the diagnostic it was
// offered for (its text at its place). The number of fix-its checked.
int check_fixits(const std::string& dir, const std::string& source, const std::vector<std::string>& options,
                 int clean_status) {
  const Compiled before = compile(dir, source, options);
  int checked = 0;
  for (const Taken& d : before.diags) {
    for (const Taken::Fix& f : d.fixits) {
      const std::string mended = apply(source, f);
      SCOPED_TRACE("fix-it of '" + d.text + "' at " + std::to_string(d.line) + ":" + std::to_string(d.column) +
                   ", the source mended:\n" + mended);
      const Compiled after = compile(dir, mended, options);
      EXPECT_EQ(after.status, clean_status);
      for (const Taken& a : after.diags)
        EXPECT_FALSE(a.text == d.text && a.line == d.line && a.column == d.column) << a.text;
      checked++;
    }
  }
  return checked;
}

// The mistakes that have a fix-it, each source with one.
TEST(FixIts, EachMendsItsMistake) {
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"a label with two letters swapped", "table T\n  S_TEMP_MIN 5\n  X S_TEMP_MNI\n", {}},
      {"a label in other letters", "table T\n  GREETING 5\n  X greeting\n", {}},
      {"a label of a key sequence with a typo", "table T\n  QUIT 5\n  K key \"^S^!QIUT`x\"\n", {}},
      {"a list element that names no label", "table T\n  CODE 65\n  L list8 COED .\n", {}},
      {"a glyph code that names no label",
       "table T\n  CODE 65\nglyph CDOE \"\" \"    \" \"    \" \"    \" \"    \" \"    \" \"    \"\n", {}},
      {"the first keyword misspelt", "tabel T\n  A 1\n", {}},
      {"a statement keyword misspelt after an entry", "table T\n  A 1\nmneu M\n  B 2\n", {}},
      {"a value keyword misspelt", "table T\n  A lsit16 1 2 .\n", {}},
      {"another value keyword misspelt", "table T\n  B ky \"^A\"\n", {}},
      {"a list keyword misspelt", "table T\n  A list8 fontmpa .\n", {}},
      {"a quote left open, the string on the next lines", "table T\n  A \"abc\n  B 5\n", {}},
      {"a quote left open, then a string that closes it", "table T\n  A \"abc\n  B \"def\"\n", {}},
      {"a quote left open in a line of carriage returns", "table T\r\n  A \"abc\r\n  B 5\r\n", {}},
      {"a single quote left open after a backslash continuation", "table T\n  A 'abc\\\ndef\n  B 5\n", {}},
      {"-strict: a quote left open at the end of the file", "table T\n  A \"abc", {"-strict"}},
      {"-strict: a quote left open at the end of the file, over lines", "table T\n  A \"abc\n  B 5", {"-strict"}},
      {"-charset: a character that the code page lacks", "table T\n  A \"a\xe2\x80\x99" "b\"\n",
       {"-charset", "437"}},
      {"-warn: a label longer than 16 characters", "table T\n  A_LABEL_LONGER_THAN_SIXTEEN 1\n", {"-warn", "-strict"}},
  };
  const std::string dir = make_scratch_dir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_GT(check_fixits(dir, c.source, c.options, 0), 0) << "no fix-it offered";
  }
}

// --- Generated sources with one mistake each ------------------------------

// A piece of a line: its byte offset in the source, and its text.
struct Token {
  size_t at;
  std::string text;
};

// The tokens of each line outside quoted strings, escapes inside them
// passed over; a comment ends its line.
std::vector<std::vector<Token>> tokens_by_line(const std::string& s) {
  std::vector<std::vector<Token>> lines(1);
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\n') {
      lines.emplace_back();
      i++;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      i++;
    } else if (c == '#') {
      while (i < s.size() && s[i] != '\n') i++;
    } else if (c == '"') {
      for (i++; i < s.size() && s[i] != '"'; i++)
        if (s[i] == '\\') i++;
      i++;
    } else {
      const size_t start = i;
      while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != '"' && s[i] != '\r') i++;
      lines.back().push_back({start, s.substr(start, i - start)});
    }
  }
  return lines;
}

bool is_label(const std::string& t) {
  if (t.empty() || t.size() > 16 || !ch_is_upper(static_cast<unsigned char>(t[0]))) return false;
  for (char c : t)
    if (!ch_is_upper(static_cast<unsigned char>(c)) && !ch_is_digit(static_cast<unsigned char>(c)) && c != '_')
      return false;
  uint16_t number = 0;
  return !num_parse(t.c_str(), &number);
}

// The labels that the source defines: the names after table and menu and
// the first token of an entry line.
std::set<std::string> defined_labels(const std::vector<std::vector<Token>>& lines) {
  std::set<std::string> defined;
  for (const auto& line : lines) {
    if (line.size() >= 2 && (line[0].text == "table" || line[0].text == "menu")) defined.insert(line[1].text);
    if (!line.empty() && is_label(line[0].text)) defined.insert(line[0].text);
  }
  return defined;
}

// A spelling of word one edit away (two neighbours swapped, one character
// dropped or replaced), from rng.
std::string misspelt(const std::string& word, std::mt19937& rng) {
  std::string w = word;
  const size_t at = std::uniform_int_distribution<size_t>(0, w.size() - 1)(rng);
  switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
    case 0:
      if (at + 1 < w.size()) {
        std::swap(w[at], w[at + 1]);
        break;
      }
      [[fallthrough]];
    case 1:
      if (w.size() > 2) {
        w.erase(at, 1);
        break;
      }
      [[fallthrough]];
    default: w[at] = w[at] == 'Q' ? 'W' : 'Q'; break;
  }
  return w;
}

// True when text is one edit from a keyword that may stand where a value
// does, which the value's notes name before any label.
bool near_a_keyword(const std::string& text) {
  for (const char* k : {"key", "list8", "list16", "fontmap"})
    if (text_edit_distance(text.c_str(), k, false) <= 1 || text_equal_nocase(text.c_str(), k)) return true;
  return false;
}

// One mistake put into a source that compiles: the new source, and the
// options it is compiled with; empty when the source has no place for it.
struct Injected {
  std::string source;
  std::vector<std::string> options;
};

Injected inject(const std::string& source, int kind, std::mt19937& rng) {
  const auto lines = tokens_by_line(source);
  const std::set<std::string> defined = defined_labels(lines);
  std::vector<Token> candidates;
  switch (kind) {
    case 0:  // a label named as a value, with a typo
      for (const auto& line : lines) {
        if (line.empty() || line[0].text == "table" || line[0].text == "menu" || line[0].text == "glyph") continue;
        for (size_t i = 1; i < line.size(); i++)
          if (defined.count(line[i].text) != 0) candidates.push_back(line[i]);
      }
      break;
    case 1:  // a statement keyword misspelt
      for (const auto& line : lines)
        if (!line.empty() && (line[0].text == "table" || line[0].text == "menu" || line[0].text == "glyph"))
          candidates.push_back(line[0]);
      break;
    case 2:  // the closing quote of the string that ends a line taken away
      for (size_t at = source.find("\"\n"); at != std::string::npos; at = source.find("\"\n", at + 1)) {
        size_t backslashes = 0;
        while (backslashes < at && source[at - 1 - backslashes] == '\\') backslashes++;
        if (backslashes % 2 == 0) candidates.push_back({at, "\""});
      }
      break;
    default:  // an entry label that no value names made longer than 16 characters
      for (const auto& line : lines) {
        if (line.empty() || !is_label(line[0].text) || line[0].text.size() > 8) continue;
        if (source.find(line[0].text, line[0].at + 1) == std::string::npos) candidates.push_back(line[0]);
      }
      break;
  }
  if (candidates.empty()) return {};
  const Token t = candidates[std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(rng)];
  std::string s = source;
  switch (kind) {
    case 0: {
      const std::string typo = misspelt(t.text, rng);
      uint16_t number = 0;
      if (defined.count(typo) != 0 || num_parse(typo.c_str(), &number) || near_a_keyword(typo)) return {};
      return {s.replace(t.at, t.text.size(), typo), {}};
    }
    case 1: {
      const std::string typo = misspelt(t.text, rng);
      for (const char* k : {"table", "menu", "glyph", "include"})
        if (typo == k) return {};
      return {s.replace(t.at, t.text.size(), typo), {}};
    }
    case 2: return {s.erase(t.at, 1), {}};
    default: return {s.insert(t.at + t.text.size(), "_MADE_LONGER_THAN_16"), {"-warn"}};
  }
}

TEST(FixIts, MendGeneratedSourcesWithOneMistakeEach) {
  SourceGen gen(35);
  std::mt19937 rng(35);
  const std::string dir = make_scratch_dir();
  int checked[4] = {0, 0, 0, 0};
  for (int n = 0; n < 160; n++) {
    const std::string source = gen.source();
    if (compile(dir, source, {}).status != 0) continue;  // a limit reached: passed over
    const int kind = n % 4;
    const Injected bad = inject(source, kind, rng);
    if (bad.source.empty()) continue;
    SCOPED_TRACE("mistake " + std::to_string(kind) + " in\n" + bad.source);
    checked[kind] += check_fixits(dir, bad.source, bad.options, 0);
  }
  // Each kind of mistake was put in, and mended, many times.
  for (int kind = 0; kind < 4; kind++) EXPECT_GT(checked[kind], 10) << "kind " << kind;
}

}  // namespace
