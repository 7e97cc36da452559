// Labels for -decompile and -compare from a header file. Only lines exactly
// as a compile writes them are taken (header_read_line, HEADER_EXACT);
// blank lines are passed over, as the header check of a compile passes over
// them.
//
// The header lists the labels in the order in which they were defined, so
// a table label is followed by the labels of its entries. Tables without a
// label have no line: the entry labels after a table label may belong to
// it or to the unlabelled tables after it. Entry numbers rise (or stay) in
// a table, and a label may number the entry after the last one (a label
// whose value was left out). Each entry label is put in the first table,
// from the one of the label before it, that can hold it that way and comes
// before the table of the next table label; staying in a table never rules
// out a later label that moving on would allow, so every header that fits
// the file in some way is matched.
//
// A line or label that does not fit is told in one of two ways: for
// -decompile as a warning at its line, which shows it, after which no
// labels are taken; for -compare as an error that names the header and the
// resource file it does not describe, and says what does not fit in the
// words of the header's macro names, so that the run stops.
#include "header_labels.h"

#include <cstdint>
#include <cstring>

#include "decomp_layout.h"
#include "diag.h"
#include "fmt.h"
#include "header.h"
#include "labels.h"
#include "names.h"
#include "resformat.h"
#include "textstream.h"

namespace {

// One label of the header file.
struct HeaderLabel {
  char name[LABEL_LENGTH + 1];  // the name after RES_
  bool is_table;                // a table label, else an entry label
  int value;                    // the number on its line
  int line;                     // its line in the header file
  int table;                    // the table it was matched with
};

// The labels of one header file, matched with one resource file.
struct LabelSet {
  HeaderLabel labels[LABEL_MAX];     // the labels in header order
  int count;                         // labels read
  bool taken;                        // a header file was read and fits
  int next_table[LABEL_MAX];         // for each label, the table of the next table label, or the table count
  int last_table[LABEL_MAX];         // for each label, the last table that any match of the header gives it
  int16_t index[LABEL_INDEX_SLOTS];  // label number + 1 in each used slot, 0 when empty
  int tables;                        // tables of the resource file the labels are matched with
  int entries[RESFILE_MAX_TABLES];   // the entries of each of them
};

struct HlabelState {
  LabelSet sets[HLABEL_SETS];      // the sets of labels
  int selected;                    // the set the operations work on
  TextStream stream;               // the header file while it is read
  char line[HEADER_LINE_MAX + 1];  // the line last read
  const char* header;              // the name of the header file being read
  const char* described;           // the resource file it must describe (-compare), or nullptr
};

HlabelState hlabels = {};

// The set selected.
LabelSet& set() { return hlabels.sets[hlabels.selected]; }

// A text of a message that says why a line or label does not fit.
struct Why {
  char text[160];  // the text, zero-terminated
};

// The message of a header that does not describe its resource file, for
// -compare; what follows the colon is the caller's text.
void refuse(const char* what) {
  diag_error("Header '%s' does not describe '%s': %s.\n", hlabels.header, hlabels.described, what);
}

// The message of a header line that does not fit, shown as it was read;
// for -decompile the header is left out, for -compare the message names
// the line by its number.
void misfit(int line, const char* shown, const char* why) {
  if (hlabels.described == nullptr) {
    diag_at_line(DIAG_WARNING, hlabels.header, line, "'%s' %s; no labels are taken from the header file.\n", shown,
                 why);
    return;
  }
  Why what;
  msg_format(what.text, sizeof what.text, "its line %d %s", line, why);
  refuse(what.text);
}

// The message of a label that does not fit the resource file: for
// -decompile its line as a compile writes it, line end left out, and why;
// for -compare its macro name and what, which says what the label is.
void misfit_label(const HeaderLabel& l, const char* why, const char* what) {
  if (hlabels.described == nullptr) {
    char shown[HEADER_LINE_MAX + 1];
    int length = header_format_line(shown, sizeof shown, l.name, l.value, l.is_table ? "table" : "entry");
    // The line end is the two characters CR LF.
    shown[length - 2] = '\0';
    misfit(l.line, shown, why);
    return;
  }
  Why text;
  msg_format(text.text, sizeof text.text, "%s%s %s", HEADER_MACRO_PREFIX, l.name, what);
  refuse(text.text);
}

// "entry" or "entries" for a count.
const char* entries_word(int count) { return count == 1 ? "entry" : "entries"; }

// The slot of the index that holds name, or the empty slot where it would
// go.
int index_slot(const char* name) {
  const LabelSet& s = set();
  int slot = label_index_slot(name);
  for (; s.index[slot] != 0; slot = (slot + 1) & (LABEL_INDEX_SLOTS - 1))
    if (std::strcmp(s.labels[s.index[slot] - 1].name, name) == 0) break;
  return slot;
}

// Enters label i in the index; false, entering nothing, when a label of
// the same name is there.
bool index_add(int i) {
  LabelSet& s = set();
  const int slot = index_slot(s.labels[i].name);
  if (s.index[slot] != 0) return false;
  s.index[slot] = static_cast<int16_t>(i + 1);
  return true;
}

// Reads the lines of the header file into the label list; false after a
// line that is not one a compile writes, or one too many (reported).
bool read_lines() {
  LabelSet& s = set();
  int lineno = 0;
  for (;;) {
    HeaderLineParts parts = {};
    const HeaderRead read = header_read_line(&hlabels.stream, HEADER_EXACT, hlabels.line, &lineno, &parts);
    if (read == HEADER_READ_END) return true;
    if (read == HEADER_READ_MISFORMED) {
      misfit(lineno, hlabels.line, "is not a line that tabforge writes");
      return false;
    }
    if (s.count == LABEL_MAX) {
      misfit(lineno, hlabels.line, "is one label more than a compile takes");
      return false;
    }
    HeaderLabel& l = s.labels[s.count];
    l = HeaderLabel{};
    std::memcpy(l.name, parts.name.text, static_cast<size_t>(parts.name.length));
    l.name[parts.name.length] = '\0';
    l.is_table = parts.is_table;
    l.value = parts.value;
    l.line = lineno;
    if (!index_add(s.count)) {
      misfit(lineno, hlabels.line, "repeats a label of an earlier line");
      return false;
    }
    s.count++;
  }
}

// Puts every label in its table; false after a label that does not fit the
// resource file (reported).
bool match_tables() {
  LabelSet& s = set();
  const int tables = s.tables;
  int following = tables;
  for (int i = s.count - 1; i >= 0; i--) {
    s.next_table[i] = following;
    if (s.labels[i].is_table) following = s.labels[i].value;
  }
  int current = 0;    // the table of the label before
  int last = -1;      // the entry number of the label before in it, or -1
  int highest = -1;   // the highest table that holds a label so far
  Why why;
  Why what;
  for (int i = 0; i < s.count; i++) {
    HeaderLabel& l = s.labels[i];
    if (l.is_table) {
      if (l.value >= tables) {
        msg_format(why.text, sizeof why.text, "names table %d, but the table count of the resource file is %d",
                   l.value, tables);
        msg_format(what.text, sizeof what.text, "is table %d, but the file has %d table%s", l.value, tables,
                   tables == 1 ? "" : "s");
      } else if (l.value <= highest) {
        msg_format(why.text, sizeof why.text, "names table %d after a label of table %d", l.value, highest);
        msg_format(what.text, sizeof what.text, "is table %d, after a label of table %d", l.value, highest);
      } else {
        current = highest = l.table = l.value;
        last = -1;
        continue;
      }
      misfit_label(l, why.text, what.text);
      return false;
    }
    const int limit = s.next_table[i] - 1;
    int table = current;
    int after = last;
    while (table <= limit && (l.value < after || l.value > s.entries[table])) {
      table++;
      after = -1;
    }
    if (table <= limit) {
      current = l.table = table;
      last = l.value;
      if (highest < table) highest = table;
      continue;
    }
    if (limit < current) {
      msg_format(why.text, sizeof why.text, "names an entry before table %d, and no table can hold it", current);
      msg_format(what.text, sizeof what.text, "is entry %d, after a label of table %d and before the label of table %d",
                 l.value, current, limit + 1);
    } else if (limit == current && l.value > s.entries[current]) {
      msg_format(why.text, sizeof why.text, "names entry %d, but table %d has only %d entr%s", l.value, current,
                 s.entries[current], s.entries[current] == 1 ? "y" : "ies");
      msg_format(what.text, sizeof what.text, "is entry %d of table %d, which has %d %s", l.value, current,
                 s.entries[current], entries_word(s.entries[current]));
    } else if (limit == current) {
      msg_format(why.text, sizeof why.text, "names entry %d of table %d after its entry %d", l.value, current, last);
      msg_format(what.text, sizeof what.text, "is entry %d of table %d, after its entry %d", l.value, current, last);
    } else {
      msg_format(why.text, sizeof why.text, "names entry %d, which none of tables %d to %d holds in this order",
                 l.value, current, limit);
      msg_format(what.text, sizeof what.text, "is entry %d, which none of tables %d to %d holds in this order",
                 l.value, current, limit);
    }
    misfit_label(l, why.text, what.text);
    return false;
  }
  return true;
}

// Notes for every label the last table a match can give it: the labels from
// the last one back, each in the last table, up to the table of the label
// after it, that can hold it with the entries after it and comes after the
// table of the table label before it. Run after match_tables, whose tables
// are the first ones.
void note_last_tables() {
  LabelSet& s = set();
  int highest = s.tables - 1;  // the last table the label after allows
  int before = -1;             // the entry number of the label after in that table, or -1 for none
  for (int i = s.count - 1; i >= 0; i--) {
    const HeaderLabel& l = s.labels[i];
    if (l.is_table) {
      s.last_table[i] = l.value;
      highest = l.value - 1;
      before = -1;
      continue;
    }
    int table = highest;
    int below = before;
    while (table > l.table && ((below >= 0 && l.value > below) || l.value > s.entries[table])) {
      table--;
      below = -1;
    }
    s.last_table[i] = table;
    highest = table;
    before = l.value;
  }
}

}  // namespace

void hlabel_select(int set) { hlabels.selected = set == 1 ? 1 : 0; }

bool hlabel_read(const char* name, bool given) {
  int entries[RESFILE_MAX_TABLES];
  for (int t = 0; t < layout_tables(); t++) entries[t] = layout_entries(t);
  return hlabel_match(name, given, layout_tables(), entries, nullptr);
}

bool hlabel_match(const char* name, bool given, int tables, const int* entries, const char* described) {
  LabelSet& s = set();
  s.tables = tables < RESFILE_MAX_TABLES ? tables : RESFILE_MAX_TABLES;
  for (int t = 0; t < s.tables; t++) s.entries[t] = entries[t];
  s.count = 0;
  s.taken = false;
  std::memset(s.index, 0, sizeof s.index);
  if (name_is_standard(name)) {
    // Read from standard input, whose lines the messages name as a
    // compile names those of a header checked from there: with no name.
    text_stream_stdin(&hlabels.stream);
    name = "";
  } else if (!text_stream_open(&hlabels.stream, name)) {
    // Only the header of the default name may be missing: one named on the
    // command line is meant to give the labels.
    if (!given) return true;
    diag_error("Cannot open header file '%s'.\n", name);
    return false;
  }
  hlabels.header = name;
  hlabels.described = described;
  bool read = read_lines();
  text_stream_close(&hlabels.stream);
  if (read && match_tables()) {
    note_last_tables();
    s.taken = true;
    return true;
  }
  s.count = 0;
  std::memset(s.index, 0, sizeof s.index);
  return described == nullptr;
}

bool hlabel_taken() { return set().taken; }

int hlabel_count() { return set().count; }

int hlabel_find(const char* name) {
  const int slot = index_slot(name);
  return set().index[slot] - 1;
}

const char* hlabel_name(int i) { return set().labels[i].name; }

bool hlabel_is_table(int i) { return set().labels[i].is_table; }

int hlabel_table(int i) { return set().labels[i].table; }

bool hlabel_sure(int i) { return set().last_table[i] == set().labels[i].table; }

int hlabel_last_table(int i) { return set().last_table[i]; }

int hlabel_value(int i) { return set().labels[i].value; }
