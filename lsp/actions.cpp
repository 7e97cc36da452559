// The quick fixes of a document's diagnostics: the core's fix-its, and a
// definition for a label that is not found.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "charset.h"
#include "labels.h"
#include "lsp_features.h"
#include "parse_state.h"
#include "publish.h"
#include "uri.h"

using nlohmann::json;

namespace {

// The kind of every action offered here.
constexpr char QUICKFIX[] = "quickfix";
// The value a new entry takes until the user writes its own: a number,
// which every place that names a label takes.
constexpr char PLACEHOLDER[] = "0";

// True when text can go into the protocol as it is: the JSON of a message
// holds UTF-8 only, and a byte of another code page would reach the
// editor as another character.
bool is_utf8(const std::string& text) {
  CharsetJudge judge;
  charset_judge_start(&judge);
  charset_judge_feed(&judge, reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  return charset_judge_end(&judge);
}

// The byte offset in file of the compile's line and column (from 1).
size_t offset_of(const SourceFile& file, int line, int column) {
  return std::min(file.lines.line_start(line) + static_cast<size_t>(column > 0 ? column - 1 : 0), file.text.size());
}

// A WorkspaceEdit that puts text in place of the bytes begin to end of file.
json edit_of(const SourceFile& file, size_t begin, size_t end, const std::string& text, bool utf8) {
  return {{"changes", {{path_to_uri(file.path), json::array({{{"range", feature_range(file, begin, end, utf8)},
                                                              {"newText", text}}})}}}};
}

// What a fix-it does, as its action's title.
std::string fixit_title(const std::string& old_text, const std::string& new_text) {
  if (old_text.empty()) return "Insert '" + new_text + "'";
  if (new_text.empty()) return "Remove '" + old_text + "'";
  return "Change '" + old_text + "' to '" + new_text + "'";
}

// One action offered.
struct Action {
  std::string title;
  json edit;
};

// The fix-its of d (of compile a) as actions; none when its file is not
// one the compile read.
void fixit_actions(const Analysis& a, const CompileDiag& d, bool utf8, std::vector<Action>* out) {
  const int f = a.file_named(d.file);
  if (f < 0 || d.line <= 0) return;
  const SourceFile& file = *a.files[static_cast<size_t>(f)];
  for (const CompileFixit& x : d.fixits) {
    const size_t begin = offset_of(file, x.line, x.column);
    const size_t end = std::min(begin + static_cast<size_t>(std::max(x.length, 0)), file.text.size());
    const std::string old_text = file.text.substr(begin, end - begin);
    if (!is_utf8(x.text) || !is_utf8(old_text)) continue;
    out->push_back({fixit_title(old_text, x.text), edit_of(file, begin, end, x.text, utf8)});
  }
}

// True when d is about nothing but its own item: each of
// its notes stands where it does. A note elsewhere (the entry whose value
// was forgotten, so that the next line's name was read as its value; a
// string that ran on over its line end) says that the name is no value
// that was meant, and no new label mends that.
bool only_here(const CompileDiag& d) {
  for (const CompileNote& n : d.notes)
    if (n.file != d.file || n.line != d.line || n.column != d.column) return false;
  return true;
}

// The action that defines the label that d (of compile a) does not find,
// as a new entry of the table open at its use; false when there is none to
// offer. A label is found only when it is defined before its use, so the
// entry goes in front of the entry that the use is in: the last label
// defined, since the compile stopped at the use. It takes the placeholder
// value; the entries after it in its table take the next numbers. The
// action is offered only when the text with it compiles past the use
// (recompile) and does not then stop at a definition of the name further
// on, which the compile could not see.
bool define_action(const Analysis& a, const CompileDiag& d, bool utf8, const Recompile& recompile, Action* out) {
  char name[LABEL_LENGTH + 2];
  if (!label_not_found_name(d.text.c_str(), name, sizeof name) || !label_name_valid(name) || !only_here(d))
    return false;
  const int f = a.file_named(d.file);
  if (f < 0 || d.line <= 0 || a.labels.empty()) return false;
  const LabelFact& entry = a.labels.back();
  if (entry.is_table || entry.item < 0) return false;
  const ItemFact& it = a.items[static_cast<size_t>(entry.item)];
  const SourceFile& file = *a.files[static_cast<size_t>(f)];
  if (it.file != f || it.begin > offset_of(file, d.line, d.column)) return false;
  std::string table = std::to_string(entry.table);
  for (const LabelFact& l : a.labels)
    if (l.is_table && l.table == entry.table && l.name != "-") table = l.name;
  // On a line of its own, indented as the entry, when the entry begins its
  // line; else in front of it on its line.
  const std::string& text = file.text;
  size_t line_start = it.begin;
  while (line_start > 0 && (text[line_start - 1] == ' ' || text[line_start - 1] == '\t')) line_start--;
  size_t at = it.begin;
  std::string insert = std::string(name) + " " + PLACEHOLDER + " ";
  if (line_start == 0 || text[line_start - 1] == '\n') {
    const size_t line_end = text.find('\n', it.begin);
    const bool crlf = line_end != std::string::npos && line_end > 0 && text[line_end - 1] == '\r';
    insert = text.substr(line_start, it.begin - line_start) + name + " " + PLACEHOLDER + (crlf ? "\r\n" : "\n");
    at = line_start;
  }
  // The text with the entry, compiled again as a was.
  std::string edited = text;
  edited.insert(at, insert);
  const std::unique_ptr<Analysis> probe = recompile(a, f, edited);
  if (probe == nullptr) return false;
  bool found = false;
  for (const UseFact& u : probe->uses) found = found || u.name == name;
  const bool stops_at_definition = !probe->completed && !probe->items.empty() && probe->items.back().text == name &&
                                   (probe->items.back().state == EXPENTNAME || probe->items.back().state == EXPTABNAME);
  if (!found || stops_at_definition) return false;
  out->title = "Define label '" + std::string(name) + "' in table " + table;
  out->edit = edit_of(file, at, at, insert, utf8);
  return true;
}

// True when the client's only filter takes kind: an entry that is the kind
// or a kind above it ("" takes every one).
bool wanted(const std::vector<std::string>* only, const std::string& kind) {
  if (only == nullptr) return true;
  for (const std::string& k : *only)
    if (k.empty() || kind == k || kind.compare(0, k.size() + 1, k + ".") == 0) return true;
  return false;
}

}  // namespace

json feature_code_actions(const Compiles& compiles, size_t begin, size_t end, const std::vector<std::string>* only,
                          bool utf8, const Recompile& recompile) {
  json actions = json::array();
  if (!wanted(only, QUICKFIX)) return actions;
  for (const ShownDiag& s : publish_shown(compiles, utf8)) {
    if (s.end < begin || end < s.begin) continue;
    // Each fix once, whichever configurations give it.
    std::vector<Action> fixes;
    std::set<std::string> seen;
    auto take = [&](const Action& x) {
      if (seen.insert(x.edit.dump(-1, ' ', false, json::error_handler_t::replace)).second) fixes.push_back(x);
    };
    for (const auto& [a, d] : s.from) {
      std::vector<Action> own;
      fixit_actions(*a, *d, utf8, &own);
      for (const Action& x : own) take(x);
    }
    const bool preferred = fixes.size() == 1;
    // A label not found that no fix-it mends: its definition, as the first
    // compile that has a place for it makes it.
    if (fixes.empty()) {
      for (const auto& [a, d] : s.from) {
        Action define;
        if (!define_action(*a, *d, utf8, recompile, &define)) continue;
        take(define);
        break;
      }
    }
    for (const Action& x : fixes) {
      json action = {{"title", x.title}, {"kind", QUICKFIX}, {"diagnostics", json::array({s.diagnostic})},
                     {"edit", x.edit}};
      if (preferred) action["isPreferred"] = true;
      actions.push_back(std::move(action));
    }
  }
  return actions;
}
