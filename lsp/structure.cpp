// The document's structure from a compile: its keywords and statements as
// the parser takes them, the folding ranges of its statements and comment
// blocks, the links of its include statements.
#include <algorithm>

#include "lsp_features.h"
#include "parse_state.h"
#include "parser.h"
#include "token.h"
#include "uri.h"

using nlohmann::json;

namespace {

// Comment lines in a row that fold.
constexpr int COMMENT_RUN_MIN = 3;

json fold(int start, int end, const char* kind) {
  json f = {{"startLine", start}, {"endLine", end}};
  if (kind != nullptr) f["kind"] = kind;
  return f;
}

// The protocol's line (from 0) of a byte offset of file.
int line_of(const SourceFile& file, size_t offset) { return file.lines.to_position(offset, true).line; }

// True when nothing but blanks stands before offset on its protocol line.
bool first_on_line(const SourceFile& file, size_t offset) {
  const size_t start = file.lines.to_offset({line_of(file, offset), 0}, true);
  for (size_t i = start; i < offset; i++)
    if (file.text[i] != ' ' && file.text[i] != '\t') return false;
  return true;
}

}  // namespace

bool feature_is_keyword(const ItemFact& it) {
  return it.kind == TOKEN_WORD && !it.selector && parser_is_keyword(it.state, it.text.c_str());
}

bool feature_begins_statement(const ItemFact& it) {
  return (it.state == EXPTABLE || it.state == EXPENTNAME) && feature_is_keyword(it);
}

json feature_folding(const Analysis& a) {
  const SourceFile& file = *a.files[static_cast<size_t>(a.document)];
  std::vector<json> folds;
  // Each statement (a table, menu or glyph; an include too, when it takes
  // more than its line): from its keyword to its last item in the
  // document, which the next statement or the end of the compile ends.
  int open = -1, last = -1;
  auto close = [&]() {
    if (open < 0) return;
    const ItemFact& k = a.items[static_cast<size_t>(open)];
    int from = line_of(file, k.begin), to = line_of(file, a.items[static_cast<size_t>(last)].end);
    if (to > from) folds.push_back(fold(from, to, nullptr));
    open = -1;
  };
  for (size_t i = 0; i < a.items.size(); i++) {
    const ItemFact& it = a.items[i];
    if (it.file != a.document) continue;
    if (feature_begins_statement(it)) {
      close();
      open = static_cast<int>(i);
    }
    last = static_cast<int>(i);
  }
  close();
  // Each run of lines that hold a comment alone.
  int run_start = -1, run_end = -2;
  auto close_run = [&]() {
    if (run_start >= 0 && run_end - run_start + 1 >= COMMENT_RUN_MIN) folds.push_back(fold(run_start, run_end, "comment"));
  };
  for (const CommentFact& c : a.comments) {
    if (c.file != a.document || !first_on_line(file, c.begin)) continue;
    int line = line_of(file, c.begin);
    if (line != run_end + 1) {
      close_run();
      run_start = line;
    }
    run_end = line;
  }
  close_run();
  std::stable_sort(folds.begin(), folds.end(),
                   [](const json& x, const json& y) { return x["startLine"].get<int>() < y["startLine"].get<int>(); });
  return folds;
}

json feature_links(const Analysis& a, bool utf8) {
  const SourceFile& file = *a.files[static_cast<size_t>(a.document)];
  json links = json::array();
  for (const IncludeFact& inc : a.includes) {
    if (inc.item < 0 || inc.target < 0) continue;
    const ItemFact& it = a.items[static_cast<size_t>(inc.item)];
    if (it.file != a.document || it.end < it.begin + 2) continue;
    // The name between its quotes.
    const std::string& target = a.files[static_cast<size_t>(inc.target)]->path;
    links.push_back({{"range", feature_range(file, it.begin + 1, it.end - 1, utf8)},
                     {"target", path_to_uri(target)},
                     {"tooltip", target}});
  }
  return links;
}
