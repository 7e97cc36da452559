// Semantic tokens: the kind of every piece of the document, from what the
// compile read there: its items (a keyword by the parser's own keywords of
// the state it stood in, a label where it is defined and where it is used,
// a number, a skip selector, a string with each caret escape as the core
// reads it, a glyph's row) and the comments the reader skipped.
#include <algorithm>

#include "escapes.h"
#include "glyphs.h"
#include "lsp_features.h"
#include "parse_state.h"
#include "text.h"
#include "token.h"

using nlohmann::json;

// The legend: the token types in the order of SemanticType, and the one
// modifier.
const char SEMANTIC_OPTIONS[] =
    R"({"legend":{"tokenTypes":["keyword","type","enumMember","number","string","escape","operator","comment",)"
    R"("glyphRow"],"tokenModifiers":["declaration"]},"full":true,"range":true})";

namespace {

// The token types, as the legend lists them.
enum SemanticType {
  SEM_KEYWORD,    // table, menu, glyph, include, key, list8, list16, fontmap
  SEM_TABLE,      // a table label ("type")
  SEM_ENTRY,      // an entry label or "-" ("enumMember")
  SEM_NUMBER,     // a number
  SEM_STRING,     // a quoted string, less its escapes
  SEM_ESCAPE,     // a caret escape
  SEM_OPERATOR,   // a skip selector, an alternative, the "." that ends a list
  SEM_COMMENT,    // a comment
  SEM_GLYPH_ROW,  // a row of a glyph's picture
};

// The modifier of a label where it is defined.
constexpr int MOD_DECLARATION = 1;

struct Piece {
  size_t begin;
  size_t end;
  int type;
  int modifiers;
};

struct Pieces {
  const std::string* text;
  std::vector<Piece> list;
  std::vector<int> defines;  // by item: the label it defines, or -1
  std::vector<int> uses;     // by item: the first of its uses, or -1

  // A piece of the text, cut at the protocol's line ends (a token stands
  // on one line): a line feed, a carriage return and line feed, or a
  // carriage return alone, which the compile does not end a line at.
  void add(size_t begin, size_t end, int type, int modifiers = 0) {
    while (begin < end) {
      const size_t stop = std::min(text->find_first_of("\r\n", begin), end);
      if (stop > begin) list.push_back({begin, stop, type, modifiers});
      begin = stop + 1;
    }
  }
};

int label_type(bool is_table) { return is_table ? SEM_TABLE : SEM_ENTRY; }

// A quoted string at [begin, end) of the text: its caret escapes, as the
// core reads them, each a token of its own, and a ^! label as the label it
// names (use, from the compile's uses); the rest a string.
void string_pieces(const Analysis& a, int item, Pieces* out) {
  const ItemFact& it = a.items[static_cast<size_t>(item)];
  const std::string& text = *out->text;
  const bool key = it.state == EXPENTKEYVAL;
  const int length = static_cast<int>(it.end - it.begin);
  const char* s = text.data() + it.begin;
  size_t plain = it.begin;
  for (int i = 1; i < length - 1; i++) {
    // A backslash escape is a character of the string, a caret in it too.
    if (s[i] == '\\') {
      i++;
      continue;
    }
    const int n = string_escape_length(s, length - 1, i, key);
    if (n == 0) continue;
    size_t at = it.begin + static_cast<size_t>(i);
    out->add(plain, at, SEM_STRING);
    if (key && s[i + 1] == '!') {
      size_t name = at + 2, stop = at + static_cast<size_t>(n);
      size_t tick = stop > name && text[stop - 1] == '`' ? stop - 1 : stop;
      out->add(at, name, SEM_ESCAPE);
      const UseFact* use = nullptr;
      for (int k = out->uses[static_cast<size_t>(item)]; k >= 0 && static_cast<size_t>(k) < a.uses.size() &&
                                                          a.uses[static_cast<size_t>(k)].item == item;
           k++)
        if (a.uses[static_cast<size_t>(k)].begin == name) use = &a.uses[static_cast<size_t>(k)];
      int def = use != nullptr ? a.find_label(use->name) : -1;
      if (def >= 0)
        out->add(name, tick, label_type(a.labels[static_cast<size_t>(def)].is_table));
      else
        out->add(name, tick, SEM_ESCAPE);
      out->add(tick, stop, SEM_ESCAPE);
    } else {
      out->add(at, at + static_cast<size_t>(n), SEM_ESCAPE);
    }
    plain = at + static_cast<size_t>(n);
    i += n - 1;
  }
  out->add(plain, it.end, SEM_STRING);
}

// The token of a word item, or -1 for none.
int word_type(const Analysis& a, const Pieces& p, int item, int* modifiers) {
  const ItemFact& it = a.items[static_cast<size_t>(item)];
  if (int l = p.defines[static_cast<size_t>(item)]; l >= 0) {
    *modifiers = MOD_DECLARATION;
    return label_type(a.labels[static_cast<size_t>(l)].is_table);
  }
  if (it.selector) return SEM_OPERATOR;
  if (feature_is_keyword(it)) return list_is_end(it.text.c_str()) ? SEM_OPERATOR : SEM_KEYWORD;
  if (int u = p.uses[static_cast<size_t>(item)]; u >= 0) {
    int def = a.find_label(a.uses[static_cast<size_t>(u)].name);
    if (def >= 0) return label_type(a.labels[static_cast<size_t>(def)].is_table);
  }
  uint16_t number = 0;
  if (num_parse(it.text.c_str(), &number)) return SEM_NUMBER;
  return -1;
}

}  // namespace

json feature_semantic_tokens(const Analysis& a, size_t begin, size_t end, bool utf8) {
  const SourceFile& file = *a.files[static_cast<size_t>(a.document)];
  Pieces pieces{&file.text, {}, std::vector<int>(a.items.size(), -1), std::vector<int>(a.items.size(), -1)};
  for (size_t l = 0; l < a.labels.size(); l++)
    if (a.labels[l].item >= 0 && pieces.defines[static_cast<size_t>(a.labels[l].item)] < 0)
      pieces.defines[static_cast<size_t>(a.labels[l].item)] = static_cast<int>(l);
  for (size_t u = a.uses.size(); u-- > 0;)
    if (a.uses[u].item >= 0) pieces.uses[static_cast<size_t>(a.uses[u].item)] = static_cast<int>(u);
  for (const CommentFact& c : a.comments)
    if (c.file == a.document && c.end > begin && c.begin < end) pieces.add(c.begin, c.end, SEM_COMMENT);
  for (size_t i = 0; i < a.items.size(); i++) {
    const ItemFact& it = a.items[i];
    if (it.file != a.document || it.end <= begin || it.begin >= end || it.end <= it.begin) continue;
    const int item = static_cast<int>(i);
    if (it.kind == TOKEN_STRING) {
      if (it.state >= EXPGLYPH3 && it.state <= EXPGLYPH8)
        pieces.add(it.begin, it.end, SEM_GLYPH_ROW);
      else
        string_pieces(a, item, &pieces);
      continue;
    }
    int modifiers = 0;
    int type = word_type(a, pieces, item, &modifiers);
    if (type >= 0) pieces.add(it.begin, it.end, type, modifiers);
  }
  std::stable_sort(pieces.list.begin(), pieces.list.end(),
                   [](const Piece& x, const Piece& y) { return x.begin < y.begin; });
  json data = json::array();
  TextPosition last{0, 0};
  size_t covered = 0;
  for (const Piece& p : pieces.list) {
    if (p.begin < covered || p.end <= begin || p.begin >= end) continue;
    covered = p.end;
    TextPosition from = file.lines.to_position(p.begin, utf8);
    TextPosition to = file.lines.to_position(p.end, utf8);
    data.push_back(from.line - last.line);
    data.push_back(from.line == last.line ? from.character - last.character : from.character);
    data.push_back(to.character - from.character);
    data.push_back(p.type);
    data.push_back(p.modifiers);
    last = from;
  }
  return {{"data", data}};
}
