// Hover: what a label stands for (its numbers, its header line, its bytes,
// a string's text as the target shows it), a glyph's picture (by its
// definition, its code or an alias escape in a string), the glyphs of the
// font map, a key sequence's pairs and a number's value and width; and the
// definition of a glyph an alias escape names.
#include <algorithm>
#include <cstdio>

#include "charset.h"
#include "escapes.h"
#include "glyphs.h"
#include "lsp_features.h"
#include "parse_state.h"
#include "text.h"
#include "token.h"
#include "uri.h"
#include "value_forms.h"

using nlohmann::json;

namespace {

// Most bytes a hover shows.
constexpr size_t SHOWN_BYTES = 64;

// Stops after SHOWN_BYTES bytes and adds " ..." when there are more: 64 bytes show whole, 65 show
// as 64 and the dots. The bytes 10 and 255 come out as "0A FF".
std::string hex_bytes(const std::vector<unsigned char>& bytes) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < bytes.size() && i < SHOWN_BYTES; i++) {
    std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
    if (i > 0) s += ' ';
    s += buf;
  }
  if (bytes.size() > SHOWN_BYTES) s += " ...";
  return s;
}

// A string's bytes as text, with its escapes shown; the final zero left out.
std::string shown_text(const std::vector<unsigned char>& bytes) {
  std::string s = "\"";
  size_t n = bytes.size();
  // Drops one closing zero; a zero before it still shows as \x00. Because n is cut here, a string
  // of 64 characters and its zero gets no dots below.
  if (n > 0 && bytes[n - 1] == 0) n--;
  char buf[8];
  for (size_t i = 0; i < n && i < SHOWN_BYTES; i++) {
    unsigned char c = bytes[i];
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      s += static_cast<char>(c);
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    }
  }
  if (n > SHOWN_BYTES) s += "...";
  return s + "\"";
}

// The pairs of a key sequence, one a line: the bytes and what they mean.
std::string key_pairs(const std::vector<unsigned char>& bytes) {
  std::string s;
  char buf[64];
  // Steps by two and needs both halves, so an odd last byte is passed over. The limit is twice
  // SHOWN_BYTES because i counts bytes, which makes 64 pairs the most shown.
  for (size_t i = 0; i + 1 < bytes.size() && i < 2 * SHOWN_BYTES; i += 2) {
    // The kind is looked at first: with kind 1 the code is shown as a plain number even where it
    // would be printable. Otherwise a code under 32 gets a caret and the character with bit 6
    // flipped: 3 ^ 0x40 is 67, so it reads ^C.
    unsigned code = bytes[i], kind = bytes[i + 1];
    if (kind == 1)
      std::snprintf(buf, sizeof buf, "%02X %02X  code %u\n", code, kind, code);
    else if (code >= 32 && code < 127)
      std::snprintf(buf, sizeof buf, "%02X %02X  '%c'\n", code, kind, static_cast<char>(code));
    else if (code < 32)
      std::snprintf(buf, sizeof buf, "%02X %02X  ^%c\n", code, kind, static_cast<char>(code ^ 0x40));
    else
      std::snprintf(buf, sizeof buf, "%02X %02X  character %u\n", code, kind, code);
    s += buf;
  }
  if (bytes.empty()) s = "(no pairs)\n";
  return s;
}

// The 4 x 6 picture of glyph code, by the rows of its definition.
std::string glyph_picture(const Analysis& a, int code) {
  std::string s;
  for (int line = 0; line < FORM_GLYPH_ROWS; line++) {
    int bits = form_glyph_row(a.font_map + GLYPH_BYTES * code, line);
    for (int bit = 3; bit >= 0; bit--) s += (bits >> bit) & 1 ? 'X' : '.';
    s += '\n';
  }
  return s;
}

json markdown(const std::string& value) { return {{"contents", {{"kind", "markdown"}, {"value", value}}}}; }

// The hover's text for what the entry's value is; its stored value item.
enum ValueKind { VALUE_NUMBER, VALUE_STRING, VALUE_KEY, VALUE_LIST, VALUE_NONE };

ValueKind value_kind(const Analysis& a, int label_item) {
  const int last = feature_entry_end(a, label_item);
  for (int i = label_item + 1; i <= last; i++) {
    const ItemFact& it = a.items[static_cast<size_t>(i)];
    if (it.state != EXPENTVAL) continue;
    if (it.kind == TOKEN_STRING) return VALUE_STRING;
    if (it.selector) continue;
    if (it.text == "key") return VALUE_KEY;
    if (it.text == "list8" || it.text == "list16") return VALUE_LIST;
    return VALUE_NUMBER;
  }
  return VALUE_NONE;
}

// A label "-" does not serve as a name; a table without another one goes by its number.
std::string table_name(const Analysis& a, int table) {
  for (const LabelFact& l : a.labels)
    if (l.is_table && l.table == table && l.name != "-") return l.name;
  return std::to_string(table);
}

// A string's bytes as the target shows them in the code page of -charset:
// each byte that the page shows as a printable character as that
// character; the final zero left out.
std::string target_text(const Analysis& a, const std::vector<unsigned char>& bytes) {
  size_t n = std::min(bytes.size(), SHOWN_BYTES + 1);
  if (n > 0 && n == bytes.size() && bytes[n - 1] == 0) n--;
  char shown[4 * (SHOWN_BYTES + 1) + 1];
  charset_show_text(a.charset, bytes.data(), static_cast<int>(std::min(n, SHOWN_BYTES)), shown, sizeof shown);
  return std::string("in code page ") + charset_name(a.charset) + ": \"" + shown + (n > SHOWN_BYTES ? "..." : "") +
         "\"";
}

std::string entry_details(const Analysis& a, int table, int entry, ValueKind kind) {
  if (entry >= a.entry_count(table)) return "```\nnot stored for configuration " + std::string(1, a.config) + "\n```";
  std::vector<unsigned char> bytes = a.entry_bytes(table, entry);
  std::string s = "```\nsize: " + std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte" : " bytes") + "\n";
  if (!bytes.empty()) s += "bytes: " + hex_bytes(bytes) + "\n";
  if (kind == VALUE_STRING) s += "text: " + shown_text(bytes) + "\n";
  if (kind == VALUE_STRING && a.charset != nullptr) s += target_text(a, bytes) + "\n";
  if (kind == VALUE_KEY) s += key_pairs(bytes);
  return s + "```";
}

// The first line of a label's hover: its numbers and its header macro.
std::string label_line(const Analysis& a, const LabelFact& l) {
  std::string macro = l.name == "-" ? "" : ", RES_" + l.name + " = " + std::to_string(l.is_table ? l.table : l.entry);
  if (l.is_table) return "table " + std::to_string(l.table) + macro;
  return "entry " + std::to_string(l.entry) + " of table " + table_name(a, l.table) + macro;
}

// The hover text of a label in one compile.
std::string label_text(const Analysis& a, const LabelFact& l) {
  if (l.is_table) {
    int n = a.entry_count(l.table);
    return label_line(a, l) + "\n\n" + std::to_string(n) + (n == 1 ? " entry" : " entries");
  }
  return label_line(a, l) + "\n\n" + entry_details(a, l.table, l.entry, value_kind(a, l.item));
}

}  // namespace

const LabelFact* feature_label_by_place(const Analysis& a, const std::string& path, size_t begin) {
  for (const LabelFact& l : a.labels) {
    const ItemFact& it = a.items[static_cast<size_t>(l.item)];
    if (it.begin == begin && a.files[static_cast<size_t>(it.file)]->path == path) return &l;
  }
  return nullptr;
}

int feature_entry_end(const Analysis& a, int label_item) {
  int last = label_item;
  for (size_t i = static_cast<size_t>(label_item) + 1; i < a.items.size(); i++) {
    const ItemFact& it = a.items[i];
    // An alternative after a stored value belongs to the same entry;
    // anything else where an entry name may stand ends it.
    bool alternative = it.state == EXPENTNAME && it.selector;
    if (!alternative && (it.state == EXPENTNAME || it.state == EXPTABLE)) break;
    last = static_cast<int>(i);
  }
  return last;
}

json feature_label_hover(const std::vector<const Analysis*>& all, const Analysis& owner, const LabelFact& l) {
  const ItemFact& it = owner.items[static_cast<size_t>(l.item)];
  const std::string& path = owner.files[static_cast<size_t>(it.file)]->path;
  std::vector<std::string> texts;
  bool same = true;
  for (const auto& a : all) {
    const LabelFact* own = feature_label_by_place(*a, path, it.begin);
    texts.push_back(own == nullptr ? "not defined for this configuration" : label_text(*a, *own));
    same = same && texts.back() == texts.front();
  }
  if (same) return markdown(texts.front());
  std::string value;
  for (size_t i = 0; i < all.size(); i++)
    value += (i > 0 ? "\n\n" : "") + std::string("configuration ") + all[i]->config + ":\n\n" + texts[i];
  return markdown(value);
}

namespace {

// The entry label defined last before item, or nullptr.
const LabelFact* entry_before(const Analysis& a, int item) {
  const LabelFact* found = nullptr;
  for (const LabelFact& l : a.labels) {
    // Stopping here relies on the labels standing in item order. A table label on the way resets
    // the result, so an entry of an earlier table is not returned for an item that follows a new
    // table's label.
    if (l.item > item) break;
    found = l.is_table ? nullptr : &l;
  }
  return found;
}

// The glyph code of the glyph definition that item belongs to, or -1.
int glyph_code(const Analysis& a, int item) {
  int i = item;
  if (a.items[static_cast<size_t>(i)].text == "glyph" && a.items[static_cast<size_t>(i)].kind == TOKEN_WORD) i++;
  for (; i >= 0 && static_cast<size_t>(i) < a.items.size(); i--) {
    const ItemFact& it = a.items[static_cast<size_t>(i)];
    if (it.state < EXPGLYPH1 || it.state > EXPGLYPH8) return -1;
    if (it.state == EXPGLYPH1 && it.kind == TOKEN_WORD && !it.selector) {
      uint16_t number = 0;
      if (num_parse(it.text.c_str(), &number)) return number & 0xFF;
      for (const UseFact& u : a.uses)
        if (u.item == i) return u.value & 0xFF;
      return -1;
    }
  }
  return -1;
}

json glyph_hover(const Analysis& a, int code) {
  std::string alias;
  if (a.aliases[code][0] != 0) alias = std::string(", alias \"") + a.aliases[code][0] + a.aliases[code][1] + "\"";
  std::vector<unsigned char> bytes(a.font_map + GLYPH_BYTES * code, a.font_map + GLYPH_BYTES * (code + 1));
  return markdown("glyph " + std::to_string(code) + alias + "\n\n```\n" + glyph_picture(a, code) +
                  "bytes: " + hex_bytes(bytes) + "\n```");
}

// Most glyphs a hover of the font map draws.
constexpr size_t SHOWN_GLYPHS = 32;

// The glyphs defined before the fontmap element item, each drawn, in the
// order of their first definitions.
json fontmap_hover(const Analysis& a, int item) {
  std::vector<int> codes;
  for (int i = 0; i < item; i++) {
    const ItemFact& it = a.items[static_cast<size_t>(i)];
    if (it.state != EXPGLYPH1 || it.kind != TOKEN_WORD || it.selector) continue;
    int code = glyph_code(a, i);
    if (code >= 0 && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  }
  std::string s = "the font map: " + std::to_string(FONT_MAP_SIZE) + " bytes, " + std::to_string(GLYPH_BYTES) +
                  " for each code from 0 to " + std::to_string(GLYPH_COUNT - 1) + "; " + std::to_string(codes.size()) +
                  (codes.size() == 1 ? " glyph" : " glyphs") + " defined before it";
  for (size_t k = 0; k < codes.size() && k < SHOWN_GLYPHS; k++) {
    const int code = codes[k];
    s += "\n\nglyph " + std::to_string(code);
    if (a.aliases[code][0] != 0) s += std::string(", alias \"") + a.aliases[code][0] + a.aliases[code][1] + "\"";
    s += "\n\n```\n" + glyph_picture(a, code) + "```";
  }
  if (codes.size() > SHOWN_GLYPHS) s += "\n\n(" + std::to_string(codes.size() - SHOWN_GLYPHS) + " more)";
  return markdown(s);
}

// The alias escape (^/ or ^?) of string item that holds offset: its byte
// span and its two characters; false when offset is in none.
bool alias_escape_at(const Analysis& a, int item, size_t offset, size_t* begin, size_t* end, std::string* alias) {
  const ItemFact& it = a.items[static_cast<size_t>(item)];
  const std::string& text = a.files[static_cast<size_t>(it.file)]->text;
  const char* s = text.data() + it.begin;
  const int length = static_cast<int>(it.end - it.begin) - 1;
  for (int i = 1; i < length; i++) {
    if (s[i] == '\\') {
      i++;
      continue;
    }
    const int n = string_escape_length(s, length, i, it.state == EXPENTKEYVAL);
    if (n == 0) continue;
    const size_t at = it.begin + static_cast<size_t>(i);
    if (n == 4 && (s[i + 1] == '/' || s[i + 1] == '?') && offset >= at && offset <= at + 4) {
      *begin = at;
      *end = at + 4;
      *alias = text.substr(at + 2, 2);
      return true;
    }
    i += n - 1;
  }
  return false;
}

// The alias item of the last glyph definition before item whose alias is
// alias: the glyph that ^/ and ^? there find; -1 for none.
int alias_definition(const Analysis& a, int item, const std::string& alias) {
  int found = -1;
  for (int i = 0; i < item; i++) {
    const ItemFact& it = a.items[static_cast<size_t>(i)];
    if (it.state == EXPGLYPH2 && it.kind == TOKEN_STRING && it.text == alias) found = i;
  }
  return found;
}

json number_hover(const ItemFact& it, uint16_t number) {
  // The same 16 bits read as signed: 0xFFFF is shown as -1.
  int16_t v = static_cast<int16_t>(number);
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%04X", number);
  std::string s = "value " + std::to_string(v) + " (" + hex + ")\n\n";
  switch (it.state) {
    case EXPENTVAL:
      // The automatic width is one byte just for 0 to 127; 128 and -1 both take two.
      s += v >= 0 && v <= 127 ? "takes 1 byte (automatic width)" : "takes 2 bytes (automatic width)";
      break;
    case EXPENTLIST8:
      // Shows the low byte that is kept: 300 & 0xFF is 44.
      s += "takes 1 byte in list8: " + std::to_string(number & 0xFF);
      break;
    case EXPENTLIST16:
      s += "takes 2 bytes in list16";
      break;
    case EXPGLYPH1:
      s += "glyph code " + std::to_string(number & 0xFF);
      break;
    default:
      s += "not stored here";
      break;
  }
  return markdown(s);
}

}  // namespace

json feature_hover(const std::vector<const Analysis*>& all, size_t offset, bool utf8) {
  // A label used there by any configuration.
  for (const Analysis* user : all)
    for (const UseFact& u : user->uses) {
      if (u.file != user->document || offset < u.begin || offset > u.end) continue;
      int def = user->find_label(u.name);
      if (def < 0) break;
      json h = feature_label_hover(all, *user, user->labels[static_cast<size_t>(def)]);
      h["range"] = feature_range(*user->files[static_cast<size_t>(user->document)], u.begin, u.end, utf8);
      return h;
    }
  const Analysis& a = *all[0];
  int item = a.item_at(a.document, offset);
  if (item < 0) return nullptr;
  const ItemFact& it = a.items[static_cast<size_t>(item)];
  const SourceFile& file = *a.files[static_cast<size_t>(a.document)];
  json h;
  for (const LabelFact& l : a.labels)
    if (l.item == item) h = feature_label_hover(all, a, l);
  size_t begin = 0, end = 0;
  std::string alias;
  if (h.is_null() && it.kind == TOKEN_STRING && alias_escape_at(a, item, offset, &begin, &end, &alias)) {
    int def = alias_definition(a, item, alias);
    if (def >= 0) {
      h = glyph_hover(a, glyph_code(a, def));
      h["range"] = feature_range(file, begin, end, utf8);
      return h;
    }
  }
  const bool in_value = it.state == EXPENTVAL || it.state == EXPENTKEYVAL || it.state == EXPENTLIST8 ||
                        it.state == EXPENTLIST16;
  const LabelFact* entry = in_value ? entry_before(a, item) : nullptr;
  if (h.is_null()) {
    int code = glyph_code(a, item);
    uint16_t number = 0;
    if (code >= 0) {
      h = glyph_hover(a, code);
    } else if (it.kind == TOKEN_STRING && entry != nullptr) {
      h = feature_label_hover(all, a, *entry);
    } else if (it.kind == TOKEN_WORD && in_value && list_is_fontmap(it.text.c_str())) {
      h = fontmap_hover(a, item);
    } else if (it.kind == TOKEN_WORD && num_parse(it.text.c_str(), &number)) {
      h = number_hover(it, number);
      if (entry != nullptr) h["contents"]["value"] = h["contents"]["value"].get<std::string>() + "\n\n" + label_line(a, *entry);
    } else if (it.kind == TOKEN_STRING && it.state == EXPINCLUDE) {
      for (const IncludeFact& inc : a.includes)
        if (inc.item == item && inc.target >= 0)
          h = markdown("include file " + a.files[static_cast<size_t>(inc.target)]->path);
    }
  }
  if (h.is_null()) return nullptr;
  h["range"] = feature_range(file, it.begin, it.end, utf8);
  return h;
}

json feature_alias_definition(const Analysis& a, size_t offset, bool utf8) {
  int item = a.item_at(a.document, offset);
  size_t begin = 0, end = 0;
  std::string alias;
  if (item < 0 || a.items[static_cast<size_t>(item)].kind != TOKEN_STRING ||
      !alias_escape_at(a, item, offset, &begin, &end, &alias))
    return nullptr;
  int def = alias_definition(a, item, alias);
  if (def < 0) return nullptr;
  const ItemFact& d = a.items[static_cast<size_t>(def)];
  const SourceFile& f = *a.files[static_cast<size_t>(d.file)];
  return {{"uri", path_to_uri(f.path)}, {"range", feature_range(f, d.begin, d.end, utf8)}};
}
