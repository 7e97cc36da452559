// Reading back a resource file for -decompile. A file is taken only when it
// has exactly the layout that a compile writes: the table bodies one after
// another from offset 134, each its entries' data followed at once by its
// entry directory, the slots of missing tables 0, and nothing after the
// last directory. Every such file can be rebuilt, since every entry's bytes
// have a form in the language; any other file is refused with the reason.
#include "decomp_layout.h"

#include "diag.h"
#include "loader.h"
#include "fmt.h"
#include "resformat.h"
#include "settings.h"

namespace {

// One table of the file read.
struct TableRead {
  int directory;  // offset of its entry directory
  int entries;    // number of entries
};

struct LayoutState {
  TableRead tables[RESFILE_MAX_TABLES];  // the tables in file order
  int table_count;                     // tables of the file
  int size;                            // bytes of the file
};

LayoutState layout = {{}, 0, 0};

// The checks of the listing for the whole file, then its tables noted.
bool check_damage() {
  int tables = resfile_check_all();
  if (tables < 0) return false;
  for (int t = 0; t < tables; t++) {
    int count = resfile_value(t, -1);
    layout.tables[t] = TableRead{resfile_dir_word(RESFILE_COUNT_OFFSET, t), count > 0 ? count - 1 : 0};
  }
  layout.table_count = tables;
  return true;
}

// The checks against the layout of a compile.
bool check_layout() {
  if (resfile_longer()) return layout_refuse("it is longer than %d bytes", RESFILE_MAX_SIZE, 0, 0);
  for (int slot = layout.table_count; slot < RESFILE_SLOTS; slot++) {
    int value = resfile_word(resfile_slot_offset(slot));
    if (value != 0)
      return layout_refuse("the slot of table %d holds %d, but the table count is %d", slot, value, layout.table_count);
  }
  int position = RESFILE_HEADER_SIZE;
  for (int t = 0; t < layout.table_count; t++) {
    const TableRead& table = layout.tables[t];
    int count = resfile_word(table.directory);
    if (count == 1)
      return layout_refuse("the entry directory of table %d has the count 1, which no table has", t, 0, 0);
    if (count == 0) {
      if (table.directory != position)
        return layout_refuse("the entry directory of table %d is at %d, not at %d", t, table.directory, position);
      position += 2;
      continue;
    }
    int first = resfile_dir_word(table.directory, 0);
    if (first != position) return layout_refuse("table %d begins at %d, not at %d", t, first, position);
    int end = resfile_dir_word(table.directory, count - 1);
    if (end != table.directory)
      return layout_refuse("the entry directory of table %d is at %d, not right after its entries at %d", t,
                           table.directory, end);
    position = table.directory + 2 * (count + 1);
  }
  if (position != resfile_size())
    return layout_refuse("it has %d bytes after its last table, from offset %d", resfile_size() - position,
                         position, 0);
  layout.size = position;
  return true;
}

}  // namespace

bool layout_read(const char* name) {
  layout.table_count = 0;
  layout.size = 0;
  if (resfile_load(name) < 0) return false;
  return check_damage() && check_layout();
}

int layout_tables() { return layout.table_count; }

int layout_entries(int table) { return layout.tables[table].entries; }

const unsigned char* layout_entry(int table, int entry, int* offset, int* length) {
  int directory = layout.tables[table].directory;
  *offset = resfile_dir_word(directory, entry);
  *length = resfile_dir_word(directory, entry + 1) - *offset;
  return resfile_data() + *offset;
}

int layout_size() { return layout.size; }

bool layout_refuse(const char* format, int a, int b, int c) {
  char why[128];
  msg_format(why, sizeof why, format, a, b, c);
  diag_error("Resource file %s cannot be recreated: %s.\n", settings().output_name, why);
  return false;
}
