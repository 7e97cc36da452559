// The scan of the workspace folder and the includers of a file.
#include "workspace.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Only s is lowered, so tail must be given in lower case.
bool ends_nocase(const std::string& s, const char* tail) {
  size_t n = std::char_traits<char>::length(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; i++) {
    char c = s[s.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

// The sources whose compiles read path, in scans and open documents alike.
std::set<std::string> includers(const std::string& path, const Reads& a, const Reads& b) {
  std::set<std::string> found;
  for (const Reads* reads : {&a, &b})
    for (const auto& [source, read] : *reads)
      if (source != path && read.count(path) > 0) found.insert(source);
  return found;
}

}  // namespace

bool workspace_takes(const std::string& path) { return ends_nocase(path, ".src") || ends_nocase(path, ".inc"); }

std::vector<LabelSymbol> workspace_label_symbols(const Analysis& a) {
  std::vector<LabelSymbol> list;
  // Names of the tables met so far, by table number. An entry takes its container from here, so it
  // stays empty unless the label of its table came earlier in a.labels.
  std::map<int, std::string> tables;
  for (const LabelFact& l : a.labels) {
    if (l.is_table && l.name != "-") tables[l.table] = l.name;
    if (l.name == "-" || l.item < 0) continue;
    const ItemFact& it = a.items[static_cast<size_t>(l.item)];
    const SourceFile& f = *a.files[static_cast<size_t>(it.file)];
    LabelSymbol s{l.name, l.is_table ? "" : tables[l.table], f.path, l.is_table, l.is_table ? l.table : l.entry,
                  {}, {}};
    // Index 0 holds the UTF-16 position and index 1 the byte position; feature_workspace_symbols
    // picks by the same index.
    for (int utf8 = 0; utf8 < 2; utf8++) {
      s.begin[utf8] = f.lines.to_position(it.begin, utf8 == 1);
      s.end[utf8] = f.lines.to_position(it.end, utf8 == 1);
    }
    list.push_back(s);
  }
  return list;
}

void Workspace::reset() {
  scanned_ = false;
  reads_.clear();
  symbols_.clear();
  symbol_owners_.clear();
}

const std::map<std::string, std::vector<LabelSymbol>>& Workspace::symbols(const CheckSettings& settings) {
  if (!scanned_) scan(settings);
  return symbols_;
}

void Workspace::scan_file(const std::string& path, const CheckSettings& settings) {
  std::string text;
  // A file that cannot be read loses its reads, its symbols and its ownership, so a deleted source
  // leaves no stale entry of its own.
  if (!analysis_read_disk(path, SCAN_FILE_MAX, &text)) {
    reads_.erase(path);
    symbols_.erase(path);
    symbol_owners_.erase(path);
    return;
  }
  // The scan compiles for one configuration only, the first of the settings, or 'a' when they list
  // none.
  char config = settings.configurations.empty() ? 'a' : settings.configurations[0];
  auto a = analyze(path, text, config, settings, [](const std::string&) -> const std::string* { return nullptr; });
  std::set<std::string>& read = reads_[path];
  read.clear();
  for (size_t i = 1; i < a->files.size(); i++) read.insert(a->files[i]->path);
  // The labels of each file read, kept once per file: from the compile
  // that gave them last, unless another compile gives that file more (an
  // include file compiled by itself stops at the first label of its
  // includers that it uses).
  std::map<std::string, std::vector<LabelSymbol>> by_file;
  // Gives every file read a list, even an empty one, so that a file whose labels are all gone
  // still has its old list replaced below.
  for (const auto& f : a->files) by_file[f->path];
  for (LabelSymbol& s : workspace_label_symbols(*a)) by_file[s.path].push_back(std::move(s));
  for (auto& [file, list] : by_file) {
    auto owner = symbol_owners_.find(file);
    // The owner may replace its list even with a shorter one; another source must bring strictly
    // more labels. If one source gave a file 5 labels, a second that also finds 5 changes nothing,
    // and one that finds 6 becomes the owner.
    if (owner == symbol_owners_.end() || owner->second == path || list.size() > symbols_[file].size()) {
      symbols_[file] = std::move(list);
      symbol_owners_[file] = path;
    }
  }
}

void Workspace::scan(const CheckSettings& settings) {
  // Set before the walk, so a folder that cannot be opened leaves an empty index and is not tried
  // again until reset.
  scanned_ = true;
  reads_.clear();
  symbols_.clear();
  symbol_owners_.clear();
  std::error_code ec;
  fs::recursive_directory_iterator it(settings.workspace, fs::directory_options::skip_permission_denied, ec);
  std::vector<std::string> sources;
  size_t entries = 0;
  for (; !ec && it != fs::recursive_directory_iterator() && sources.size() < SCAN_SOURCES_MAX &&
         entries++ < SCAN_ENTRIES_MAX;
       it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    // Kept apart from ec, so an entry whose type cannot be read is passed over without ending the
    // walk.
    std::error_code kind;
    if (entry.is_directory(kind)) {
      if (!name.empty() && name[0] == '.') it.disable_recursion_pending();
      // Entries directly in the workspace have depth 0, so with a limit of 3 the walk sees depths
      // 0 to 2.
      if (it.depth() + 1 >= SCAN_DEPTH_MAX) it.disable_recursion_pending();
      continue;
    }
    if (entry.is_regular_file(kind) && workspace_takes(name))
      sources.push_back(analysis_path(entry.path().string(), settings.workspace));
  }
  for (const std::string& source : sources) scan_file(source, settings);
}

void Workspace::changed(const std::string& path, const CheckSettings& settings) {
  if (!scanned_) return;
  // Collected before any file is scanned again, as scan_file rewrites the reads_ this answer comes
  // from.
  std::set<std::string> again = includers(path, reads_, Reads{});
  // A new file gets in by its extension; one scanned before is taken again whatever its name,
  // which also lets scan_file drop it once it is gone.
  if (workspace_takes(path) || reads_.count(path) > 0) again.insert(path);
  for (const std::string& source : again) scan_file(source, settings);
}

Contexts Workspace::contexts(const std::string& path, const CheckSettings& settings, const Reads& open_reads) {
  if (!scanned_) scan(settings);
  Contexts c;
  std::set<std::string> direct = includers(path, reads_, open_reads);
  c.direct.assign(direct.begin(), direct.end());
  // Up through the includers to the sources that nothing includes.
  std::set<std::string> seen = {path};
  std::vector<std::string> todo(direct.begin(), direct.end());
  std::set<std::string> tops;
  while (!todo.empty()) {
    std::string file = todo.back();
    todo.pop_back();
    // Each file is climbed from once, so includes that form a circle end the loop. If the circle
    // has no includer outside it, tops stays empty while direct does not.
    if (!seen.insert(file).second) continue;
    std::set<std::string> up = includers(file, reads_, open_reads);
    // When a.src reads b.inc and c.inc, and b.inc reads c.inc, then c.inc has both as direct
    // includers but only a.src as a top.
    if (up.empty()) tops.insert(file);
    for (const std::string& u : up) todo.push_back(u);
  }
  c.tops.assign(tops.begin(), tops.end());
  return c;
}
