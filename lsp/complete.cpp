// Completion: what may stand where the cursor is, by the parser state there
// (keywords, labels defined before it) or, inside a quoted string, by the
// caret escape being typed (escapes, glyph aliases, labels of ^!).
#include <string>

#include "glyphs.h"
#include "lsp_features.h"
#include "parse_state.h"
#include "token.h"

using nlohmann::json;

namespace {

// Kinds of completion item of the protocol.
constexpr int KIND_KEYWORD = 14;
constexpr int KIND_CONSTANT = 21;
constexpr int KIND_ENUM_MEMBER = 20;
constexpr int KIND_TEXT = 1;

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

json item(const std::string& label, int kind, const std::string& detail) {
  return {{"label", label}, {"kind", kind}, {"detail", detail}};
}

void add_keywords(json* list, std::initializer_list<const char*> words) {
  for (const char* w : words) list->push_back(item(w, KIND_KEYWORD, "keyword"));
}

// The labels defined before item (all when item is -1 and the compile
// ended).
void add_labels(const Analysis& a, int before, json* list) {
  for (const LabelFact& l : a.labels) {
    if (l.name == "-" || (before >= 0 && l.item >= before)) continue;
    std::string detail = l.is_table ? "table " + std::to_string(l.table)
                                    : "entry " + std::to_string(l.entry) + " of table " + std::to_string(l.table);
    list->push_back(item(l.name, KIND_CONSTANT, detail));
  }
}

// Inside a quoted string: the escape being typed at offset.
json in_string(const Analysis& a, const ItemFact& it, size_t offset) {
  const std::string& text = a.files[static_cast<size_t>(a.document)]->text;
  json list = json::array();
  size_t at = offset;
  if (at >= it.begin + 2 && text[at - 1] != '^' && text[at - 2] == '^') {
    char e = text[at - 1];
    if (e == '/' || e == '?') {
      for (int code = GLYPH_COUNT - 1; code >= 0; code--) {
        if (a.aliases[code][0] == 0) continue;
        list.push_back(item(std::string(a.aliases[code], 2), KIND_ENUM_MEMBER, "glyph " + std::to_string(code)));
      }
      return list;
    }
    if (e == '!' && it.state == EXPENTKEYVAL) {
      json labels = json::array();
      add_labels(a, static_cast<int>(&it - a.items.data()), &labels);
      for (json& l : labels) l["insertText"] = l["label"].get<std::string>() + "`";
      return labels;
    }
  }
  if (at >= it.begin + 1 && text[at - 1] == '^') {
    bool key = it.state == EXPENTKEYVAL;
    for (const Escape& e : ESCAPES)
      if (key || !e.key_only) list.push_back(item(std::string("^") + e.label, KIND_TEXT, e.detail));
    for (json& l : list) l["insertText"] = l["label"].get<std::string>().substr(1);
  }
  return list;
}

}  // namespace

json feature_completion(const Analysis& a, size_t offset, bool) {
  json list = json::array();
  int at = a.item_at(a.document, offset);
  // The state where the cursor stands: that of the item under it or of the
  // next item; at the end of the document, the state the compile ended in.
  int state = -1;
  int before = -1;
  if (at >= 0) {
    const ItemFact& it = a.items[static_cast<size_t>(at)];
    if (it.kind == TOKEN_STRING && offset > it.begin) return in_string(a, it, offset);
    state = it.state;
    before = at;
  } else {
    for (size_t i = 0; i < a.items.size(); i++) {
      if (a.items[i].file == a.document && a.items[i].begin >= offset) {
        state = a.items[i].state;
        before = static_cast<int>(i);
        break;
      }
    }
    if (state < 0 && a.completed) state = a.final_state;
  }
  switch (state) {
    case EXPTABLE:
      add_keywords(&list, {"table", "menu", "glyph", "include"});
      break;
    case EXPTABNAME:
      break;
    case EXPENTNAME:
      add_keywords(&list, {"table", "menu", "glyph", "include"});
      break;
    case EXPENTVAL:
      add_keywords(&list, {"key", "list8", "list16"});
      add_labels(a, before, &list);
      break;
    case EXPENTLIST8:
    case EXPENTLIST16:
      add_keywords(&list, {"fontmap", "."});
      add_labels(a, before, &list);
      break;
    case EXPGLYPH1:
      add_labels(a, before, &list);
      break;
    case -1:
      // The compile stopped before this place: everything that may stand
      // somewhere.
      add_keywords(&list, {"table", "menu", "glyph", "include", "key", "list8", "list16", "fontmap"});
      add_labels(a, -1, &list);
      break;
    default:
      break;
  }
  return list;
}
