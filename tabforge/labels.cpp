// Labels of tables and entries: the names the source gives them, checked,
// registered with their numbers and found again by the values that use
// them. Each label's line of the header file goes through header_line.
#include "labels.h"

#include <cstring>

#include "events.h"
#include "fmt.h"
#include "header.h"
#include "image.h"
#include "position.h"
#include "settings.h"
#include "text.h"
#include "warn.h"

namespace {

// Characters a label may hold; the first must also be a letter.
constexpr const char* LABEL_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";

// The message of a label not found, of its name; label_not_found_name reads
// it back.
constexpr char NOT_FOUND[] = "label '%s' not found.\n";

// LABEL_CHARS as a table by character, so that a name is checked with one
// look-up a character.
struct LabelCharTable {
  bool allowed[256];  // true for the characters of LABEL_CHARS
};

constexpr LabelCharTable make_label_chars() {
  LabelCharTable t = {};
  for (const char* p = LABEL_CHARS; *p != '\0'; p++) t.allowed[static_cast<unsigned char>(*p)] = true;
  return t;
}

constexpr LabelCharTable LABEL_CHAR_TABLE = make_label_chars();

struct LabelState {
  char names[LABEL_MAX][LABEL_LENGTH + 1];  // the registered names, in order of definition
  int16_t values[LABEL_MAX];                // the value of each registered name
  int16_t index[LABEL_INDEX_SLOTS];         // label number + 1 in each used slot, 0 when empty
  int count;                                // labels registered
};

LabelState labels = {{}, {}, {}, 0};

// Cuts the name to the longest a label can have, in place; true when every
// character of what is left is one of LABEL_CHARS.
bool cut_name(char* name) {
  bool allowed = true;
  for (int i = 0; i < LABEL_LENGTH; i++) {
    if (name[i] == '\0') return allowed;
    allowed = allowed && LABEL_CHAR_TABLE.allowed[static_cast<unsigned char>(name[i])];
  }
  name[LABEL_LENGTH] = '\0';
  return allowed;
}

// True when a name that cut_name found allowed begins as a label must.
bool begins_as_label(const char* name) { return ch_is_alpha(static_cast<unsigned char>(name[0])); }

// The number of the registered label called name, or -1, with *slot set to
// the slot where the search ended: the empty one where a new label of that
// name goes. Names are unique, so this is also the first one in order of
// definition.
int label_search(const char* name, int* slot) {
  for (int s = label_index_slot(name);; s = (s + 1) & (LABEL_INDEX_SLOTS - 1)) {
    int entry = labels.index[s];
    *slot = s;
    if (entry == 0) return -1;
    if (std::strcmp(labels.names[entry - 1], name) == 0) return entry - 1;
  }
}

// The number of the registered label called name, or -1.
int label_find(const char* name) {
  int slot = 0;
  return label_search(name, &slot);
}

// The checks every new label passes before it is registered: its
// characters, its uniqueness and the room left. False after reporting;
// true with *slot set to the empty slot of the index that it takes.
bool label_check_new(char* name, int* slot, LabelNotesFn notes) {
  warn_label_long(name, LABEL_LENGTH);
  const bool allowed = cut_name(name);
  if (!begins_as_label(name) || !allowed) {
    if (notes != nullptr) notes(name);
    src_error("label '%s' has invalid characters.\n", name);
    return false;
  }
  if (label_search(name, slot) >= 0) {
    if (notes != nullptr) notes(name);
    src_error("duplicate label '%s'.\n", name);
    return false;
  }
  if (labels.count >= LABEL_MAX) {
    src_error("too many labels.\n");
    return false;
  }
  warn_label_number(name);
  return true;
}

// Appends a checked label to the table, at the slot its check found.
void label_append(const char* name, int value, int slot) {
  text_copy(labels.names[labels.count], name);
  labels.values[labels.count] = static_cast<int16_t>(value);
  labels.index[slot] = static_cast<int16_t>(labels.count + 1);
  labels.count++;
}

// The note "did you mean" word, and with fix the fix-it that puts it there.
void did_you_mean(const char* word, const DiagPlace* fix) {
  diag_note(nullptr, "did you mean '%s'?", word);
  if (fix != nullptr) diag_fixit(*fix, word);
}

}  // namespace

void label_reset() {
  labels.count = 0;
  std::memset(labels.index, 0, sizeof labels.index);
}

bool label_define_entry(char* name, LabelNotesFn notes) {
  if (name[0] == '-' && name[1] == '\0') {  // "-": no label
    events_label_defined(name, false, image_open_table(), image_entry_count());
    return true;
  }
  int slot = 0;
  if (!label_check_new(name, &slot, notes)) return false;
  int value = image_entry_count();
  label_append(name, value, slot);
  events_label_defined(name, false, image_open_table(), value);
  if (!header_line(name, value, "entry")) return false;
  if (settings().verbose) msg_print("registered entry '%s' value %d\n", name, value);
  return true;
}

bool label_define_table(char* name, const char* kind) {
  if (name[0] == '-' && name[1] == '\0') {  // "-": no label
    int table = image_close_table();
    if (table >= 0) events_label_defined(name, true, table, -1);
    return table >= 0;
  }
  int slot = 0;
  if (!label_check_new(name, &slot, nullptr)) return false;
  int value = image_close_table();
  if (value < 0) return false;
  label_append(name, value, slot);
  events_label_defined(name, true, value, -1);
  if (!header_line(name, value, kind)) return false;
  if (settings().verbose) msg_print("registered table '%s' value %d\n", name, value);
  return true;
}

bool label_lookup(const char* name, int16_t* value, const char* follow_on, LabelNotesFn notes) {
  int i = label_find(name);
  if (i >= 0) {
    *value = labels.values[i];
    events_label_used(name, labels.values[i]);
    return true;
  }
  if (notes != nullptr)
    notes(name);
  else
    label_suggest(name, nullptr);
  if (follow_on != nullptr)
    src_error_followed(follow_on, NOT_FOUND, name);
  else
    src_error(NOT_FOUND, name);
  return false;
}

bool label_suggest(const char* name, const DiagPlace* fix) {
  if (!diag_notes_wanted(DIAG_ERROR)) return false;
  const int length = static_cast<int>(std::strlen(name));
  int most = length / 3 > 2 ? length / 3 : 2;
  if (most > length - 1) most = length - 1;
  int best = -1;
  for (int i = 0; i < labels.count; i++) {
    const int d = text_edit_distance(name, labels.names[i], true);
    if (d <= most) {
      best = i;
      most = d - 1;  // only a nearer one after it
    }
  }
  if (best < 0) return false;
  did_you_mean(labels.names[best], fix);
  return true;
}

void label_suggest_at_item(const char* name) { label_suggest(name, &src_item_place()); }

bool label_suggest_keyword(const char* written, const char* const* words, int count) {
  if (!diag_notes_wanted(DIAG_ERROR)) return false;
  for (int i = 0; i < count; i++) {
    if (text_edit_distance(written, words[i], false) <= 1 || text_equal_nocase(written, words[i])) {
      did_you_mean(words[i], &src_item_place());
      return true;
    }
  }
  return false;
}

bool label_name_valid(const char* name) {
  const size_t length = std::strlen(name);
  if (length == 0 || length > LABEL_LENGTH) return false;
  char copy[LABEL_LENGTH + 1];
  text_copy(copy, name);
  return cut_name(copy) && begins_as_label(copy);
}

bool label_not_found_name(const char* text, char* name, int size) {
  // The message as a sink gets it: NOT_FOUND with the name in place of
  // %s, without its line end.
  const char* hole = std::strstr(NOT_FOUND, "%s");
  const size_t before = static_cast<size_t>(hole - NOT_FOUND);
  const size_t after = std::strlen(hole + 2) - 1;
  const size_t length = std::strlen(text);
  if (length < before + after || std::strncmp(text, NOT_FOUND, before) != 0 ||
      std::strncmp(text + length - after, hole + 2, after) != 0)
    return false;
  const size_t n = length - before - after;
  if (n == 0 || n >= static_cast<size_t>(size)) return false;
  std::memcpy(name, text + before, n);
  name[n] = '\0';
  return true;
}

int label_count() { return labels.count; }

const char* label_name(int index) { return index >= 0 && index < labels.count ? labels.names[index] : ""; }

int label_index_slot(const char* name) {
  uint32_t h = 2166136261u;
  for (; *name != '\0'; name++) h = (h ^ static_cast<unsigned char>(*name)) * 16777619u;
  return static_cast<int>(h & (LABEL_INDEX_SLOTS - 1));
}
