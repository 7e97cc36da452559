// The checks of -warn, each where the item it is about is handled, and the
// entry label and the selector letters that they follow through a compile.
#include "warn.h"

#include <cstdint>

#include "diag.h"
#include "fmt.h"
#include "image.h"
#include "label_limits.h"
#include "names.h"
#include "position.h"
#include "settings.h"
#include "text.h"

namespace {

// Room for an entry label, which the label table has cut already.
constexpr int ENTRY_NAME_ROOM = 64;

// The entry label registered last, until its entry is over.
struct PendingEntry {
  bool waiting;                    // a label is registered and its entry not over
  char name[ENTRY_NAME_ROOM];      // the label
  char file[NAME_MAX_LENGTH + 1];  // the file it stands in
  int classic_line;                // its line as the classic prefix counts it
  DiagPlace place;                 // its place; its file is file
  int table;                       // the table open when it was registered
  int entry;                       // the number its entry gets
};

struct WarnState {
  PendingEntry entry;      // the entry label registered last
  bool selectors;          // the source has a skip selector
  uint32_t named;          // bit c - 'a' for each configuration c a selector names
};

WarnState warnings = {};

bool on() { return settings().warn; }

// True when the notes of a warning are worth making.
bool noted() { return diag_notes_wanted(DIAG_WARNING); }

}  // namespace

void warn_reset() { warnings = WarnState{}; }

void warn_label_long(const char* name, int longest) {
  if (!on()) return;
  int length = 0;
  while (name[length] != '\0' && length <= longest) length++;
  if (length <= longest || longest >= ENTRY_NAME_ROOM) return;
  char cut[ENTRY_NAME_ROOM];
  text_copy_cut(cut, static_cast<size_t>(longest) + 1, name);
  if (noted()) {
    diag_note(nullptr, "write it as '%s', or give it a shorter name of its own", cut);
    diag_fixit(src_item_place(), cut);
  }
  src_warning("label '%s' is longer than %d characters, cut to '%s'.\n", name, longest, cut);
}

void warn_label_number(const char* name) {
  uint16_t value = 0;
  if (!on() || !num_parse(name, &value)) return;
  if (noted()) {
    char renamed[ENTRY_NAME_ROOM];
    msg_format(renamed, sizeof renamed, "L_%s", name);
    renamed[LABEL_LENGTH] = '\0';
    diag_note(nullptr, "give it a name that reads as no number, such as '%s'", renamed);
  }
  src_warning("label '%s' reads as the number %u, so a value that names it is that number.\n", name,
              static_cast<unsigned>(value));
}

void warn_number(const char* text, int bits) {
  uint16_t value = 0;
  NumInfo info = {0, true};
  if (!on() || !num_parse_info(text, &value, &info)) return;
  if (!info.digits) {
    if (noted()) diag_note(nullptr, "write 0 for the number 0; no label can have a name that reads as a number");
    src_warning("value '%s' has no digit; it reads as the number 0.\n", text);
    return;
  }
  const int64_t low = bits == 8 ? -128 : -32768;
  const int64_t high = bits == 8 ? 255 : 65535;
  if (info.exact >= low && info.exact <= high) return;
  const unsigned stored = bits == 8 ? (value & 0xFFu) : value;
  if (noted()) diag_note(nullptr, "write a number from %d to %u", static_cast<int>(low), static_cast<unsigned>(high));
  src_warning("value '%s' does not fit in %d bits; %u is stored.\n", text, bits, stored);
}

void warn_key_code(const char* escape, int stored) {
  if (!on()) return;
  int exact = 0;
  for (const char* d = escape + 1; *d != '\0' && exact <= 255; d++) exact = exact * 10 + (*d - '0');
  if (exact <= 255) return;
  if (noted()) diag_note(nullptr, "write a code from 0 to 255 after the caret");
  src_warning("key code '%s' does not fit in 8 bits; %d is stored.\n", escape, stored);
}

void warn_glyph_code(const char* text, int value, int code) {
  if (!on() || value >= -128) return;
  if (noted()) diag_note(nullptr, "write a glyph code from 0 to 255");
  src_warning("glyph code '%s' does not fit in 8 bits; glyph %d is defined.\n", text, code);
}

void warn_string(const char* text) {
  // With -charset the reader has converted the string, or said that its
  // file is not UTF-8.
  if (!on() || settings().charset != nullptr) return;
  for (const char* p = text; *p != '\0'; p++) {
    const int n = text_utf8_length(p);
    if (n == 0) continue;
    char shown[3 * 4];  // "xx " per byte, the last space a terminator
    static constexpr char HEX[] = "0123456789abcdef";
    for (int i = 0; i < n; i++) {
      const unsigned b = static_cast<unsigned char>(p[i]);
      shown[3 * i] = HEX[b >> 4];
      shown[3 * i + 1] = HEX[b & 15];
      shown[3 * i + 2] = i + 1 < n ? ' ' : '\0';
    }
    if (noted()) diag_note(nullptr, "or write the byte of the target's code page for it as an escape, such as \\x82");
    src_warning("quoted string holds a UTF-8 sequence of %d bytes (%s); the target does not use UTF-8; -charset NAME "
                "stores it in the target's code page.\n",
                n, shown);
    return;
  }
}

void warn_selector(uint32_t letters) {
  if (!on()) return;
  warnings.selectors = true;
  warnings.named |= letters;
}

void warn_entry_defined(const char* name) {
  if (!on()) return;
  PendingEntry& e = warnings.entry;
  e.waiting = true;
  text_copy_cut(e.name, sizeof e.name, name);
  const DiagPlace& at = src_item_place();
  name_keep(e.file, at.file);
  e.place = at;
  e.place.file = e.file;
  e.classic_line = src_line();
  e.table = image_open_table();
  e.entry = image_entry_count();
}

void warn_entry_end() {
  PendingEntry& e = warnings.entry;
  if (!on() || !e.waiting) return;
  e.waiting = false;
  if (image_open_table() != e.table || image_entry_count() != e.entry) return;
  if (noted())
    diag_note(nullptr, "give it a value in this configuration (the alternative _* stands for every other one), or a list "
                       "with an element");
  diag_report_list(DIAG_WARNING, diag_warning_word(diag_classic_at(DIAG_STDERR, e.file, e.classic_line)), e.place,
                   "entry '%s' has no value; its label takes the number of the entry after it.\n",
                   msg_args(e.name).list());
}

void warn_compile_end() {
  if (!on()) return;
  warn_entry_end();
  const int c = static_cast<unsigned char>(settings().config_char);
  const bool named = ch_is_lower(c) && (warnings.named & (1u << (c - 'a'))) != 0;
  if (!warnings.selectors || named) return;
  if (noted()) {
    char letters[3 * 26];  // "a, b, c"... and a terminator
    int n = 0;
    for (int l = 0; l < 26; l++) {
      if ((warnings.named & (1u << l)) == 0) continue;
      if (n > 0) letters[n++] = ',';
      if (n > 0) letters[n++] = ' ';
      letters[n++] = static_cast<char>('a' + l);
    }
    letters[n] = '\0';
    diag_note(nullptr, "the skip selectors name %s; check the value of -f", n > 0 ? letters : "no configuration");
  }
  diag_report_list(DIAG_WARNING, diag_warning_word(diag_classic(DIAG_STDERR)), DIAG_NOWHERE,
                   "configuration '%c' is named by no skip selector of the source.\n", msg_args(c).list());
}

void warn_header_rest(const char* header, int line, const char* text) {
  if (!on()) return;
  if (noted()) diag_note(nullptr, "take the line out of the header file, or write the header afresh with -new");
  diag_report_list(DIAG_WARNING, diag_warning_word(diag_classic_at(DIAG_STDERR, header, line)),
                   DiagPlace{header, line, 1, 1, -1},
                   "'%s' follows the last label of the source; no label checks it.\n", msg_args(text).list());
}

uint32_t warn_named_configurations() { return warnings.named; }
