// A compile in memory with the core's observer and include search.
#include "analysis.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>

#include "compile.h"
#include "escapes.h"
#include "events.h"
#include "file.h"
#include "glyphs.h"
#include "image.h"
#include "parser.h"
#include "reader.h"
#include "resformat.h"
#include "settings.h"
#include "token.h"

namespace fs = std::filesystem;

namespace {

// Largest include file read from the disk; a larger one, or one that is not
// a regular file (a device that never ends), is compiled as empty.
constexpr size_t DISK_FILE_MAX = size_t{64} << 20;

// What the callbacks of the running compile work on.
struct RunState {
  Analysis* a = nullptr;              // the compile's findings
  const CheckSettings* settings = nullptr;
  const OpenText* open_text = nullptr;
  int last_file = 0;                  // the file of the item told last
};

RunState run;

int text_length(const std::string& text) { return static_cast<int>(std::min<size_t>(text.size(), INT_MAX)); }

// The file the compile calls name, by the one of the item before when it is
// the same.
int file_called(const char* name) {
  if (run.a->files[static_cast<size_t>(run.last_file)]->name == name) return run.last_file;
  int f = run.a->file_named(name);
  if (f >= 0) run.last_file = f;
  return f;
}

void on_item(int kind, const char* text, const ItemPlace& place) {
  int f = file_called(place.file);
  if (f < 0) return;
  const SourceFile& file = *run.a->files[static_cast<size_t>(f)];
  size_t begin = std::min<size_t>(place.offset, file.text.size());
  size_t end = std::min<size_t>(begin + static_cast<size_t>(std::max(place.length, 0)), file.text.size());
  run.a->items.push_back({f, begin, end, kind, text, parser_state()});
}

int last_item() { return static_cast<int>(run.a->items.size()) - 1; }

void on_selector(uint32_t letters) {
  run.a->letters |= letters;
  if (last_item() >= 0) run.a->items.back().selector = true;
}

void on_defined(const char* name, bool is_table, int table, int entry) {
  run.a->labels.push_back({name, is_table, table, entry, last_item()});
}

void on_used(const char* name, int value) {
  int item = last_item();
  if (item < 0) return;
  const ItemFact& it = run.a->items[static_cast<size_t>(item)];
  const SourceFile& file = *run.a->files[static_cast<size_t>(it.file)];
  UseFact use{name, value, item, it.file, it.begin, it.end, false};
  uint32_t at = 0;
  const KeyLabelPlace place = it.kind == TOKEN_STRING ? key_label_place(&at) : KEY_LABEL_NONE;
  if (place == KEY_LABEL_SPELLED && at + std::strlen(name) <= file.text.size()) {
    // A ^! in a key sequence: its name's characters, where the core says.
    use.begin = at;
    use.end = at + std::strlen(name);
    use.spelled = true;
  } else if (it.kind == TOKEN_WORD) {
    // A word is the label when its bytes are the word the reader made.
    use.spelled = file.text.compare(it.begin, it.end - it.begin, it.text) == 0;
  }
  run.a->uses.push_back(use);
}

void on_include(const char*, const char* opened) {
  run.a->includes.push_back({last_item(), run.a->file_named(opened)});
}

void on_comment(const char* name, uint32_t offset) {
  int f = file_called(name);
  if (f < 0) return;
  const std::string& text = run.a->files[static_cast<size_t>(f)]->text;
  size_t begin = std::min<size_t>(offset, text.size());
  size_t end = std::min(text.find('\n', begin), text.size());
  if (end > begin && text[end - 1] == '\r') end--;
  run.a->comments.push_back({f, begin, end});
}

const CompileEvents OBSERVER = {on_item, on_selector, on_defined, on_used, on_include, on_comment};

// The text of the include file the core found at name: an open document's,
// else the disk's, kept in the analysis for the places of its items.
bool held_text(const char* name, const char** text, int* length) {
  int f = run.a->file_named(name);
  if (f < 0) {
    auto file = std::make_unique<SourceFile>();
    file->name = name;
    file->path = analysis_path(name, run.settings->workspace);
    file->from_editor = analysis_include_text(name, *run.settings, *run.open_text, &file->text);
    file->lines.build(&file->text);
    run.a->files.push_back(std::move(file));
    f = static_cast<int>(run.a->files.size()) - 1;
  }
  const SourceFile& file = *run.a->files[static_cast<size_t>(f)];
  *text = file.text.data();
  *length = text_length(file.text);
  return true;
}

// Where the compile is, for a diagnostic without a place of its own: the
// last item's place; before any, the source without a line.
void where(std::string* file, int* line, int* column, int* length) {
  int item = last_item();
  if (item < 0) {
    *file = run.a->files[0]->name;
    *line = 0;
    *column = 0;
    *length = 0;
    return;
  }
  const ItemFact& it = run.a->items[static_cast<size_t>(item)];
  const SourceFile& f = *run.a->files[static_cast<size_t>(it.file)];
  *file = f.name;
  *line = f.lines.line_of(it.begin);
  *column = static_cast<int>(it.begin - f.lines.line_start(*line)) + 1;
  *length = static_cast<int>(std::max<size_t>(it.end - it.begin, 1));
}

// The core names a diagnostic's file as it opens on disk: for a name that
// no file on disk has, that is the file the target system's spelling rules
// find, if any. Such a name goes back to the file the compile read.
void own_file_names(Analysis* a) {
  std::map<std::string, std::string> known;  // shown name -> the compile's, or empty for another file
  auto own = [&](std::string* name) {
    if (name->empty() || a->file_named(*name) >= 0) return;
    auto found = known.find(*name);
    if (found == known.end()) {
      std::string mine;
      for (const auto& f : a->files) {
        int handle = file_open(f->name.c_str(), FILE_READ_ONLY);
        if (handle < 0) continue;
        bool same = *name == file_opened_name();
        file_close(handle);
        if (same) {
          mine = f->name;
          break;
        }
      }
      found = known.emplace(*name, mine).first;
    }
    if (!found->second.empty()) *name = found->second;
  };
  for (CompileDiag& d : a->diags) {
    own(&d.file);
    for (CompileNote& n : d.notes) own(&n.file);
  }
}

// What the diagnostic of a header that is not read says.
std::string header_not_read(const std::string& path) {
  return "header file '" + path + "' is not a regular file; it is not read.";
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
  t.charset = s.charset;
  for (const std::string& dir : s.include_dirs)
    if (t.include_dir_count < INCLUDE_DIR_MAX) t.include_dirs[t.include_dir_count++] = dir.c_str();
  // A header that is not a regular file is not read: it could block the
  // server for ever (a pipe) or read its own protocol (standard input).
  t.new_header = s.header.empty() || !analysis_unreadable_header(s).empty();
  if (!t.new_header) {
    *header_path = analysis_path(s.header, s.workspace);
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

int Analysis::file_named(const std::string& name) const {
  for (size_t i = 0; i < files.size(); i++)
    if (files[i]->name == name) return static_cast<int>(i);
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

std::string analysis_path(const std::string& path, const std::string& workspace) {
  fs::path p(path);
  if (p.is_relative()) p = fs::path(workspace) / p;
  return p.lexically_normal().string();
}

std::string analysis_unreadable_header(const CheckSettings& settings) {
  if (settings.header.empty()) return "";
  const std::string path = analysis_path(settings.header, settings.workspace);
  return file_kind(path.c_str()) == FILE_KIND_OTHER ? path : "";
}

bool analysis_include_text(const std::string& name, const CheckSettings& settings, const OpenText& open_text,
                           std::string* text) {
  if (const std::string* open = open_text(analysis_path(name, settings.workspace))) {
    *text = *open;
    return true;
  }
  if (!analysis_read_disk(name, DISK_FILE_MAX, text)) text->clear();
  return false;
}

bool analysis_read_disk(const std::string& path, size_t limit, std::string* text) {
  // One open, which refuses at once what is not a regular file (a pipe
  // without a writer is not waited for), then its size and the reads: a
  // file is read on every check that needs it, so no look at it comes
  // before the open.
  const int h = file_open_exact(path.c_str(), FILE_READ_REGULAR);
  if (h < 0) return false;
  const int32_t size = file_size(h);
  const bool ok = size >= 0 && static_cast<size_t>(size) <= limit;
  if (ok) {
    text->resize(static_cast<size_t>(size));
    size_t got = 0;
    for (int n; got < text->size() &&
                (n = file_read(h, &(*text)[got], static_cast<int>(std::min<size_t>(text->size() - got, FILE_MAX_COUNT)))) > 0;)
      got += static_cast<size_t>(n);
    // A file that shrank meanwhile is taken as far as it goes; one that
    // grew, up to the size it had.
    text->resize(got);
  }
  file_close(h);
  return ok;
}

std::unique_ptr<Analysis> analyze(const std::string& path, const std::string& text, char config,
                                  const CheckSettings& settings, const OpenText& open_text) {
  auto a = std::make_unique<Analysis>();
  a->config = config;
  a->charset = settings.charset;
  auto top = std::make_unique<SourceFile>();
  top->path = analysis_path(path, settings.workspace);
  top->name = top->path;
  top->text = text;
  top->lines.build(&top->text);
  a->files.push_back(std::move(top));

  run.a = a.get();
  run.settings = &settings;
  run.open_text = &open_text;
  run.last_file = 0;
  std::string header_path;
  const SourceFile& source = *a->files[0];
  apply_settings(source.name, config, settings, &header_path);
  const SourceFiles files = {settings.workspace.c_str(), held_text};
  events_set(&OBSERVER);
  source_set_files(&files);
  diag_bridge_begin(&a->diags, where);
  a->completed = compile_memory(source.name.c_str(), source.text.data(), text_length(source.text));
  const std::string unread = analysis_unreadable_header(settings);
  if (!unread.empty())
    a->diags.insert(a->diags.begin(), CompileDiag{false, source.name, 1, 0, 0, header_not_read(unread), "", 0, 0, 0, {}, {}});
  a->final_state = parser_state();
  a->image.assign(image_data(), image_data() + image_position());
  const unsigned char* font = glyph_font_map();
  std::copy(font, font + FONT_MAP_SIZE, a->font_map);
  for (int code = 0; code < GLYPH_COUNT; code++) {
    a->aliases[code][0] = glyph_alias(code)[0];
    a->aliases[code][1] = glyph_alias(code)[1];
  }
  source_set_files(nullptr);
  events_set(nullptr);
  compile_reset();  // closes a header file left open by a failed check
  diag_bridge_end();
  own_file_names(a.get());
  settings_reset();
  run = RunState{};
  return a;
}

Compiles analyze_configurations(const std::string& path, const std::string& text, const CheckSettings& settings,
                                const OpenText& open_text) {
  Compiles all;
  std::string letters = settings.configurations;
  std::unique_ptr<Analysis> first;
  if (letters.empty()) {
    // The letters that the selectors of the source and its includes name,
    // as the compile meets them.
    first = analyze(path, text, 'a', settings, open_text);
    // With none named, configuration a alone. (Bits, not the assignment of
    // "a": g++ 12 warns falsely of an overlapping copy in that at -O3,
    // GCC bug 105329.)
    const uint32_t named = first->letters != 0 ? first->letters : 1u;
    for (int c = 0; c < 26; c++)
      if (named & (1u << c)) letters += static_cast<char>('a' + c);
  }
  for (char c : letters)
    all.push_back(first != nullptr && c == first->config ? std::move(first) : analyze(path, text, c, settings, open_text));
  return all;
}
