// The diagnostics of a document's compiles, placed and merged.
#include "publish.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "lsp_features.h"
#include "uri.h"

using nlohmann::json;

namespace {

std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// The diagnostic d of compile a as the document shows it, or null when it
// belongs to another file.
json placed(const Analysis& a, const CompileDiag& d, bool utf8) {
  const int doc = a.document;
  const SourceFile& shown = *a.files[static_cast<size_t>(doc)];
  int file = a.file_named(d.file);
  std::string message = d.text;
  int line = d.line, column = d.column, length = d.length;
  if (file < 0) {
    // About another file (the header): at the item the compile was at.
    if (!d.file.empty()) message = d.file + " line " + std::to_string(d.line) + ": " + message;
    file = a.file_named(d.at_file);
    if (file < 0) file = 0;
    line = d.at_line;
    column = d.at_column;
    length = d.at_length;
  }
  if (file != doc && doc != 0) return nullptr;
  const SourceFile& place = *a.files[static_cast<size_t>(file)];
  size_t begin = 0, end = 0;
  if (line > 0) {
    begin = place.lines.line_start(line) + (column > 0 ? static_cast<size_t>(column - 1) : 0);
    end = column > 0 ? begin + static_cast<size_t>(length > 0 ? length : 1)
                     : place.lines.line_start(line) + place.lines.line_length(line);
    end = std::min(end, place.text.size());
    begin = std::min(begin, end);
  }
  json range = feature_range(place, begin, end, utf8);
  json related;
  if (file != doc) {
    // In an include file: shown at the include statement that opened it.
    related = json::array({{{"location", {{"uri", path_to_uri(place.path)}, {"range", range}}}, {"message", d.text}}});
    message = std::filesystem::path(place.path).filename().string() + " line " + std::to_string(line) + ": " + message;
    range = feature_range(shown, 0, 0, utf8);
    for (const IncludeFact& inc : a.includes)
      if (inc.target == file && inc.item >= 0 && a.items[static_cast<size_t>(inc.item)].file == doc) {
        const ItemFact& it = a.items[static_cast<size_t>(inc.item)];
        range = feature_range(shown, it.begin, it.end, utf8);
        break;
      }
  }
  json diagnostic = {{"range", range}, {"severity", d.warning ? 2 : 1}, {"source", "tabforge"}, {"message", message}};
  if (!related.is_null()) diagnostic["relatedInformation"] = related;
  return diagnostic;
}

}  // namespace

json publish_diagnostics(const std::string& uri, long long version, const Compiles& compiles, bool utf8) {
  // Each diagnostic once, with the configurations that give it.
  struct Seen {
    json diagnostic;       // without the configurations
    std::string letters;  // the configurations that give it
  };
  std::vector<Seen> seen;
  std::map<std::string, size_t> index;
  std::string checked;  // every configuration checked
  for (const auto& a : compiles) {
    if (checked.find(a->config) == std::string::npos) checked += a->config;
    if (a->document < 0) continue;
    for (const CompileDiag& d : a->diags) {
      json diagnostic = placed(*a, d, utf8);
      if (diagnostic.is_null()) continue;
      std::string key = dump(diagnostic);
      auto found = index.find(key);
      if (found == index.end()) {
        index[key] = seen.size();
        seen.push_back({diagnostic, std::string(1, a->config)});
      } else if (seen[found->second].letters.find(a->config) == std::string::npos) {
        seen[found->second].letters += a->config;
      }
    }
  }
  json list = json::array();
  for (Seen& s : seen) {
    if (s.letters.size() < checked.size()) {
      std::string which = s.letters.size() == 1 ? " (configuration " : " (configurations ";
      for (size_t i = 0; i < s.letters.size(); i++) which += (i > 0 ? ", " : "") + std::string(1, s.letters[i]);
      s.diagnostic["message"] = s.diagnostic["message"].get<std::string>() + which + ")";
    }
    list.push_back(s.diagnostic);
  }
  return {{"uri", uri}, {"version", version}, {"diagnostics", list}};
}
