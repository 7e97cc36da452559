// The client's settings, checked and applied.
#include "options.h"

#include "charset.h"
#include "settings.h"

using nlohmann::json;

namespace {

std::string ignored(const char* key, const std::string& why) {
  return std::string("tabforge-lsp: the setting '") + key + "' " + why + "; it is ignored.";
}

// The configuration letters of a text: each letter in lower case, once;
// every other character named in problems and left out.
void take_letters(const std::string& text, std::string* letters, std::vector<std::string>* problems) {
  // *letters is searched and appended to, not reset, so repeats are also dropped across the calls
  // made for one list. The order of first appearance stays: "bAB" gives "ba".
  for (char c : text) {
    char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (l < 'a' || l > 'z') {
      problems->push_back(std::string("tabforge-lsp: '") + c +
                          "' in the setting 'configurations' is not a configuration letter (a to z); it is ignored.");
    } else if (letters->find(l) == std::string::npos) {
      *letters += l;
    }
  }
}

// A value of the wrong type is refused whole, with s->configurations left as it was; a bad
// character inside a text costs only that character.
void read_configurations(const json& c, CheckSettings* s, std::vector<std::string>* problems) {
  const bool list = c.is_array();
  if (list)
    for (const json& e : c)
      if (!e.is_string()) {
        problems->push_back(ignored("configurations", "must be a text of letters or a list of texts"));
        return;
      }
  if (!list && !c.is_string()) {
    problems->push_back(ignored("configurations", "must be a text of letters or a list of texts"));
    return;
  }
  std::string letters;
  // Only the first character of each element counts, so ["abc", "B"] gives "ab" while the plain
  // text "abc" gives "abc". An empty element adds nothing.
  if (list) {
    // Each configuration by its first letter, as -f takes it.
    for (const json& e : c) take_letters(e.get<std::string>().substr(0, 1), &letters, problems);
  } else {
    take_letters(c.get<std::string>(), &letters, problems);
  }
  // Assigned even when no letter is left: an empty text or list clears the earlier configurations.
  s->configurations = letters;
}

// A text or null member: *has and *value.
void read_text(const json& o, const char* key, bool* has, std::string* value, std::vector<std::string>* problems) {
  // A missing key keeps the earlier values, while null resets them to false and empty. The test
  // must also come first because [] on a const json object requires the key to exist.
  if (!o.contains(key)) return;
  const json& v = o[key];
  if (!v.is_string() && !v.is_null()) {
    problems->push_back(ignored(key, "must be a text or null"));
    return;
  }
  *has = v.is_string();
  *value = *has ? v.get<std::string>() : "";
}

void read_include_dirs(const json& d, CheckSettings* s, std::vector<std::string>* problems) {
  bool texts = d.is_array();
  // An empty list passes this check and so clears the directories below.
  if (texts)
    for (const json& e : d) texts = texts && e.is_string();
  if (!texts) {
    problems->push_back(ignored("includeDirectories", "must be a list of texts"));
    return;
  }
  if (d.size() > static_cast<size_t>(INCLUDE_DIR_MAX)) {
    problems->push_back(ignored("includeDirectories", "names more than " + std::to_string(INCLUDE_DIR_MAX) +
                                                          " directories, the most a compile takes"));
    return;
  }
  // Cleared only after every check has passed, so a refused list leaves the earlier one whole. The
  // new list replaces the old and is not added to it.
  s->include_dirs.clear();
  for (const json& e : d) s->include_dirs.push_back(e.get<std::string>());
}

// The code page of -charset by its name, or null for none.
void read_charset(const json& c, CheckSettings* s, std::vector<std::string>* problems) {
  if (c.is_null()) {
    s->charset = nullptr;
    return;
  }
  if (!c.is_string()) {
    problems->push_back(ignored("charset", "must be a text or null"));
    return;
  }
  const std::string& name = c.get_ref<const std::string&>();
  // The lookup takes a C string, which ends at the first NUL; a name with a NUL inside counts as
  // unknown, else its front part alone could match.
  const CharsetPage* page = name.find('\0') == std::string::npos ? charset_find(name.c_str()) : nullptr;
  if (page == nullptr) {
    problems->push_back(
        ignored("charset", "names the unknown charset '" + name + "' (known: " + charset_known() + ")"));
    return;
  }
  s->charset = page;
}

}  // namespace

// Works on top of what *s already holds: each member is read on its own, and a refused one does
// not stop those after it. The result holds one message per problem, and is empty when all was
// taken.
std::vector<std::string> options_read(const json& o, CheckSettings* s) {
  std::vector<std::string> problems;
  if (o.is_null()) return problems;
  if (!o.is_object()) {
    problems.push_back("tabforge-lsp: the settings must be an object; they are ignored.");
    return problems;
  }
  if (o.contains("configurations")) read_configurations(o["configurations"], s, &problems);
  read_text(o, "codePage", &s->has_code_page, &s->code_page, &problems);
  read_text(o, "language", &s->has_language, &s->language, &problems);
  // Stays false when the header is absent, null or of the wrong type, which skips the file check
  // below.
  bool has_header = false;
  read_text(o, "header", &has_header, &s->header, &problems);
  // Runs after read_text because it examines the header now stored in *s. The path stays stored
  // there even when the problem is reported.
  if (has_header && !analysis_unreadable_header(*s).empty())
    problems.push_back("tabforge-lsp: the setting 'header' names '" + analysis_unreadable_header(*s) +
                       "', which is not a regular file; it is not read.");
  if (o.contains("charset")) read_charset(o["charset"], s, &problems);
  if (o.contains("includeDirectories")) read_include_dirs(o["includeDirectories"], s, &problems);
  // Null is refused here like any other value that is not a boolean, unlike for the text members
  // and charset.
  if (o.contains("warn")) {
    if (o["warn"].is_boolean())
      s->warn = o["warn"].get<bool>();
    else
      problems.push_back(ignored("warn", "must be true or false"));
  }
  return problems;
}
