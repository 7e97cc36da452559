// A generator of random resource sources for property tests: tables and
// menus with and without labels, entries of every kind of value (strings
// with backslash and caret escapes, key sequences, numbers in several
// bases, labels as values, lists with selectors and font maps, lists left
// empty), alternatives, glyph definitions with and without aliases, and
// labels whose value was left out. Every source is meant for -f a; one that
// does not compile (a limit reached) is for the caller to pass over.
//
// Interface: SourceGen gen(seed); gen.source() gives the next source.
// SourceGen gen(seed, characters) writes, where the plain generator writes
// a byte from the upper half, one of characters (texts in UTF-8, for
// -charset), and gives some glyphs an alias of one of them and a letter.
#pragma once

#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

class SourceGen {
 public:
  explicit SourceGen(unsigned seed, std::vector<std::string> characters = {})
      : rng_(seed), characters_(std::move(characters)) {}

  // The next random source.
  std::string source() {
    labels_.clear();
    aliases_.clear();
    next_label_ = 0;
    std::string src = "# generated\n";
    const int statements = pick(1, 8);
    for (int s = 0; s < statements; s++) {
      if (chance(4))
        glyph(src);
      else
        table(src);
    }
    return src;
  }

 private:
  // The parts one after another, appended in order. A text literal before
  // a std::string ("x" + s) is an insert at the front, of which g++ 12
  // warns falsely at -O2 and above (-Wrestrict); appending never is.
  static std::string join(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (std::string_view p : parts) s.append(p);
    return s;
  }

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int one_in) { return pick(1, one_in) == 1; }

  std::string new_label() {
    static const char* const STEMS[] = {"A", "MSG_", "K", "T_", "X9", "LONG_LABEL_NAME_"};
    std::string name = STEMS[pick(0, 5)] + std::to_string(next_label_++);
    if (name.size() > 16) name = name.substr(0, 16);
    for (const std::string& l : labels_)
      if (l == name) return "-";
    labels_.push_back(name);
    return name;
  }

  std::string name() { return chance(3) ? "-" : new_label(); }

  std::string number() {
    switch (pick(0, 6)) {
      case 0: return std::to_string(pick(0, 127));
      case 1: return std::to_string(pick(128, 70000));
      case 2: return std::to_string(-pick(1, 40000));
      case 3: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%X", pick(0, 0xFFFF));
        return buf;
      }
      case 4: return std::to_string(pick(0, 255)) + "D";
      case 5: return labels_.empty() ? "7" : labels_[pick(0, static_cast<int>(labels_.size()) - 1)];
      default: return join({"0", std::to_string(pick(0, 7))});
    }
  }

  // Characters for a quoted string, with escapes of both kinds.
  std::string text(int most, bool key) {
    std::string s;
    const int n = pick(0, most);
    for (int i = 0; i < n; i++) {
      switch (pick(0, 14)) {
        case 0: s += "\\n"; break;
        case 1: s += join({"\\x", std::string(1, "0123456789ABCDEF"[pick(0, 15)]), "F"}); break;
        case 2: s += "\\\""; break;
        case 3: s += "\\\\"; break;
        case 4: s += join({"^", std::string(1, static_cast<char>('A' + pick(0, 25)))}); break;
        case 5: s += join({"^", std::to_string(pick(0, 300))}); break;
        case 6: s += key ? "^:" : "^="; break;
        case 7: s += "^^"; break;
        case 8: s += "^&"; break;
        case 9:
          if (!aliases_.empty()) s += join({"^/", aliases_[pick(0, static_cast<int>(aliases_.size()) - 1)]});
          break;
        case 10:
          if (key && !labels_.empty()) s += join({"^!", labels_[pick(0, static_cast<int>(labels_.size()) - 1)], "`"});
          break;
        case 11: s += join({"\\", std::to_string(pick(1, 377))}); break;
        case 12:
          if (characters_.empty())
            s += static_cast<char>(pick(0xA0, 0xFF));
          else
            s += a_character();
          break;
        default: {
          char c = static_cast<char>(pick(0x20, 0x7E));
          s += (c == '"' || c == '\\') ? 'q' : c;
          break;
        }
      }
    }
    return s;
  }

  std::string list() {
    std::string s = chance(2) ? "list8" : "list16";
    const int n = pick(0, 12);
    for (int i = 0; i < n; i++) {
      if (chance(10))
        s += " fontmap";
      else if (chance(8))
        s += join({chance(2) ? " ?a " : " !b ", number()});
      else if (chance(12))
        s += join({" ?b ", number()});
      else
        s += join({" ", number()});
    }
    return s + " .";
  }

  std::string value() {
    switch (pick(0, 5)) {
      case 0: return join({"\"", text(30, false), "\""});
      case 1: return join({"key \"", text(12, true), "\""});
      case 2: return number();
      case 3: return list();
      case 4: return join({"_b ", number(), " _a \"", text(8, false), "\""});
      default: return chance(2) ? "_b 5" : join({"_ab ", number(), " _* 3"});
    }
  }

  void table(std::string& src) {
    src += join({chance(3) ? "menu " : "table ", name(), "\n"});
    const int entries = chance(6) ? 0 : pick(1, 12);
    for (int e = 0; e < entries; e++) src += join({"  ", name(), " ", value(), "\n"});
  }

  void glyph(std::string& src) {
    src += join({"glyph ", std::to_string(pick(0, 300))});
    if (chance(2)) {
      std::string alias = {static_cast<char>(pick('a', 'z')), static_cast<char>(pick('a', 'z'))};
      if (!characters_.empty() && chance(2)) alias = a_character() + alias.substr(1);
      aliases_.push_back(alias);
      src += join({" \"", alias, "\""});
    } else {
      src += " \"\"";
    }
    for (int line = 0; line < 6; line++) {
      src += " \"";
      for (int px = 0; px < 4; px++) src += " X#\t"[pick(0, 3)];
      src += "\"";
    }
    src += "\n";
  }

  std::string a_character() { return characters_[pick(0, static_cast<int>(characters_.size()) - 1)]; }

  std::mt19937 rng_;                  // the random numbers
  std::vector<std::string> characters_;  // what stands for a byte of the upper half, or none
  std::vector<std::string> labels_;   // labels defined so far in the source
  std::vector<std::string> aliases_;  // glyph aliases defined so far
  int next_label_ = 0;                // number for the next label name
};
