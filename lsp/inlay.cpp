// Inlay hints: after each label, the number the header gives it, and after
// each entry's value the bytes it stores, from every configuration checked:
// once when they agree, else each by its letter. A hint's tooltip is the
// label's hover.
#include "lsp_features.h"

using nlohmann::json;

namespace {

std::string bytes_text(size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// The texts of the configurations joined: the one text when they agree,
// else "a: x, b: y".
std::string joined(const std::vector<const Analysis*>& all, const std::vector<std::string>& texts) {
  bool same = true;
  for (const std::string& t : texts) same = same && t == texts.front();
  if (same) return texts.front();
  std::string s;
  for (size_t i = 0; i < texts.size(); i++) s += (i > 0 ? ", " : "") + std::string(1, all[i]->config) + ": " + texts[i];
  return s;
}

json hint(const SourceFile& file, size_t at, const std::string& label, const json& tooltip, bool utf8) {
  TextPosition p = file.lines.to_position(at, utf8);
  json h = {{"position", {{"line", p.line}, {"character", p.character}}}, {"label", label}, {"paddingLeft", true}};
  if (!tooltip.is_null()) h["tooltip"] = tooltip;
  return h;
}

}  // namespace

json feature_inlay_hints(const std::vector<const Analysis*>& all, size_t begin, size_t end, bool utf8) {
  const Analysis& a = *all[0];
  const SourceFile& file = *a.files[static_cast<size_t>(a.document)];
  json hints = json::array();
  for (const LabelFact& l : a.labels) {
    const ItemFact& it = a.items[static_cast<size_t>(l.item)];
    if (it.file != a.document) continue;
    const int last = l.is_table ? -1 : feature_entry_end(a, l.item);
    const size_t value_end = last >= 0 ? a.items[static_cast<size_t>(last)].end : it.end;
    if (it.end < begin || it.begin > end) {
      if (last < 0 || value_end < begin || value_end > end) continue;
    }
    // What each configuration makes of the label at this place.
    std::vector<std::string> numbers, sizes;
    for (const Analysis* each : all) {
      const LabelFact* own = feature_label_by_place(*each, file.path, it.begin);
      if (own == nullptr) {
        numbers.push_back("none");
        sizes.push_back("none");
        continue;
      }
      numbers.push_back(std::to_string(own->is_table ? own->table : own->entry));
      sizes.push_back(own->entry < each->entry_count(own->table)
                          ? bytes_text(each->entry_bytes(own->table, own->entry).size())
                          : "no value");
    }
    const json tooltip = feature_label_hover(all, a, l)["contents"];
    if (l.name != "-" && it.end >= begin && it.end <= end)
      hints.push_back(hint(file, it.end, "= " + joined(all, numbers), tooltip, utf8));
    if (last >= 0 && value_end >= begin && value_end <= end && value_end > it.end)
      hints.push_back(hint(file, value_end, joined(all, sizes), tooltip, utf8));
  }
  return hints;
}
