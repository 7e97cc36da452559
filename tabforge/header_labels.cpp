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

struct DlabelState {
  HeaderLabel labels[LABEL_MAX];     // the labels in header order
  int count;                         // labels read
  bool taken;                        // a header file was read and fits
  TextStream stream;                 // the header file while it is read
  char line[HEADER_LINE_MAX + 1];    // the line last read
  int next_table[LABEL_MAX];         // for each label, the table of the next table label, or the table count
  int last_table[LABEL_MAX];         // for each label, the last table that any match of the header gives it
  int16_t index[LABEL_INDEX_SLOTS];  // label number + 1 in each used slot, 0 when empty
  int tables;                        // tables of the resource file the labels are matched with
  int entries[RESFILE_MAX_TABLES];   // the entries of each of them
};

DlabelState hlabels = {};

// The message of a header line that does not fit; the header is left out.
void misfit(const char* header, int line, const char* shown, const char* why) {
  diag_at_line(DIAG_WARNING, header, line, "'%s' %s; no labels are taken from the header file.\n", shown, why);
}

// The message of a label that does not fit the resource file, showing its
// line as a compile writes it, line end left out.
void misfit_label(const char* header, const HeaderLabel& l, const char* why) {
  char shown[HEADER_LINE_MAX + 1];
  int length = header_format_line(shown, sizeof shown, l.name, l.value, l.is_table ? "table" : "entry");
  // The line end is the two characters CR LF.
  shown[length - 2] = '\0';
  misfit(header, l.line, shown, why);
}

// Enters label i in the index; false, entering nothing, when a label of
// the same name is there.
bool index_add(int i) {
  int slot = label_index_slot(hlabels.labels[i].name);
  for (; hlabels.index[slot] != 0; slot = (slot + 1) & (LABEL_INDEX_SLOTS - 1))
    if (std::strcmp(hlabels.labels[hlabels.index[slot] - 1].name, hlabels.labels[i].name) == 0) return false;
  hlabels.index[slot] = static_cast<int16_t>(i + 1);
  return true;
}

// Reads the lines of the header file into the label list; false after a
// line that is not one a compile writes, or one too many (reported).
bool read_lines(const char* header) {
  int lineno = 0;
  for (;;) {
    HeaderLineParts parts = {};
    const HeaderRead read = header_read_line(&hlabels.stream, HEADER_EXACT, hlabels.line, &lineno, &parts);
    if (read == HEADER_READ_END) return true;
    if (read == HEADER_READ_MISFORMED) {
      misfit(header, lineno, hlabels.line, "is not a line that tabforge writes");
      return false;
    }
    if (hlabels.count == LABEL_MAX) {
      misfit(header, lineno, hlabels.line, "is one label more than a compile takes");
      return false;
    }
    HeaderLabel& l = hlabels.labels[hlabels.count];
    l = HeaderLabel{};
    std::memcpy(l.name, parts.name.text, static_cast<size_t>(parts.name.length));
    l.name[parts.name.length] = '\0';
    l.is_table = parts.is_table;
    l.value = parts.value;
    l.line = lineno;
    if (!index_add(hlabels.count)) {
      misfit(header, lineno, hlabels.line, "repeats a label of an earlier line");
      return false;
    }
    hlabels.count++;
  }
}

// Puts every label in its table; false after a label that does not fit the
// resource file (reported).
bool match_tables(const char* header) {
  const int tables = hlabels.tables;
  int following = tables;
  for (int i = hlabels.count - 1; i >= 0; i--) {
    hlabels.next_table[i] = following;
    if (hlabels.labels[i].is_table) following = hlabels.labels[i].value;
  }
  int current = 0;    // the table of the label before
  int last = -1;      // the entry number of the label before in it, or -1
  int highest = -1;   // the highest table that holds a label so far
  char why[128];
  for (int i = 0; i < hlabels.count; i++) {
    HeaderLabel& l = hlabels.labels[i];
    if (l.is_table) {
      if (l.value >= tables) {
        msg_format(why, sizeof why, "names table %d, but the table count of the resource file is %d", l.value,
                   tables);
      } else if (l.value <= highest) {
        msg_format(why, sizeof why, "names table %d after a label of table %d", l.value, highest);
      } else {
        current = highest = l.table = l.value;
        last = -1;
        continue;
      }
      misfit_label(header, l, why);
      return false;
    }
    const int limit = hlabels.next_table[i] - 1;
    int table = current;
    int after = last;
    while (table <= limit && (l.value < after || l.value > hlabels.entries[table])) {
      table++;
      after = -1;
    }
    if (table <= limit) {
      current = l.table = table;
      last = l.value;
      if (highest < table) highest = table;
      continue;
    }
    if (limit < current)
      msg_format(why, sizeof why, "names an entry before table %d, and no table can hold it", current);
    else if (limit == current && l.value > hlabels.entries[current])
      msg_format(why, sizeof why, "names entry %d, but table %d has only %d entr%s", l.value, current,
                 hlabels.entries[current], hlabels.entries[current] == 1 ? "y" : "ies");
    else if (limit == current)
      msg_format(why, sizeof why, "names entry %d of table %d after its entry %d", l.value, current, last);
    else
      msg_format(why, sizeof why, "names entry %d, which none of tables %d to %d holds in this order", l.value,
                 current, limit);
    misfit_label(header, l, why);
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
  int highest = hlabels.tables - 1;  // the last table the label after allows
  int before = -1;                   // the entry number of the label after in that table, or -1 for none
  for (int i = hlabels.count - 1; i >= 0; i--) {
    const HeaderLabel& l = hlabels.labels[i];
    if (l.is_table) {
      hlabels.last_table[i] = l.value;
      highest = l.value - 1;
      before = -1;
      continue;
    }
    int table = highest;
    int below = before;
    while (table > l.table && ((below >= 0 && l.value > below) || l.value > hlabels.entries[table])) {
      table--;
      below = -1;
    }
    hlabels.last_table[i] = table;
    highest = table;
    before = l.value;
  }
}

}  // namespace

bool hlabel_read(const char* name, bool given) {
  int entries[RESFILE_MAX_TABLES];
  for (int t = 0; t < layout_tables(); t++) entries[t] = layout_entries(t);
  return hlabel_match(name, given, layout_tables(), entries);
}

bool hlabel_match(const char* name, bool given, int tables, const int* entries) {
  hlabels.tables = tables < RESFILE_MAX_TABLES ? tables : RESFILE_MAX_TABLES;
  for (int t = 0; t < hlabels.tables; t++) hlabels.entries[t] = entries[t];
  hlabels.count = 0;
  hlabels.taken = false;
  std::memset(hlabels.index, 0, sizeof hlabels.index);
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
  bool read = read_lines(name);
  text_stream_close(&hlabels.stream);
  if (read && match_tables(name)) {
    note_last_tables();
    hlabels.taken = true;
    return true;
  }
  hlabels.count = 0;
  return true;
}

bool hlabel_taken() { return hlabels.taken; }

int hlabel_count() { return hlabels.count; }

const char* hlabel_name(int i) { return hlabels.labels[i].name; }

bool hlabel_is_table(int i) { return hlabels.labels[i].is_table; }

int hlabel_table(int i) { return hlabels.labels[i].table; }

bool hlabel_sure(int i) { return hlabels.last_table[i] == hlabels.labels[i].table; }

int hlabel_value(int i) { return hlabels.labels[i].value; }
