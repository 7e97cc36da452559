// The diagnostics of a document's compiles, placed and merged.
#include "publish.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "lsp_features.h"
#include "uri.h"

using nlohmann::json;

namespace {

// Bytes that are not valid UTF-8 are replaced in the output; nlohmann's default handler would
// throw on them.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// The byte span in file of the compile's place line, column and length (a
// column of 0: the whole line).
void span_of(const SourceFile& file, int line, int column, int length, size_t* begin, size_t* end) {
  *begin = 0;
  *end = 0;
  // Without a line the span stays empty at offset 0. Otherwise, for a line starting at offset 100,
  // column 5 and length 3 give 104 to 107, and length 0 still covers one byte, 104 to 105. Both
  // ends are then cut to the text's size.
  if (line <= 0) return;
  *begin = file.lines.line_start(line) + (column > 0 ? static_cast<size_t>(column - 1) : 0);
  *end = column > 0 ? *begin + static_cast<size_t>(length > 0 ? length : 1)
                    : file.lines.line_start(line) + file.lines.line_length(line);
  *end = std::min(*end, file.text.size());
  *begin = std::min(*begin, *end);
}

json related(const std::string& uri, const json& range, const std::string& message) {
  return {{"location", {{"uri", uri}, {"range", range}}}, {"message", message}};
}

// The diagnostic d of compile a as the document shows it, with its span
// there, or false when it belongs to another file.
bool placed(const Analysis& a, const CompileDiag& d, bool utf8, ShownDiag* out) {
  // Used as an index unchecked, so the caller must have passed over compiles whose document is
  // negative.
  const int doc = a.document;
  const SourceFile& shown = *a.files[static_cast<size_t>(doc)];
  int file = a.file_named(d.file);
  std::string message = d.text;
  int line = d.line, column = d.column, length = d.length;
  if (file < 0) {
    // About another file (the header): at the item the compile was at.
    if (!d.file.empty()) message = d.file + " line " + std::to_string(d.line) + ": " + message;
    // When the item's file is not found either, the place falls back to file 0, the compile's
    // source.
    file = a.file_named(d.at_file);
    if (file < 0) file = 0;
    line = d.at_line;
    column = d.at_column;
    length = d.at_length;
  }
  // Past this line a file other than the document's means that the document is the source itself,
  // file 0.
  if (file != doc && doc != 0) return false;
  const SourceFile& place = *a.files[static_cast<size_t>(file)];
  size_t begin = 0, end = 0;
  span_of(place, line, column, length, &begin, &end);
  json range = feature_range(place, begin, end, utf8);
  json information = json::array();
  if (file != doc) {
    // In an include file: shown at the include statement that opened it.
    information.push_back(related(path_to_uri(place.path), range, d.text));
    message = std::filesystem::path(place.path).filename().string() + " line " + std::to_string(line) + ": " + message;
    // The span stays at the document's start when no include statement of the document itself
    // opened the file, as with an include nested in another one.
    begin = end = 0;
    for (const IncludeFact& inc : a.includes)
      if (inc.target == file && inc.item >= 0 && a.items[static_cast<size_t>(inc.item)].file == doc) {
        const ItemFact& it = a.items[static_cast<size_t>(inc.item)];
        begin = it.begin;
        end = it.end;
        // A file included more than once is shown at its first include in the list.
        break;
      }
    range = feature_range(shown, begin, end, utf8);
  }
  for (const CompileNote& n : d.notes) {
    const int f = a.file_named(n.file);
    if (f < 0 || n.line <= 0) {
      information.push_back(related(path_to_uri(shown.path), range, n.text));
      continue;
    }
    size_t b = 0, e = 0;
    span_of(*a.files[static_cast<size_t>(f)], n.line, n.column, n.length, &b, &e);
    information.push_back(related(path_to_uri(a.files[static_cast<size_t>(f)]->path),
                                  feature_range(*a.files[static_cast<size_t>(f)], b, e, utf8), n.text));
  }
  out->diagnostic = {{"range", range}, {"severity", d.warning ? 2 : 1}, {"source", "tabforge"}, {"message", message}};
  if (!information.empty()) out->diagnostic["relatedInformation"] = information;
  out->begin = begin;
  out->end = end;
  return true;
}

}  // namespace

std::vector<ShownDiag> publish_shown(const Compiles& compiles, bool utf8) {
  // Each diagnostic once, with the configurations that give it.
  std::vector<ShownDiag> seen;
  // Runs parallel to seen: both grow together, and index holds the position shared by the two.
  std::vector<std::string> letters;  // the configurations that give each
  std::map<std::string, size_t> index;
  std::string checked;  // every configuration checked
  for (const auto& a : compiles) {
    // Counted before the skip below, so a configuration whose compile lacks the document still
    // counts as checked.
    if (checked.find(a->config) == std::string::npos) checked += a->config;
    if (a->document < 0) continue;
    for (const CompileDiag& d : a->diags) {
      ShownDiag shown;
      if (!placed(*a, d, utf8, &shown)) continue;
      // The whole diagnostic is the key, so equal messages with different ranges or related
      // information stay apart. The configuration suffix has to wait until after this loop, or it
      // would change what is compared.
      std::string key = dump(shown.diagnostic);
      auto found = index.find(key);
      if (found == index.end()) {
        index[key] = seen.size();
        // These pointers lead into compiles, which must outlive the result.
        shown.from.emplace_back(a.get(), &d);
        seen.push_back(std::move(shown));
        letters.emplace_back(1, a->config);
        continue;
      }
      seen[found->second].from.emplace_back(a.get(), &d);
      // Several sources can give the same diagnostic under one configuration, and its letter is
      // kept once.
      if (letters[found->second].find(a->config) == std::string::npos) letters[found->second] += a->config;
    }
  }
  for (size_t k = 0; k < seen.size(); k++) {
    const std::string& l = letters[k];
    // Neither string repeats a letter and l draws only on those in checked, so comparing sizes is
    // enough. With "ABC" checked, "AC" adds " (configurations A, C)" and "ABC" adds nothing.
    if (l.size() >= checked.size()) continue;
    std::string which = l.size() == 1 ? " (configuration " : " (configurations ";
    for (size_t i = 0; i < l.size(); i++) which += (i > 0 ? ", " : "") + std::string(1, l[i]);
    seen[k].diagnostic["message"] = seen[k].diagnostic["message"].get<std::string>() + which + ")";
  }
  return seen;
}

json publish_diagnostics(const std::string& uri, long long version, const Compiles& compiles, bool utf8) {
  json list = json::array();
  // An empty list is still sent, which clears what the editor showed before.
  for (ShownDiag& s : publish_shown(compiles, utf8)) list.push_back(std::move(s.diagnostic));
  return {{"uri", uri}, {"version", version}, {"diagnostics", list}};
}
