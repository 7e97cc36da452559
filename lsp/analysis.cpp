// A compile in memory with the core's observer and include provider.
#include "analysis.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "compile.h"
#include "events.h"
#include "file.h"
#include "glyphs.h"
#include "image.h"
#include "lexer.h"
#include "parser.h"
#include "position.h"
#include "reader.h"
#include "resformat.h"
#include "settings.h"
#include "token.h"

namespace fs = std::filesystem;

namespace {

// Largest include file read from the disk.
constexpr std::uintmax_t DISK_FILE_MAX = std::uintmax_t{64} << 20;

// What the callbacks of the running compile work on.
struct RunState {
  Analysis* a = nullptr;              // the compile's findings
  const CheckSettings* settings = nullptr;
  const OpenText* open_text = nullptr;
  int current = 0;                    // the file being read
};

RunState run;

// The file being read, by the name the compile shows.
int current_file() {
  const char* name = src_file_name();
  if (run.a->files[static_cast<size_t>(run.current)]->path == name) return run.current;
  int i = run.a->file_index(name);
  run.current = i < 0 ? 0 : i;
  return run.current;
}

void on_item(int kind, const char* text, uint32_t offset) {
  int f = current_file();
  const SourceFile& file = *run.a->files[static_cast<size_t>(f)];
  size_t begin = std::min<size_t>(offset, file.text.size());
  run.a->items.push_back({f, begin, lex_item_end(file.text, begin), kind, text, parser_state()});
}

int last_item() { return static_cast<int>(run.a->items.size()) - 1; }

void on_defined(const char* name, bool is_table, int table, int entry) {
  run.a->labels.push_back({name, is_table, table, entry, last_item()});
}

void on_used(const char* name, int value) {
  int item = last_item();
  if (item < 0) return;
  const ItemFact& it = run.a->items[static_cast<size_t>(item)];
  UseFact use{name, value, item, it.file, it.begin, it.end};
  if (it.kind == TOKEN_STRING) {
    // A ^! in a key sequence: the name behind the k-th ^! of this string
    // that names it.
    int earlier = 0;
    for (auto u = run.a->uses.rbegin(); u != run.a->uses.rend() && u->item == item; ++u)
      if (u->name == name) earlier++;
    const std::string& text = run.a->files[static_cast<size_t>(it.file)]->text;
    std::string pattern = std::string("^!") + name;
    size_t at = it.begin;
    for (int k = 0; k <= earlier; k++) {
      at = text.find(pattern, k == 0 ? at : at + 1);
      if (at == std::string::npos || at >= it.end) break;
    }
    if (at != std::string::npos && at < it.end) {
      use.begin = at + 2;
      use.end = at + pattern.size();
    }
  }
  run.a->uses.push_back(use);
}

void on_include(const char*, const char* opened) {
  int target = run.a->file_index(opened);
  run.a->includes.push_back({last_item(), target});
  run.current = target < 0 ? 0 : target;
}

const CompileEvents OBSERVER = {on_item, on_defined, on_used, on_include};

// Reads a regular file of the disk whole; false when it is not one or is
// too large.
bool read_disk(const std::string& path, std::string* text) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > DISK_FILE_MAX || ec) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Makes path absolute against the workspace folder, in its plain form.
std::string resolve(const std::string& path) {
  fs::path p(path);
  if (p.is_relative()) p = fs::path(run.settings->workspace) / p;
  return p.lexically_normal().string();
}

// The file at path, read into the analysis; its index, or -1.
int take_file(const std::string& path) {
  int known = run.a->file_index(path);
  if (known >= 0) return known;
  auto file = std::make_unique<SourceFile>();
  file->path = path;
  if (const std::string* open = (*run.open_text)(path)) {
    file->text = *open;
  } else if (!read_disk(path, &file->text)) {
    return -1;
  }
  file->lines.build(&file->text);
  run.a->files.push_back(std::move(file));
  return static_cast<int>(run.a->files.size()) - 1;
}

// The include provider: the name as tabforge finds it, from the workspace
// folder, beside the including file, then in the -i directories; an open
// document's text in place of its file.
bool provide(const char* name, const char* including, const char** opened, const char** text, int* length) {
  std::vector<std::string> places;
  fs::path written(name);
  if (name[0] == 0) return false;
  places.push_back(resolve(name));
  if (written.is_relative()) {
    fs::path dir = fs::path(including).parent_path();
    if (!dir.empty()) places.push_back(resolve((dir / written).string()));
    for (const std::string& d : run.settings->include_dirs) places.push_back(resolve((fs::path(d) / written).string()));
  }
  for (const std::string& place : places) {
    int f = take_file(place);
    if (f < 0) continue;
    const SourceFile& file = *run.a->files[static_cast<size_t>(f)];
    *opened = file.path.c_str();
    *text = file.text.data();
    *length = static_cast<int>(std::min<size_t>(file.text.size(), 0x7FFFFFFF));
    return true;
  }
  return false;
}

// Where the compile is, for a diagnostic without a place of its own: the
// last item's place; before any, the document without a line.
void where(std::string* file, int* line, int* column, int* length) {
  int item = last_item();
  if (item < 0) {
    *file = run.a->files[0]->path;
    *line = 0;
    *column = 0;
    *length = 0;
    return;
  }
  const ItemFact& it = run.a->items[static_cast<size_t>(item)];
  const SourceFile& f = *run.a->files[static_cast<size_t>(it.file)];
  *file = f.path;
  *line = f.lines.line_of(it.begin);
  *column = static_cast<int>(it.begin - f.lines.line_start(*line)) + 1;
  *length = static_cast<int>(std::max<size_t>(it.end - it.begin, 1));
}

// The core names a diagnostic's file as it opens on disk: for a name that
// no file on disk has, that is the file the target system's spelling rules
// find, if any. Such a name goes back to the file the compile read.
void own_file_names(Analysis* a) {
  std::map<std::string, std::string> known;  // shown name -> the compile's, or empty for another file
  for (CompileDiag& d : a->diags) {
    if (d.file.empty() || a->file_index(d.file) >= 0) continue;
    auto found = known.find(d.file);
    if (found == known.end()) {
      std::string own;
      for (const auto& f : a->files) {
        int handle = file_open(f->path.c_str(), FILE_READ_ONLY);
        if (handle < 0) continue;
        bool same = d.file == file_opened_name();
        file_close(handle);
        if (same) {
          own = f->path;
          break;
        }
      }
      found = known.emplace(d.file, own).first;
    }
    if (!found->second.empty()) d.file = found->second;
  }
}

// The settings of the core for this compile; pointers into strings that
// outlive it.
void apply_settings(const std::string& path, char config, const CheckSettings& s, std::string* header_path) {
  settings_reset();
  Settings& t = settings_edit();
  t.source_name = path.c_str();
  t.config_char = config;
  t.code_page = s.has_code_page ? s.code_page.c_str() : nullptr;
  t.language = s.has_language ? s.language.c_str() : nullptr;
  t.warn = s.warn;
  t.quiet = true;
  t.new_header = s.header.empty();
  if (!s.header.empty()) {
    *header_path = resolve(s.header);
    if (header_path->size() < sizeof t.header_name) {
      std::copy(header_path->begin(), header_path->end(), t.header_name);
      t.header_name[header_path->size()] = 0;
    } else {
      t.new_header = true;
    }
  }
}

}  // namespace

int Analysis::file_index(const std::string& path) const {
  for (size_t i = 0; i < files.size(); i++)
    if (files[i]->path == path) return static_cast<int>(i);
  return -1;
}

int Analysis::item_at(int file, size_t offset) const {
  for (size_t i = 0; i < items.size(); i++) {
    const ItemFact& it = items[i];
    if (it.file == file && it.begin <= offset && offset <= it.end && it.end > it.begin) {
      // At the boundary of two items the one that begins there wins.
      if (offset == it.end && i + 1 < items.size() && items[i + 1].file == file && items[i + 1].begin == offset)
        continue;
      return static_cast<int>(i);
    }
  }
  return -1;
}

int Analysis::find_label(const std::string& name) const {
  for (size_t i = 0; i < labels.size(); i++)
    if (labels[i].name == name && name != "-") return static_cast<int>(i);
  return -1;
}

namespace {

int word_at(const std::vector<unsigned char>& image, int offset) {
  if (offset < 0 || static_cast<size_t>(offset) + 1 >= image.size()) return -1;
  return image[static_cast<size_t>(offset)] | (image[static_cast<size_t>(offset) + 1] << 8);
}

}  // namespace

int Analysis::entry_count(int table) const {
  if (table < 0 || table >= RESFILE_MAX_TABLES) return 0;
  int directory = word_at(image, resfile_slot_offset(table));
  int count = word_at(image, directory);
  return directory <= 0 || count <= 0 ? 0 : count - 1;
}

std::vector<unsigned char> Analysis::entry_bytes(int table, int entry) const {
  if (table < 0 || table >= RESFILE_MAX_TABLES || entry < 0 || entry >= entry_count(table)) return {};
  int directory = word_at(image, resfile_slot_offset(table));
  int begin = word_at(image, directory + 2 + 2 * entry);
  int end = word_at(image, directory + 4 + 2 * entry);
  if (begin < 0 || end < begin || static_cast<size_t>(end) > image.size()) return {};
  return std::vector<unsigned char>(image.begin() + begin, image.begin() + end);
}

std::unique_ptr<Analysis> analyze(const std::string& path, const std::string& text, char config,
                                  const CheckSettings& settings, const OpenText& open_text) {
  auto a = std::make_unique<Analysis>();
  a->config = config;
  auto top = std::make_unique<SourceFile>();
  top->path = path;
  top->text = text;
  top->lines.build(&top->text);
  a->files.push_back(std::move(top));

  run.a = a.get();
  run.settings = &settings;
  run.open_text = &open_text;
  run.current = 0;
  std::string header_path;
  apply_settings(path, config, settings, &header_path);
  events_set(&OBSERVER);
  source_set_provider(provide);
  diag_bridge_begin(&a->diags, where);
  const SourceFile& doc = *a->files[0];
  int length = static_cast<int>(std::min<size_t>(doc.text.size(), 0x7FFFFFFF));
  a->completed = compile_memory(path.c_str(), doc.text.data(), length);
  a->final_state = parser_state();
  a->image.assign(image_data(), image_data() + image_position());
  const unsigned char* font = glyph_font_map();
  std::copy(font, font + FONT_MAP_SIZE, a->font_map);
  for (int code = 0; code < 256; code++) {
    a->aliases[code][0] = glyph_alias(code)[0];
    a->aliases[code][1] = glyph_alias(code)[1];
  }
  source_set_provider(nullptr);
  events_set(nullptr);
  compile_reset();  // closes a header file left open by a failed check
  diag_bridge_end();
  own_file_names(a.get());
  settings_reset();
  run = RunState{};
  return a;
}

std::string selector_letters(const std::vector<const std::string*>& texts) {
  bool seen[26] = {};
  for (const std::string* text : texts) {
    size_t at = 0;
    for (LexItem item; lex_next(*text, &at, &item);) {
      if (item.kind != TOKEN_WORD) continue;
      char first = (*text)[item.begin];
      if (first != '_' && first != '?' && first != '!') continue;
      for (size_t i = item.begin + 1; i < item.end; i++) {
        char c = (*text)[i];
        if (c < 'a' || c > 'z') break;
        seen[c - 'a'] = true;
      }
    }
  }
  std::string letters;
  for (int i = 0; i < 26; i++)
    if (seen[i]) letters += static_cast<char>('a' + i);
  return letters.empty() ? "a" : letters;
}
