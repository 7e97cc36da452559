// The layout of a document through the formatter of the core, as an edit.
#include "formatting.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>

#include "canon.h"
#include "lsp_features.h"
#include "reader.h"
#include "settings.h"

using nlohmann::json;

namespace {

// What the include hook of the proof's compiles reads from.
struct FormatState {
  const CheckSettings* settings = nullptr;
  const OpenText* open_text = nullptr;
  std::map<std::string, std::string> texts;  // each include file's text, read once for all the proof's compiles
};

FormatState state;

// The text of the include file found at name, as the server's compiles
// take it (analysis_include_text); kept until the formatting ends.
bool include_text(const char* name, const char** text, int* length) {
  auto found = state.texts.find(name);
  if (found == state.texts.end()) {
    std::string t;
    analysis_include_text(name, *state.settings, *state.open_text, &t);
    found = state.texts.emplace(name, std::move(t)).first;
  }
  *text = found->second.data();
  *length = static_cast<int>(std::min<size_t>(found->second.size(), INT_MAX));
  return true;
}

}  // namespace

json format_edits(const std::string& path, const std::string& text, long begin, long end,
                  const CheckSettings& settings, const OpenText& open_text, bool utf8, std::string* refusal) {
  state.settings = &settings;
  state.open_text = &open_text;
  state.texts.clear();
  // The proof looks for include files in the -i directories of the core's
  // settings, as the server's compiles set them.
  settings_reset();
  Settings& t = settings_edit();
  for (const std::string& dir : settings.include_dirs)
    if (t.include_dir_count < INCLUDE_DIR_MAX) t.include_dirs[t.include_dir_count++] = dir.c_str();
  const SourceFiles files = {settings.workspace.c_str(), include_text};
  // A text past the formatter's limit is refused by its length alone.
  const int length = static_cast<int>(std::min<size_t>(text.size(), size_t{CANON_SOURCE_MAX} + 1));
  CanonRequest request = {path.c_str(),
                          text.data(),
                          length,
                          begin < 0 ? -1 : static_cast<int>(std::min<long>(begin, length)),
                          begin < 0 ? -1 : static_cast<int>(std::min<long>(end, length)),
                          settings.has_code_page ? settings.code_page.c_str() : nullptr,
                          settings.has_language ? settings.language.c_str() : nullptr,
                          settings.charset,
                          &files};
  CanonResult result;
  const bool done = canon_format(request, &result);
  settings_reset();
  state = FormatState{};
  if (!done) {
    *refusal = "Cannot format " + std::filesystem::path(path).filename().string() + ": " + result.reason + ".";
    return nullptr;
  }
  json edits = json::array();
  if (!result.changed) return edits;
  SourceFile file;
  file.path = path;
  file.text = text;
  file.lines.build(&file.text);
  edits.push_back({{"range", feature_range(file, static_cast<size_t>(result.old_begin),
                                           static_cast<size_t>(result.old_end), utf8)},
                   {"newText", std::string(result.text + result.old_begin,
                                           static_cast<size_t>(result.new_end - result.old_begin))}});
  return edits;
}
