// Completion: what may stand where the cursor is and begins as the word
// typed there, each with the edit that replaces that word. Outside strings
// the parser state at the cursor decides (its keywords, the labels defined
// before, the configuration letters of a skip selector being typed); inside
// a quoted string the caret escape being typed, as the core reads escapes
// (the escapes, a glyph alias after ^/ and ^?, a label after ^! in a key
// sequence).
#include <string>

#include "escapes.h"
#include "glyphs.h"
#include "lsp_features.h"
#include "parse_state.h"
#include "parser.h"
#include "token.h"

using nlohmann::json;

namespace {

// Kinds of completion item of the protocol.
constexpr int KIND_KEYWORD = 14;
constexpr int KIND_CONSTANT = 21;
constexpr int KIND_ENUM_MEMBER = 20;
constexpr int KIND_TEXT = 1;

// Most items a list holds; a longer one is cut and marked incomplete.
constexpr size_t ITEMS_MAX = 500;

struct Escape {
  const char* label;   // what is typed behind the caret
  const char* detail;  // what it does
  bool key_only;       // only a key sequence takes it
};

const Escape ESCAPES[] = {
    {"$", "the code page (-c)", false},
    {"%", "the language (-l)", false},
    {"&", "the configuration letter (-f)", false},
    {"/", "a glyph by its alias; the alias itself when none has it", false},
    {"?", "a glyph by its alias; nothing when none has it", false},
    {":", "the pair 01 01", true},
    {"=", "the caret itself", true},
    {"!", "a label's number in decimal, up to a backquote", true},
};

// The list being made: the items that begin as the prefix typed, each
// replacing the span [begin, end) of the document.
struct Offer {
  const SourceFile* file;
  bool utf8;
  size_t begin, end;
  std::string prefix;
  json items = json::array();
  bool cut = false;

  void add(const std::string& label, int kind, const std::string& detail, const std::string& text) {
    if (label.compare(0, prefix.size(), prefix) != 0) return;
    if (items.size() >= ITEMS_MAX) {
      cut = true;
      return;
    }
    items.push_back({{"label", label},
                     {"kind", kind},
                     {"detail", detail},
                     {"textEdit", {{"range", feature_range(*file, begin, end, utf8)}, {"newText", text}}}});
  }
  void add(const std::string& label, int kind, const std::string& detail) { add(label, kind, detail, label); }
};

void add_keywords(int state, Offer* offer) {
  for (int i = 0; const char* w = parser_keyword(state, i); i++) offer->add(w, KIND_KEYWORD, "keyword");
}

// The labels defined before item (all when item is -1); each with tail
// behind it.
void add_labels(const Analysis& a, int before, Offer* offer, const std::string& tail = "") {
  for (const LabelFact& l : a.labels) {
    if (l.name == "-" || (before >= 0 && l.item >= before)) continue;
    std::string detail = l.is_table ? "table " + std::to_string(l.table)
                                    : "entry " + std::to_string(l.entry) + " of table " + std::to_string(l.table);
    offer->add(l.name, KIND_CONSTANT, detail, l.name + tail);
  }
}

// The configuration letters a selector may add: those the selectors of the
// compile name and its own, and "*", less those typed already.
void add_letters(const Analysis& a, const std::string& typed, Offer* offer) {
  uint32_t letters = a.letters | (1u << (a.config - 'a'));
  std::string all;
  for (int c = 0; c < 26; c++)
    if (letters & (1u << c)) all += static_cast<char>('a' + c);
  all += '*';
  for (char c : all)
    if (typed.find(c) == std::string::npos)
      offer->add(std::string(1, c), KIND_ENUM_MEMBER, c == '*' ? "every configuration" : std::string("configuration ") + c);
}

// Inside quoted string item, offset after its opening quote: the escape
// being typed at offset.
void in_string(const Analysis& a, int item, size_t offset, Offer* offer) {
  const ItemFact& it = a.items[static_cast<size_t>(item)];
  const std::string& text = offer->file->text;
  const bool key = it.state == EXPENTKEYVAL;
  const char* s = text.data() + it.begin;
  const int length = static_cast<int>(it.end - it.begin) - (it.end > it.begin + 1 && text[it.end - 1] == s[0] ? 1 : 0);
  for (int i = 1; i < length; i++) {
    const size_t at = it.begin + static_cast<size_t>(i);
    if (at >= offset) break;
    if (s[i] == '\\') {
      i++;
      continue;
    }
    if (s[i] != '^') continue;
    // The escape as the core reads it, or the caret alone when it escapes
    // nothing yet.
    int n = string_escape_length(s, length, i, key);
    if (n == 0) n = 1;
    if (offset > at + static_cast<size_t>(n)) {
      i += n - 1;
      continue;
    }
    const char mark = at + 1 < offset ? s[i + 1] : 0;
    if (mark == 0) {
      // A caret: the escapes, the caret typed again.
      offer->begin = at;
      offer->end = offset;
      // (One character, not the assignment of "^": g++ 12 warns falsely of
      // an overlapping copy in that at -O3, GCC bug 105329.)
      offer->prefix.assign(1, '^');
      for (const Escape& e : ESCAPES)
        if (key || !e.key_only) offer->add(std::string("^") + e.label, KIND_TEXT, e.detail);
    } else if (mark == '/' || mark == '?') {
      offer->begin = at + 2;
      offer->end = std::min(at + static_cast<size_t>(n), at + 4);
      offer->prefix = text.substr(at + 2, offset - (at + 2));
      for (int code = GLYPH_COUNT - 1; code >= 0; code--)
        if (a.aliases[code][0] != 0)
          offer->add(std::string(a.aliases[code], 2), KIND_ENUM_MEMBER, "glyph " + std::to_string(code));
    } else if (mark == '!' && key) {
      const size_t stop = at + static_cast<size_t>(n);
      const bool ticked = stop > at + 2 && text[stop - 1] == '`';
      offer->begin = at + 2;
      offer->end = ticked ? stop - 1 : stop;
      offer->prefix = text.substr(at + 2, offset - (at + 2));
      add_labels(a, item, offer, ticked ? "" : "`");
    }
    return;
  }
}

// The parser state where the cursor stands, outside a string: that of the
// item under it or of the next item; at the end of the document, the state
// the compile ended in; -1 when the compile stopped before.
int state_at(const Analysis& a, int at, size_t offset, int* before) {
  if (at >= 0) {
    *before = at;
    return a.items[static_cast<size_t>(at)].state;
  }
  for (size_t i = 0; i < a.items.size(); i++)
    if (a.items[i].file == a.document && a.items[i].begin >= offset) {
      *before = static_cast<int>(i);
      return a.items[i].state;
    }
  return a.completed ? a.final_state : -1;
}

}  // namespace

json feature_completion(const Analysis& a, size_t offset, bool utf8) {
  const SourceFile& file = *a.files[static_cast<size_t>(a.document)];
  Offer offer{&file, utf8, offset, offset, ""};
  int at = a.item_at(a.document, offset);
  if (at >= 0 && a.items[static_cast<size_t>(at)].kind == TOKEN_STRING) {
    if (offset > a.items[static_cast<size_t>(at)].begin) in_string(a, at, offset, &offer);
    return {{"isIncomplete", offer.cut}, {"items", offer.items}};
  }
  int before = -1;
  int state = state_at(a, at, offset, &before);
  if (at >= 0) {
    // The word under the cursor is replaced; what is typed of it filters.
    const ItemFact& it = a.items[static_cast<size_t>(at)];
    offer.begin = it.begin;
    offer.end = it.end;
    offer.prefix = file.text.substr(it.begin, offset - it.begin);
  }
  // A dropped value or list takes what a stored one takes.
  if (state == SKIPENTVAL) state = EXPENTVAL;
  if (state == SKIPLIST) state = EXPENTLIST8;
  const char lead = offer.prefix.empty() ? 0 : offer.prefix[0];
  const bool list_or_glyph = state == EXPENTLIST8 || state == EXPENTLIST16 || (state >= EXPGLYPH1 && state <= EXPGLYPH8);
  if ((lead == '_' && (state == EXPENTVAL || state == EXPENTNAME)) || ((lead == '?' || lead == '!') && list_or_glyph)) {
    // A skip selector: the letters it may name, added at the cursor.
    const std::string typed = offer.prefix.substr(1);
    offer.begin = offer.end = offset;
    offer.prefix.clear();
    add_letters(a, typed, &offer);
    return {{"isIncomplete", offer.cut}, {"items", offer.items}};
  }
  switch (state) {
    case EXPTABLE:
    case EXPENTNAME:
      add_keywords(state, &offer);
      break;
    case EXPENTVAL:
    case EXPENTLIST8:
    case EXPENTLIST16:
      add_keywords(state, &offer);
      add_labels(a, before, &offer);
      break;
    case EXPGLYPH1:
      add_labels(a, before, &offer);
      break;
    case -1:
      // The compile stopped before this place: everything that may stand
      // somewhere.
      for (int s : {EXPTABLE, EXPENTVAL, EXPENTLIST8}) add_keywords(s, &offer);
      add_labels(a, -1, &offer);
      break;
    default:
      break;
  }
  return {{"isIncomplete", offer.cut}, {"items", offer.items}};
}
