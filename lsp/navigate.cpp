// Definition, references, rename and the outline, from the labels, uses and
// includes a compile found.
#include <map>

#include "label_limits.h"
#include "labels.h"
#include "lsp_features.h"
#include "parse_state.h"
#include "token.h"
#include "uri.h"

using nlohmann::json;

namespace {

json location(const Analysis& a, int file, size_t begin, size_t end, bool utf8) {
  const SourceFile& f = *a.files[static_cast<size_t>(file)];
  return {{"uri", path_to_uri(f.path)}, {"range", feature_range(f, begin, end, utf8)}};
}

json item_location(const Analysis& a, int item, bool utf8) {
  const ItemFact& it = a.items[static_cast<size_t>(item)];
  return location(a, it.file, it.begin, it.end, utf8);
}

// The label named at offset of the document: defined there or used there;
// empty when none is.
std::string label_at(const Analysis& a, size_t offset) {
  for (const UseFact& u : a.uses)
    if (u.file == a.document && u.begin <= offset && offset <= u.end) return u.name;
  int item = a.item_at(a.document, offset);
  for (const LabelFact& l : a.labels)
    if (l.item == item && item >= 0 && l.name != "-") return l.name;
  return "";
}

bool is_statement(const ItemFact& it) {
  return it.kind == TOKEN_WORD && (it.state == EXPTABLE || it.state == EXPENTNAME) &&
         (it.text == "table" || it.text == "menu" || it.text == "glyph" || it.text == "include");
}

}  // namespace

json feature_range(const SourceFile& file, size_t begin, size_t end, bool utf8) {
  TextPosition b = file.lines.to_position(begin, utf8);
  TextPosition e = file.lines.to_position(end, utf8);
  return {{"start", {{"line", b.line}, {"character", b.character}}},
          {"end", {{"line", e.line}, {"character", e.character}}}};
}

std::string label_name_problem(const std::string& name) {
  if (name.empty()) return "a label needs at least one character";
  if (name.size() > static_cast<size_t>(LABEL_LENGTH))
    return "'" + name + "' is longer than " + std::to_string(LABEL_LENGTH) + " characters";
  if (name.find('\0') != std::string::npos || !label_name_valid(name.c_str()))
    return "'" + name + "' is not a label: it begins with a capital letter and holds only capitals, digits and _";
  return "";
}

json feature_definition(const Analysis& a, size_t offset, bool utf8) {
  std::string name = label_at(a, offset);
  if (!name.empty()) {
    int def = a.find_label(name);
    if (def >= 0) return item_location(a, a.labels[static_cast<size_t>(def)].item, utf8);
  }
  int item = a.item_at(a.document, offset);
  for (const IncludeFact& inc : a.includes)
    if (inc.item == item && item >= 0 && inc.target >= 0) return location(a, inc.target, 0, 0, utf8);
  return nullptr;
}

json feature_references(const Analysis& a, size_t offset, bool declaration, bool utf8) {
  std::string name = label_at(a, offset);
  json list = json::array();
  if (name.empty()) return list;
  int def = a.find_label(name);
  if (declaration && def >= 0) list.push_back(item_location(a, a.labels[static_cast<size_t>(def)].item, utf8));
  for (const UseFact& u : a.uses)
    if (u.name == name) list.push_back(location(a, u.file, u.begin, u.end, utf8));
  return list;
}

bool feature_rename(const Analysis& a, size_t offset, const std::string& name, bool utf8, json* edit,
                    std::string* error) {
  std::string old = label_at(a, offset);
  int def = a.find_label(old);
  if (old.empty() || def < 0) {
    *error = "there is no label here to rename";
    return false;
  }
  *error = label_name_problem(name);
  if (!error->empty()) return false;
  if (name != old && a.find_label(name) >= 0) {
    *error = "the label '" + name + "' is already defined";
    return false;
  }
  std::map<std::string, json> changes;
  auto add = [&](int file, size_t begin, size_t end) {
    const SourceFile& f = *a.files[static_cast<size_t>(file)];
    changes[path_to_uri(f.path)].push_back({{"range", feature_range(f, begin, end, utf8)}, {"newText", name}});
  };
  const ItemFact& d = a.items[static_cast<size_t>(a.labels[static_cast<size_t>(def)].item)];
  add(d.file, d.begin, d.end);
  for (const UseFact& u : a.uses)
    if (u.name == old) add(u.file, u.begin, u.end);
  json all = json::object();
  for (auto& [uri, edits] : changes) all[uri] = edits;
  *edit = {{"changes", all}};
  return true;
}

json feature_symbols(const Analysis& a, bool utf8) {
  const SourceFile& doc = *a.files[static_cast<size_t>(a.document)];
  // The document's own items, in order, and where each statement begins.
  std::vector<int> mine;
  for (size_t i = 0; i < a.items.size(); i++)
    if (a.items[i].file == a.document) mine.push_back(static_cast<int>(i));
  std::map<int, const LabelFact*> label_of;
  for (const LabelFact& l : a.labels) label_of[l.item] = &l;

  json symbols = json::array();
  json* table = nullptr;
  json* entry = nullptr;
  auto close = [&](json* s, size_t end) {
    if (s == nullptr) return;
    (*s)["range"]["end"] = feature_range(doc, end, end, utf8)["end"];
  };
  size_t last_end = 0;
  for (size_t k = 0; k < mine.size(); k++) {
    const ItemFact& it = a.items[static_cast<size_t>(mine[k])];
    auto found = label_of.find(mine[k]);
    if (is_statement(it)) {
      close(entry, last_end);
      close(table, last_end);
      entry = nullptr;
      table = nullptr;
      if (it.text == "glyph") {
        std::string name = "glyph";
        if (k + 1 < mine.size()) name += " " + a.items[static_cast<size_t>(mine[k + 1])].text;
        json g = {{"name", name},
                  {"kind", 14},
                  {"range", feature_range(doc, it.begin, it.end, utf8)},
                  {"selectionRange", feature_range(doc, it.begin, it.end, utf8)}};
        symbols.push_back(g);
        table = &symbols.back();
      }
    } else if (found != label_of.end() && found->second->is_table) {
      const LabelFact& l = *found->second;
      size_t start = k > 0 ? a.items[static_cast<size_t>(mine[k - 1])].begin : it.begin;
      json t = {{"name", l.name},
                {"detail", "table " + std::to_string(l.table)},
                {"kind", 23},
                {"range", feature_range(doc, start, it.end, utf8)},
                {"selectionRange", feature_range(doc, it.begin, it.end, utf8)},
                {"children", json::array()}};
      symbols.push_back(t);
      table = &symbols.back();
    } else if (found != label_of.end() && table != nullptr && table->contains("children")) {
      const LabelFact& l = *found->second;
      close(entry, last_end);
      json e = {{"name", l.name},
                {"detail", "entry " + std::to_string(l.entry)},
                {"kind", 8},
                {"range", feature_range(doc, it.begin, it.end, utf8)},
                {"selectionRange", feature_range(doc, it.begin, it.end, utf8)}};
      (*table)["children"].push_back(e);
      entry = &(*table)["children"].back();
    }
    last_end = it.end;
  }
  close(entry, last_end);
  close(table, last_end);
  return symbols;
}
