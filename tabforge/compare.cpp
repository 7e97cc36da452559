// tabforge -compare. Both files are loaded into the loader's two buffers
// and given the checks of -dump, all before anything is printed, so that a
// damaged file gets its message and no lines. The entries of each file are
// noted by offset and length.
//
// The tables are aligned first (compare_align.h), a table being equal to
// another when it has as many entries and they are equal one by one, and
// tables of a gap being as alike as the entries they begin and end with
// equal; then the entries of each pair of tables that changed, an entry
// being equal to another when its bytes are, and entries of a gap as alike
// as the bytes they begin and end with. Every step that is not the same
// gives one line, in the order of the steps:
//
//   changed NAME (table T entry E): OLD -> NEW
//   changed NAME (table T entry E, was entry E'): OLD -> NEW
//   changed NAME (table T entry E, was table T' entry E'): OLD -> NEW
//   added NAME (table T entry E): NEW
//   removed NAME (was table T' entry E'): OLD
//   added NAME (table T): N entries
//   removed (was table T'): N entries
//
// Numbers without "was" are those of the new file, with "was" those of the
// old. NAME is TABLE.ENTRY from the labels of the new file's header, "-"
// standing for a side without a label, and is left out when neither side
// has one; an entry label names only the entry of the one table the
// header leaves it, so the labels after an unlabelled table may name none;
// a removed entry is named by its table only, and a removed table not at
// all, since the new header has no line for them. A value is
// written as -decompile writes it, on one line. An entry of 768 bytes is a
// font map: a changed one shows each glyph that changed as "glyph CODE OLD
// -> NEW", an added or removed one "font map with glyph CODE ROWS, ...",
// each picture its six rows as quoted strings.
//
// Files whose tables and entries are all equal can still differ in other
// bytes when a compile did not lay them out; one line then says so:
//
//   changed (layout): the tables and entries are the same, other bytes differ
//
// Bytes past the 16384 that the loader reads, which no table can hold, are
// compared too, and where the files differ there one more line says where,
// the offset counted from 0 as -dump counts it:
//
//   changed (layout): the files differ at offset N, past the 16384 bytes a resource file holds
#include "compare.h"

#include <cstdint>
#include <cstring>

#include "compare_align.h"
#include "diag.h"
#include "file.h"
#include "header_labels.h"
#include "text_buffer.h"
#include "value_forms.h"
#include "fmt.h"
#include "glyphs.h"
#include "loader.h"
#include "resformat.h"
#include "settings.h"

namespace {

// Most entries of a file: every table full.
constexpr int FILE_ENTRIES = RESFILE_MAX_TABLES * RESFILE_MAX_ENTRIES;
// The two files, as the loader holds them.
constexpr int OLD = 0;
constexpr int NEW = 1;
// Bytes of each file read at once past those the loader holds.
constexpr int REST_CHUNK = 4096;
// The last offset looked at past them: no file of that size is a resource
// file, and an offset prints as 32 bits.
constexpr uint32_t REST_END = 0xFFFFFFFFu - REST_CHUNK;

// The tables and entries of one file.
struct FileEntries {
  const unsigned char* data;            // the loaded bytes
  int size;                             // how many were loaded
  int tables;                           // number of tables
  int first[RESFILE_MAX_TABLES + 1];    // index of each table's first entry; first[tables] ends the last
  uint16_t offset[FILE_ENTRIES];        // each entry's offset, table after table
  uint16_t length[FILE_ENTRIES];        // each entry's length in bytes
};

struct CompareState {
  FileEntries files[2];                                     // the old file and the new one
  int16_t table_label[RESFILE_MAX_TABLES];                  // label of each new table, or -1
  int16_t entry_label[RESFILE_MAX_TABLES][RESFILE_MAX_ENTRIES];  // label of each new entry, or -1
  AlignStep table_steps[2 * RESFILE_MAX_TABLES];            // the alignment of the tables
  AlignStep entry_steps[2 * ALIGN_MAX];                     // the alignment of one pair of tables
  unsigned char rest[2][REST_CHUNK];                        // bytes of each file past those the loader holds
  int lines;                                                // lines printed
};

CompareState comparison = {};

// Entries of table t of file f.
int entry_count(int f, int t) { return comparison.files[f].first[t + 1] - comparison.files[f].first[t]; }

// The bytes of entry e of table t of file f, and their number.
const unsigned char* entry_bytes(int f, int t, int e, int* length) {
  const FileEntries& file = comparison.files[f];
  const int k = file.first[t] + e;
  *length = file.length[k];
  return file.data + file.offset[k];
}

// Loads file f under name and notes its entries after the checks of -dump;
// false after their report.
bool load(int f, const char* name) {
  FileEntries& file = comparison.files[f];
  file.tables = 0;
  file.first[0] = 0;
  resfile_select(f);
  if (resfile_load(name) < 0) return false;
  const int tables = resfile_check_all();
  if (tables < 0) return false;
  int k = 0;
  for (int t = 0; t < tables; t++) {
    const int count = resfile_value(t, -1);
    for (int e = 0; e < count - 1; e++) {
      int length = 0;
      file.offset[k] = static_cast<uint16_t>(resfile_locate(t, e, &length));
      file.length[k] = static_cast<uint16_t>(length);
      k++;
    }
    file.first[t + 1] = k;
  }
  file.tables = tables;
  file.data = resfile_data();
  file.size = resfile_size();
  return true;
}

// Fills buffer with up to count bytes of handle, as many reads as that
// takes; the bytes read, fewer only at the end, or negative when a read
// fails.
int read_full(int handle, unsigned char* buffer, int count) {
  int done = 0;
  while (done < count) {
    const int n = file_read(handle, buffer + done, count - done);
    if (n < 0) return n;
    if (n == 0) break;
    done += n;
  }
  return done;
}

// Reports a file whose bytes past those the loader holds cannot be read.
void report_unread(const char* name) {
  diag_error("Unable to read resource file %s past its first %d bytes.\n", name, RESFILE_MAX_SIZE);
}

// Opens the file name again at the first byte past those the loader holds;
// its handle, or negative after the report. A pipe cannot seek: what it
// gives now is what follows the bytes the loader took.
int open_rest(const char* name) {
  const int handle = file_open(name, FILE_READ_ONLY);
  if (handle >= 0 && (file_seek(handle, RESFILE_MAX_SIZE, FILE_SEEK_START) == RESFILE_MAX_SIZE ||
                      file_size(handle) < 0))
    return handle;
  if (handle >= 0) file_close(handle);
  report_unread(name);
  return -1;
}

// Where the files first differ past the RESFILE_MAX_SIZE bytes the loader
// holds, when it holds that many of both (else it holds a file whole): the
// offset of the first byte that differs, or that one file has and the
// other has not; -1 when none does (or none up to REST_END); -2 after the
// report of a file that cannot be read again.
int64_t rest_difference(const char* old_name, const char* new_name) {
  if (comparison.files[OLD].size < RESFILE_MAX_SIZE || comparison.files[NEW].size < RESFILE_MAX_SIZE) return -1;
  const int was = open_rest(old_name);
  if (was < 0) return -2;
  const int is = open_rest(new_name);
  if (is < 0) {
    file_close(was);
    return -2;
  }
  int64_t difference = -1;
  for (uint32_t offset = RESFILE_MAX_SIZE; offset < REST_END; offset += REST_CHUNK) {
    const int old_count = read_full(was, comparison.rest[OLD], REST_CHUNK);
    const int new_count = read_full(is, comparison.rest[NEW], REST_CHUNK);
    if (old_count < 0 || new_count < 0) {
      report_unread(old_count < 0 ? old_name : new_name);
      difference = -2;
      break;
    }
    const int shorter = old_count < new_count ? old_count : new_count;
    int same = 0;
    while (same < shorter && comparison.rest[OLD][same] == comparison.rest[NEW][same]) same++;
    if (same < shorter || old_count != new_count) {
      difference = offset + static_cast<uint32_t>(same);
      break;
    }
    if (old_count < REST_CHUNK) break;  // both end here
  }
  file_close(was);
  file_close(is);
  return difference;
}

// Reads the labels of the new file's header and notes each table's and
// entry's label; false after the report of a header named with -h that
// cannot be read.
bool read_labels() {
  const FileEntries& file = comparison.files[NEW];
  int entries[RESFILE_MAX_TABLES];
  for (int t = 0; t < file.tables; t++) entries[t] = entry_count(NEW, t);
  if (!hlabel_match(settings().header_name, settings().header_given, file.tables, entries)) return false;
  std::memset(comparison.table_label, -1, sizeof comparison.table_label);
  std::memset(comparison.entry_label, -1, sizeof comparison.entry_label);
  for (int i = 0; i < hlabel_count(); i++) {
    const int t = hlabel_table(i);
    const int value = hlabel_value(i);
    if (hlabel_is_table(i))
      comparison.table_label[t] = static_cast<int16_t>(i);
    else if (value < entries[t] && hlabel_sure(i))
      // Of two labels on one entry the first is a label whose value was
      // left out: the entry's own is the last. A label that the header
      // could also put in another table names no entry: where the header
      // leaves the table open, a report line makes no guess.
      comparison.entry_label[t][value] = static_cast<int16_t>(i);
  }
  return true;
}

// True when entry i of old table a and entry j of new table b hold the
// same bytes.
bool entries_equal(int a, int i, int b, int j) {
  int old_length = 0;
  int new_length = 0;
  const unsigned char* p = entry_bytes(OLD, a, i, &old_length);
  const unsigned char* q = entry_bytes(NEW, b, j, &new_length);
  return old_length == new_length && std::memcmp(p, q, static_cast<size_t>(old_length)) == 0;
}

// How alike entry i of old table a and entry j of new table b are: the
// bytes they begin and end with alike.
int entries_alike(int a, int i, int b, int j) {
  int old_length = 0;
  int new_length = 0;
  const unsigned char* p = entry_bytes(OLD, a, i, &old_length);
  const unsigned char* q = entry_bytes(NEW, b, j, &new_length);
  const int shorter = old_length < new_length ? old_length : new_length;
  int front = 0;
  while (front < shorter && p[front] == q[front]) front++;
  int back = 0;
  while (front + back < shorter && p[old_length - 1 - back] == q[new_length - 1 - back]) back++;
  return front + back;
}

// True when old table a and new table b have equal entries, one by one.
bool tables_equal(int a, int b) {
  const int count = entry_count(OLD, a);
  if (count != entry_count(NEW, b)) return false;
  for (int e = 0; e < count; e++)
    if (!entries_equal(a, e, b, e)) return false;
  return true;
}

// How alike old table a and new table b are: the entries they begin and
// end with equal.
int tables_alike(int a, int b) {
  const int old_count = entry_count(OLD, a);
  const int new_count = entry_count(NEW, b);
  const int shorter = old_count < new_count ? old_count : new_count;
  int front = 0;
  while (front < shorter && entries_equal(a, front, b, front)) front++;
  int back = 0;
  while (front + back < shorter && entries_equal(a, old_count - 1 - back, b, new_count - 1 - back)) back++;
  return front + back;
}

// Prints the line built in the text buffer, with its line end.
void print_line() {
  tbuf_char('\n');
  msg_print("%s", tbuf_data());
  comparison.lines++;
}

// Starts the line of an entry with its kind word and, when either side has
// a label, the name of new table t (-1 for none) and of its entry e (-1).
void begin_entry_line(const char* kind, int t, int e) {
  tbuf_reset();
  tbuf_text(kind);
  const int table = t >= 0 ? comparison.table_label[t] : -1;
  const int entry = t >= 0 && e >= 0 ? comparison.entry_label[t][e] : -1;
  if (table < 0 && entry < 0) return;
  tbuf_char(' ');
  tbuf_text(table >= 0 ? hlabel_name(table) : "-");
  tbuf_char('.');
  tbuf_text(entry >= 0 ? hlabel_name(entry) : "-");
}

// Appends " (table T" with a table's number, or " (was table T".
void put_table(bool was, int t) {
  tbuf_text(was ? " (was table " : " (table ");
  tbuf_number(t);
}

// Appends " entry E".
void put_entry(int e) {
  tbuf_text(" entry ");
  tbuf_number(e);
}

// Appends ": N entries" for a table of count entries.
void put_entries(int count) {
  tbuf_text("): ");
  tbuf_number(count);
  tbuf_text(count == 1 ? " entry" : " entries");
}

// Appends the glyphs of a font map that differ from those of base (nullptr
// for an empty map), each "glyph CODE ROWS", and with base also " -> ROWS"
// of the map; "no glyphs" when none differs.
void put_glyphs(const unsigned char* base, const unsigned char* map) {
  static const unsigned char EMPTY[GLYPH_BYTES] = {};
  bool any = false;
  for (int code = 0; code < FONT_MAP_SIZE / GLYPH_BYTES; code++) {
    const unsigned char* was = base != nullptr ? base + GLYPH_BYTES * code : EMPTY;
    const unsigned char* is = map + GLYPH_BYTES * code;
    if (std::memcmp(was, is, GLYPH_BYTES) == 0) continue;
    if (any) tbuf_text(", ");
    tbuf_text("glyph ");
    tbuf_number(code);
    tbuf_char(' ');
    if (base != nullptr) {
      form_glyph_rows(was);
      tbuf_text(" -> ");
    }
    form_glyph_rows(is);
    any = true;
  }
  if (!any) tbuf_text("no glyphs");
}

// Appends an entry's value in the form of -decompile, on one line.
void put_value(const unsigned char* bytes, int length) {
  if (length == FONT_MAP_SIZE) {
    tbuf_text("font map with ");
    put_glyphs(nullptr, bytes);
    return;
  }
  form_write_line(form_choose(bytes, length), bytes, length);
}

// The line of an entry that changed: entry i of old table a became entry j
// of new table b.
void changed_entry(int a, int i, int b, int j) {
  begin_entry_line("changed", b, j);
  put_table(false, b);
  put_entry(j);
  if (a != b) {
    tbuf_text(", was table ");
    tbuf_number(a);
    put_entry(i);
  } else if (i != j) {
    tbuf_text(", was");
    put_entry(i);
  }
  tbuf_text("): ");
  int old_length = 0;
  int new_length = 0;
  const unsigned char* was = entry_bytes(OLD, a, i, &old_length);
  const unsigned char* is = entry_bytes(NEW, b, j, &new_length);
  if (old_length == FONT_MAP_SIZE && new_length == FONT_MAP_SIZE) {
    tbuf_text("font map ");
    put_glyphs(was, is);
  } else {
    put_value(was, old_length);
    tbuf_text(" -> ");
    put_value(is, new_length);
  }
  print_line();
}

// The line of entry e of table t of file f, added (new) or removed (old);
// a removed entry is named by new table named, if any.
void added_or_removed_entry(int f, int t, int e, int named) {
  begin_entry_line(f == NEW ? "added" : "removed", f == NEW ? t : named, f == NEW ? e : -1);
  put_table(f == OLD, t);
  put_entry(e);
  tbuf_text("): ");
  int length = 0;
  const unsigned char* bytes = entry_bytes(f, t, e, &length);
  put_value(bytes, length);
  print_line();
}

// The lines of old table a that became new table b, entry by entry.
void changed_table(int a, int b) {
  const int old_count = entry_count(OLD, a);
  const int new_count = entry_count(NEW, b);
  align_reset(old_count, new_count);
  for (int i = 0; i < old_count; i++)
    for (int j = 0; j < new_count; j++)
      if (entries_equal(a, i, b, j)) align_equal(i, j);
  align_keep();
  for (int i = 0; i < old_count; i++)
    for (int j = 0; j < new_count; j++)
      if (align_in_gap(i, j)) align_alike(i, j, entries_alike(a, i, b, j));
  const int steps = align_steps(comparison.entry_steps);
  for (int s = 0; s < steps; s++) {
    const AlignStep& step = comparison.entry_steps[s];
    if (step.kind == ALIGN_CHANGED) changed_entry(a, step.old_item, b, step.new_item);
    if (step.kind == ALIGN_REMOVED) added_or_removed_entry(OLD, a, step.old_item, b);
    if (step.kind == ALIGN_ADDED) added_or_removed_entry(NEW, b, step.new_item, -1);
  }
}

// The line of table t of file f, added (new) or removed (old).
void added_or_removed_table(int f, int t) {
  tbuf_reset();
  tbuf_text(f == NEW ? "added" : "removed");
  if (f == NEW && comparison.table_label[t] >= 0) {
    tbuf_char(' ');
    tbuf_text(hlabel_name(comparison.table_label[t]));
  }
  put_table(f == OLD, t);
  put_entries(entry_count(f, t));
  print_line();
}

// The lines of every table and entry that differ.
void compare_tables() {
  const int old_tables = comparison.files[OLD].tables;
  const int new_tables = comparison.files[NEW].tables;
  align_reset(old_tables, new_tables);
  for (int a = 0; a < old_tables; a++)
    for (int b = 0; b < new_tables; b++)
      if (tables_equal(a, b)) align_equal(a, b);
  align_keep();
  for (int a = 0; a < old_tables; a++)
    for (int b = 0; b < new_tables; b++)
      if (align_in_gap(a, b)) align_alike(a, b, tables_alike(a, b));
  const int steps = align_steps(comparison.table_steps);
  for (int s = 0; s < steps; s++) {
    const AlignStep& step = comparison.table_steps[s];
    if (step.kind == ALIGN_CHANGED) changed_table(step.old_item, step.new_item);
    if (step.kind == ALIGN_REMOVED) added_or_removed_table(OLD, step.old_item);
    if (step.kind == ALIGN_ADDED) added_or_removed_table(NEW, step.new_item);
  }
}

}  // namespace

CompareResult compare_run() {
  comparison.lines = 0;
  const char* old_name = settings().compare_old;
  const char* new_name = settings().source_name;
  // Each file gets its report, the new one also after the old one failed.
  const bool old_read = load(OLD, old_name);
  const bool new_read = load(NEW, new_name);
  resfile_select(OLD);
  if (!old_read || !new_read) return COMPARE_TROUBLE;
  const int64_t beyond = rest_difference(old_name, new_name);
  if (beyond == -2) return COMPARE_TROUBLE;
  if (!read_labels()) return COMPARE_TROUBLE;
  compare_tables();
  const FileEntries& was = comparison.files[OLD];
  const FileEntries& is = comparison.files[NEW];
  if (comparison.lines == 0 && (was.size != is.size || std::memcmp(was.data, is.data, static_cast<size_t>(is.size)) != 0)) {
    tbuf_reset();
    tbuf_text("changed (layout): the tables and entries are the same, other bytes differ");
    print_line();
  }
  if (beyond >= 0) {
    tbuf_reset();
    tbuf_format("changed (layout): the files differ at offset %u, past the %d bytes a resource file holds",
                static_cast<unsigned>(beyond), RESFILE_MAX_SIZE);
    print_line();
  }
  return comparison.lines == 0 ? COMPARE_SAME : COMPARE_DIFFERENT;
}
