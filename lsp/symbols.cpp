// The symbols of the workspace: the table and entry labels of its sources
// and their includes, matched by a query as a fuzzy prefix.
#include <set>
#include <utility>

#include "lsp_features.h"
#include "uri.h"

using nlohmann::json;

namespace {

// The kinds of symbol of the protocol, as the outline gives them.
constexpr int KIND_TABLE = 23;
constexpr int KIND_ENTRY = 8;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when the characters of query stand in name in their order, the
// first at its start, letter case aside; an empty query matches every name.
bool fuzzy_prefix(const std::string& query, const std::string& name) {
  if (query.empty()) return true;
  if (name.empty() || lower(name[0]) != lower(query[0])) return false;
  size_t at = 1;
  for (size_t q = 1; q < query.size(); q++) {
    while (at < name.size() && lower(name[at]) != lower(query[q])) at++;
    if (at == name.size()) return false;
    at++;
  }
  return true;
}

}  // namespace

json feature_workspace_symbols(const std::string& query, const std::vector<const std::vector<LabelSymbol>*>& lists,
                               bool utf8) {
  json found = json::array();
  // A label of a file that many sources include comes once.
  std::set<std::pair<std::string, std::pair<int, int>>> seen;
  const int unit = utf8 ? 1 : 0;
  for (const std::vector<LabelSymbol>* list : lists)
    for (const LabelSymbol& s : *list) {
      if (!fuzzy_prefix(query, s.name)) continue;
      if (!seen.insert({s.path, {s.begin[unit].line, s.begin[unit].character}}).second) continue;
      json range = {{"start", {{"line", s.begin[unit].line}, {"character", s.begin[unit].character}}},
                    {"end", {{"line", s.end[unit].line}, {"character", s.end[unit].character}}}};
      json symbol = {{"name", s.name},
                     {"kind", s.is_table ? KIND_TABLE : KIND_ENTRY},
                     {"location", {{"uri", path_to_uri(s.path)}, {"range", range}}}};
      if (!s.container.empty()) symbol["containerName"] = s.container;
      found.push_back(symbol);
    }
  return found;
}
