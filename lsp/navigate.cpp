// Definition, references, highlights, rename and the outline, from the
// labels, uses and includes the compiles found: a label is the one thing of
// every configuration checked that defines or uses it, so all but the
// outline look at every compile of the document. A label's places are
// where the compiles put its name: a definition's item, a use's span as
// the core gives it (inside a key sequence, the name's own characters).
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "label_limits.h"
#include "labels.h"
#include "lsp_features.h"
#include "text.h"
#include "token.h"
#include "uri.h"

using nlohmann::json;

namespace {

// The kinds of a document highlight.
constexpr int HIGHLIGHT_READ = 2;
constexpr int HIGHLIGHT_WRITE = 3;

// The file number is an index into the files of this compile, so it must be from the same analysis
// and not negative.
json location(const Analysis& a, int file, size_t begin, size_t end, bool utf8) {
  const SourceFile& f = *a.files[static_cast<size_t>(file)];
  return {{"uri", path_to_uri(f.path)}, {"range", feature_range(f, begin, end, utf8)}};
}

// A place where a label's name stands: its file, its byte span, and whether
// the source spells the name out there (an edit of the span renames it).
struct NamePlace {
  int file;
  size_t begin;
  size_t end;
  bool spelled;
};

// Where the label l of a is defined: the item that names it, spelled out
// when its bytes are the word the reader made of them.
NamePlace definition_place(const Analysis& a, const LabelFact& l) {
  const ItemFact& it = a.items[static_cast<size_t>(l.item)];
  const std::string& text = a.files[static_cast<size_t>(it.file)]->text;
  return {it.file, it.begin, it.end, text.compare(it.begin, it.end - it.begin, it.text) == 0};
}

// The label named at offset of the document in a, defined there or used
// there, with the place of its name (the narrowest use that holds offset);
// false when none is.
bool label_at(const Analysis& a, size_t offset, std::string* name, NamePlace* place) {
  const UseFact* found = nullptr;
  for (const UseFact& u : a.uses)
    if (u.file == a.document && u.begin <= offset && offset <= u.end &&
        (found == nullptr || u.end - u.begin < found->end - found->begin))
      found = &u;
  if (found != nullptr) {
    *name = found->name;
    *place = {found->file, found->begin, found->end, found->spelled};
    return true;
  }
  int item = a.item_at(a.document, offset);
  for (const LabelFact& l : a.labels)
    if (l.item == item && item >= 0 && l.name != "-") {
      *name = l.name;
      *place = definition_place(a, l);
      return true;
    }
  return false;
}

// The same, in the first compile of all that has a label there.
bool label_at(const std::vector<const Analysis*>& all, size_t offset, std::string* name, NamePlace* place) {
  for (const Analysis* a : all)
    if (label_at(*a, offset, name, place)) return true;
  return false;
}

// Why nothing at offset of the document can be renamed: a keyword, a
// number, or no label at all.
std::string no_label_here(const std::vector<const Analysis*>& all, size_t offset) {
  for (const Analysis* a : all) {
    int item = a->item_at(a->document, offset);
    if (item < 0) continue;
    const ItemFact& it = a->items[static_cast<size_t>(item)];
    if (feature_is_keyword(it)) return "'" + it.text + "' is a keyword, not a label";
    uint16_t number = 0;
    if (it.kind == TOKEN_WORD && !it.selector && num_parse(it.text.c_str(), &number))
      return "'" + it.text + "' is the number " + std::to_string(number) + " here, not a label";
  }
  return "there is no label here to rename";
}

// Where place stands, for a message: "file line L, column C", counted as
// the editor shows them.
std::string place_text(const Analysis& a, const NamePlace& place, bool utf8) {
  const SourceFile& f = *a.files[static_cast<size_t>(place.file)];
  const TextPosition p = f.lines.to_position(place.begin, utf8);
  return std::filesystem::path(f.path).filename().string() + " line " + std::to_string(p.line + 1) + ", column " +
         std::to_string(p.character + 1);
}

// Every place where the label name stands in the compiles, each once and
// with the compile that found it, in the order met: with definitions where
// it is defined, then with uses where it is used.
std::vector<std::pair<const Analysis*, NamePlace>> name_places(const std::vector<const Analysis*>& all,
                                                              const std::string& name, bool definitions,
                                                              bool uses) {
  std::vector<std::pair<const Analysis*, NamePlace>> places;
  std::set<std::tuple<std::string, size_t, size_t>> seen;
  auto add = [&](const Analysis* a, const NamePlace& p) {
    if (seen.insert({a->files[static_cast<size_t>(p.file)]->path, p.begin, p.end}).second) places.push_back({a, p});
  };
  if (definitions)
    for (const Analysis* a : all)
      for (const LabelFact& l : a->labels)
        if (l.name == name) add(a, definition_place(*a, l));
  if (uses)
    for (const Analysis* a : all)
      for (const UseFact& u : a->uses)
        if (u.name == name) add(a, {u.file, u.begin, u.end, u.spelled});
  return places;
}

// The label that a rename at offset renames, with the place of its name
// there; false with the reason in *error when there is none, or when a
// place of it is not spelled out in the source, which an edit would miss.
bool rename_target(const std::vector<const Analysis*>& all, size_t offset, bool utf8, std::string* name,
                   NamePlace* here, std::string* error) {
  if (!label_at(all, offset, name, here)) {
    *error = no_label_here(all, offset);
    return false;
  }
  for (const auto& [a, p] : name_places(all, *name, true, true))
    if (!p.spelled) {
      *error = "'" + *name + "' cannot be renamed: at " + place_text(*a, p, utf8) +
               " the source does not spell it out (an escape makes it, or a line end splits it); write it out there "
               "first";
      return false;
    }
  return true;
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
  // A value reads a number before it looks for a label (as -warn says of
  // such a label), so it could never name this one.
  uint16_t number = 0;
  if (num_parse(name.c_str(), &number))
    return "'" + name + "' reads as the number " + std::to_string(number) + " where a value names it";
  return "";
}

json feature_definition(const std::vector<const Analysis*>& all, size_t offset, bool utf8) {
  std::string name;
  NamePlace here{};
  if (label_at(all, offset, &name, &here)) {
    // One place when the configurations agree on it, else each.
    json list = json::array();
    for (const auto& [a, p] : name_places(all, name, true, false))
      list.push_back(location(*a, p.file, p.begin, p.end, utf8));
    if (list.size() == 1) return list[0];
    if (!list.empty()) return list;
  }
  for (const Analysis* a : all) {
    int item = a->item_at(a->document, offset);
    for (const IncludeFact& inc : a->includes)
      if (inc.item == item && item >= 0 && inc.target >= 0) return location(*a, inc.target, 0, 0, utf8);
  }
  return nullptr;
}

json feature_highlights(const std::vector<const Analysis*>& all, size_t offset, bool utf8) {
  std::string name;
  NamePlace here{};
  json list = json::array();
  if (!label_at(all, offset, &name, &here)) return list;
  // The places in the document itself, in its order: a definition is
  // written, a use read.
  const Analysis& first = *all[0];
  const SourceFile& doc = *first.files[static_cast<size_t>(first.document)];
  std::map<size_t, json> marks;
  for (bool definitions : {true, false})
    for (const auto& [a, p] : name_places(all, name, definitions, !definitions))
      if (a->files[static_cast<size_t>(p.file)]->path == doc.path)
        marks.emplace(p.begin, json{{"range", feature_range(doc, p.begin, p.end, utf8)},
                                    {"kind", definitions ? HIGHLIGHT_WRITE : HIGHLIGHT_READ}});
  for (auto& [begin, m] : marks) list.push_back(std::move(m));
  return list;
}

json feature_references(const std::vector<const Analysis*>& all, size_t offset, bool declaration, bool utf8) {
  std::string name;
  NamePlace here{};
  json list = json::array();
  if (!label_at(all, offset, &name, &here)) return list;
  for (const auto& [a, p] : name_places(all, name, declaration, true))
    list.push_back(location(*a, p.file, p.begin, p.end, utf8));
  return list;
}

bool feature_prepare_rename(const std::vector<const Analysis*>& all, size_t offset, bool utf8, json* result,
                            std::string* error) {
  std::string name;
  NamePlace here{};
  if (!rename_target(all, offset, utf8, &name, &here, error)) return false;
  const Analysis& a = *all[0];
  *result = {{"range", feature_range(*a.files[static_cast<size_t>(a.document)], here.begin, here.end, utf8)},
             {"placeholder", name}};
  return true;
}

bool feature_rename(const std::vector<const Analysis*>& all, size_t offset, const std::string& name, bool utf8,
                    json* edit, std::string* error) {
  std::string old;
  NamePlace here{};
  if (!rename_target(all, offset, utf8, &old, &here, error)) return false;
  *error = label_name_problem(name);
  if (!error->empty()) return false;
  for (const Analysis* a : all)
    if (name != old && a->find_label(name) >= 0) {
      *error = "the label '" + name + "' is already defined";
      return false;
    }
  // Each place once, in the order of the file.
  std::map<std::string, std::map<size_t, json>> changes;
  for (const auto& [a, p] : name_places(all, old, true, true)) {
    const SourceFile& f = *a->files[static_cast<size_t>(p.file)];
    changes[path_to_uri(f.path)][p.begin] = {{"range", feature_range(f, p.begin, p.end, utf8)}, {"newText", name}};
  }
  json files = json::object();
  for (auto& [uri, edits] : changes)
    for (auto& [begin, e] : edits) files[uri].push_back(e);
  *edit = {{"changes", files}};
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
    if (feature_begins_statement(it)) {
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
