// tabforge -compare. Both files are loaded into the loader's two buffers
// and given the checks of -dump, then the header of each is matched with
// its own file, all before anything is printed, so that a damaged file or
// a header that does not describe its file gets its message and no lines.
// The entries of each file are noted by offset and length, and the labels
// of each header by table and entry.
//
// The tables are aligned first (compare_align.h), a table being equal to
// another when it has as many entries and they are equal one by one, and
// tables of a gap being as alike as the entries they begin and end with
// equal; then the entries of each pair of tables that changed, an entry
// being equal to another when its bytes are, and entries of a gap as alike
// as the bytes they begin and end with. Every step that is not the same
// gives one line, in the order of the steps; an added or removed table
// gives a line of its own and then one for each of its entries:
//
//   changed NAME (table T entry E): OLD -> NEW
//   changed NAME (table T entry E, was entry E'): OLD -> NEW
//   changed NAME (table T entry E, was table T' entry E'): OLD -> NEW
//   added NAME (table T entry E): NEW
//   removed NAME (was table T' entry E'): OLD
//   added NAME (table T): N entries
//   removed NAME (was table T'): N entries
//
// Numbers without "was" are those of the new file, with "was" those of the
// old. NAME is TABLE.ENTRY (TABLE for a table) from the labels of the
// header of the file the table or entry is in: the old file's for what was
// removed, the new file's for what was added or kept; "-" stands for a
// side without a label, and NAME is left out when neither has one. An
// entry label names only the entry of the one table its header leaves it,
// so the labels after an unlabelled table may name none. A value
// is written as -decompile writes it, on one line (value_forms.h). An
// entry of 768 bytes is a font map: a changed one shows each glyph that
// changed as "glyph CODE OLD -> NEW", an added or removed one "font map
// with glyph CODE ROWS, ...", each picture its six rows as quoted strings.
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
//
// When both headers were read, the block of the labels follows: the labels
// of the new header that the old one has with another number (or kind), in
// the new header's order; the labels that only the new header has; those
// that only the old one has; and every table or entry that the alignment
// kept (an entry: the same bytes; a table: the same or changed) whose label
// is another one, in the order of the steps (an entry only where neither
// header leaves a label open to its table and another):
//
//   renumbered NAME: RES_NAME OLD -> NEW
//   renumbered NAME: RES_NAME table OLD -> entry NEW
//   header: RES_NAME added
//   header: RES_NAME removed
//   relabelled OLDNAME -> NEWNAME (table T entry E, was ...)
//
// -compare-values prints the first block alone, -compare-labels the
// second; the result is 1 when a line was printed, and the summary counts
// the lines printed of each kind.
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
#include "header.h"
#include "loader.h"
#include "resformat.h"
#include "settings.h"

namespace {

// Most entries of a file: every table full.
constexpr int FILE_ENTRIES = RESFILE_MAX_TABLES * RESFILE_MAX_ENTRIES;
// The two files, as the loader and the header labels hold them.
constexpr int OLD = 0;
constexpr int NEW = 1;
static_assert(RESFILE_LOADED >= 2 && HLABEL_SETS >= 2, "a set for each file");
// No label.
constexpr int16_t NONE = -1;
// Bytes of each file read at once past those the loader holds.
constexpr int REST_CHUNK = 4096;
// The last offset looked at past them: no file of that size is a resource
// file, and an offset prints as 32 bits.
constexpr uint32_t REST_END = 0xFFFFFFFFu - REST_CHUNK;

// The kinds of lines, in the order of the summary.
enum LineKind : unsigned char {
  LINE_CHANGED,
  LINE_ADDED,
  LINE_REMOVED,
  LINE_RENUMBERED,
  LINE_LABEL_ADDED,
  LINE_LABEL_REMOVED,
  LINE_RELABELLED,
  LINE_KINDS,
};

// How the summary counts a kind of line, and the block that holds it.
struct KindCount {
  const char* one;      // after a count of 1
  const char* many;     // after any other count
  CompareBlocks block;  // the block of its lines
};

constexpr KindCount KINDS[LINE_KINDS] = {
    {"changed", "changed", COMPARE_VALUES},
    {"added", "added", COMPARE_VALUES},
    {"removed", "removed", COMPARE_VALUES},
    {"renumbered", "renumbered", COMPARE_LABELS},
    {"label added", "labels added", COMPARE_LABELS},
    {"label removed", "labels removed", COMPARE_LABELS},
    {"relabelled", "relabelled", COMPARE_LABELS},
};

// The tables and entries of one file.
struct FileEntries {
  const unsigned char* data;            // the loaded bytes
  int size;                             // how many were loaded
  int tables;                           // number of tables
  int first[RESFILE_MAX_TABLES + 1];    // index of each table's first entry; first[tables] ends the last
  uint16_t offset[FILE_ENTRIES];        // each entry's offset, table after table
  uint16_t length[FILE_ENTRIES];        // each entry's length in bytes
};

// A table or entry that the alignment kept under another label: old table
// a, entry i, became new table b, entry j; i and j are -1 for a table.
struct Relabel {
  int16_t a;  // the old table
  int16_t i;  // its entry, or -1
  int16_t b;  // the new table
  int16_t j;  // its entry, or -1
};

struct CompareState {
  FileEntries files[2];                                              // the old file and the new one
  bool labelled[2];                                                  // each file's header was read
  int16_t table_label[2][RESFILE_MAX_TABLES];                        // label of each table in its file's header, or NONE
  int16_t entry_label[2][RESFILE_MAX_TABLES][RESFILE_MAX_ENTRIES];  // label of each entry, or NONE
  bool open_table[2][RESFILE_MAX_TABLES];                            // a table that a label not sure may be in
  AlignStep table_steps[2 * RESFILE_MAX_TABLES];                     // the alignment of the tables
  AlignStep entry_steps[2 * ALIGN_MAX];                              // the alignment of one pair of tables
  Relabel relabels[FILE_ENTRIES + RESFILE_MAX_TABLES];               // what was kept under another label
  unsigned char rest[2][REST_CHUNK];                                 // bytes of each file past those the loader holds
  int relabel_count;                                                 // relabels in use
  bool values_differ;                                                // a table or entry differs, printed or not
  int lines[LINE_KINDS];                                             // lines printed of each kind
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

// Reads the labels of file f from its header (the header file must be
// there when given is set) into the set of f, and notes each table's and
// entry's label; false after the report of a header that must be there
// and cannot be read, or that does not describe the file, named described.
bool read_labels(int f, const char* header, bool given, const char* described) {
  const FileEntries& file = comparison.files[f];
  int entries[RESFILE_MAX_TABLES];
  for (int t = 0; t < file.tables; t++) entries[t] = entry_count(f, t);
  std::memset(comparison.table_label[f], -1, sizeof comparison.table_label[f]);
  std::memset(comparison.entry_label[f], -1, sizeof comparison.entry_label[f]);
  std::memset(comparison.open_table[f], 0, sizeof comparison.open_table[f]);
  comparison.labelled[f] = false;
  hlabel_select(f);
  if (!hlabel_match(header, given, file.tables, entries, described)) return false;
  comparison.labelled[f] = hlabel_taken();
  for (int i = 0; i < hlabel_count(); i++) {
    const int t = hlabel_table(i);
    const int value = hlabel_value(i);
    if (!hlabel_sure(i))
      for (int open = t; open <= hlabel_last_table(i); open++) comparison.open_table[f][open] = true;
    if (hlabel_is_table(i))
      comparison.table_label[f][t] = static_cast<int16_t>(i);
    else if (value < entries[t] && hlabel_sure(i))
      // Of two labels on one entry the first is a label whose value was
      // left out: the entry's own is the last. A label that the header
      // could also put in another table names no entry: where the header
      // leaves the table open, a report line makes no guess.
      comparison.entry_label[f][t][value] = static_cast<int16_t>(i);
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

// Prints the line built in the text buffer, with its line end, when its
// block is asked for, and counts it.
void print_line(LineKind kind) {
  if (KINDS[kind].block == COMPARE_VALUES) comparison.values_differ = true;
  if ((settings().compare_blocks & KINDS[kind].block) == 0) return;
  tbuf_char('\n');
  msg_print("%s", tbuf_data());
  comparison.lines[kind]++;
}

// The label of table t of file f, or with e of 0 or more the label of its
// entry e; NONE when it has none.
int16_t label_of(int f, int t, int e) {
  return e < 0 ? comparison.table_label[f][t] : comparison.entry_label[f][t][e];
}

// The name of label i of file f's header.
const char* label_name(int f, int i) {
  hlabel_select(f);
  return hlabel_name(i);
}

// Appends the name of label i of file f's header, or "-" for none.
void put_label(int f, int16_t i) { tbuf_text(i != NONE ? label_name(f, i) : "-"); }

// Appends the name of table t of file f, TABLE, or with e of 0 or more the
// name of its entry e, TABLE.ENTRY.
void put_name(int f, int t, int e) {
  put_label(f, comparison.table_label[f][t]);
  if (e < 0) return;
  tbuf_char('.');
  put_label(f, comparison.entry_label[f][t][e]);
}

// Starts the line of table t of file f, or of its entry e when e is 0 or
// more, with its kind word and, when the table or the entry has a label,
// the name.
void begin_line(const char* kind, int f, int t, int e) {
  tbuf_reset();
  tbuf_text(kind);
  if (comparison.table_label[f][t] == NONE && (e < 0 || comparison.entry_label[f][t][e] == NONE)) return;
  tbuf_char(' ');
  put_name(f, t, e);
}

// Appends " entry E".
void put_entry(int e) {
  tbuf_text(" entry ");
  tbuf_number(e);
}

// Appends where new table b is, or its entry j when j is 0 or more, and
// where it was in the old file, table a (entry i), when that is another
// place: " (table B entry J, was entry I)" or ", was table A entry I)".
void put_place(int a, int i, int b, int j) {
  tbuf_text(" (table ");
  tbuf_number(b);
  if (j >= 0) put_entry(j);
  if (a != b) {
    tbuf_text(", was table ");
    tbuf_number(a);
    if (i >= 0) put_entry(i);
  } else if (i != j) {
    tbuf_text(", was");
    put_entry(i);
  }
  tbuf_char(')');
}

// Appends where old table a, or its entry i when i is 0 or more, was:
// " (was table A entry I)".
void put_old_place(int a, int i) {
  tbuf_text(" (was table ");
  tbuf_number(a);
  if (i >= 0) put_entry(i);
  tbuf_char(')');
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

// True when label k of file f's header and label l of file g's header are
// the same name, or both NONE.
bool same_label(int f, int16_t k, int g, int16_t l) {
  if (k == NONE || l == NONE) return k == l;
  const char* name = label_name(f, k);
  return std::strcmp(name, label_name(g, l)) == 0;
}

// Notes that old table a (entry i, or -1 for the table) was kept as new
// table b (entry j) when both headers were read and its label is another.
// An entry of a table that a label not sure may be in is passed over: its
// header cannot tell which label it has.
void note_kept(int a, int i, int b, int j) {
  if (!comparison.labelled[OLD] || !comparison.labelled[NEW]) return;
  if (i >= 0 && (comparison.open_table[OLD][a] || comparison.open_table[NEW][b])) return;
  if (same_label(OLD, label_of(OLD, a, i), NEW, label_of(NEW, b, j))) return;
  comparison.relabels[comparison.relabel_count++] =
      Relabel{static_cast<int16_t>(a), static_cast<int16_t>(i), static_cast<int16_t>(b), static_cast<int16_t>(j)};
}

// The line of an entry that changed: entry i of old table a became entry j
// of new table b.
void changed_entry(int a, int i, int b, int j) {
  begin_line("changed", NEW, b, j);
  put_place(a, i, b, j);
  tbuf_text(": ");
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
  print_line(LINE_CHANGED);
}

// The line of entry e of table t of file f, added (new) or removed (old),
// named by f's header.
void added_or_removed_entry(int f, int t, int e) {
  begin_line(f == NEW ? "added" : "removed", f, t, e);
  if (f == NEW)
    put_place(t, e, t, e);
  else
    put_old_place(t, e);
  tbuf_text(": ");
  int length = 0;
  const unsigned char* bytes = entry_bytes(f, t, e, &length);
  put_value(bytes, length);
  print_line(f == NEW ? LINE_ADDED : LINE_REMOVED);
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
    if (step.kind == ALIGN_SAME) note_kept(a, step.old_item, b, step.new_item);
    if (step.kind == ALIGN_CHANGED) changed_entry(a, step.old_item, b, step.new_item);
    if (step.kind == ALIGN_REMOVED) added_or_removed_entry(OLD, a, step.old_item);
    if (step.kind == ALIGN_ADDED) added_or_removed_entry(NEW, b, step.new_item);
  }
}

// The lines of table t of file f, added (new) or removed (old): the table's
// and each of its entries'.
void added_or_removed_table(int f, int t) {
  begin_line(f == NEW ? "added" : "removed", f, t, -1);
  if (f == NEW)
    put_place(t, -1, t, -1);
  else
    put_old_place(t, -1);
  const int count = entry_count(f, t);
  tbuf_text(": ");
  tbuf_number(count);
  tbuf_text(count == 1 ? " entry" : " entries");
  print_line(f == NEW ? LINE_ADDED : LINE_REMOVED);
  for (int e = 0; e < count; e++) added_or_removed_entry(f, t, e);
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
    const int a = step.old_item;
    const int b = step.new_item;
    if (step.kind == ALIGN_SAME || step.kind == ALIGN_CHANGED) note_kept(a, -1, b, -1);
    if (step.kind == ALIGN_SAME)
      for (int e = 0; e < entry_count(NEW, b); e++) note_kept(a, e, b, e);
    if (step.kind == ALIGN_CHANGED) changed_table(a, b);
    if (step.kind == ALIGN_REMOVED) added_or_removed_table(OLD, a);
    if (step.kind == ALIGN_ADDED) added_or_removed_table(NEW, b);
  }
}

// The kind word of label i of file f's header.
const char* kind_word(int f, int i) {
  hlabel_select(f);
  return hlabel_is_table(i) ? "table" : "entry";
}

// The number of label i of file f's header.
int label_value(int f, int i) {
  hlabel_select(f);
  return hlabel_value(i);
}

// The label of file f's header with the name, or NONE.
int16_t find_label(int f, const char* name) {
  hlabel_select(f);
  return static_cast<int16_t>(hlabel_find(name));
}

// Starts a line of the label block with its first word and the macro of
// label i of file f's header.
void begin_macro_line(const char* word, int f, int i) {
  tbuf_reset();
  tbuf_text(word);
  tbuf_text(HEADER_MACRO_PREFIX);
  tbuf_text(label_name(f, i));
}

// The renumbered line of each label of the new header whose number or
// kind the old header gives otherwise, in the new header's order.
void renumbered_labels() {
  hlabel_select(NEW);
  const int count = hlabel_count();
  for (int i = 0; i < count; i++) {
    const char* name = label_name(NEW, i);
    const int16_t k = find_label(OLD, name);
    if (k == NONE) continue;
    const int was = label_value(OLD, k);
    const int is = label_value(NEW, i);
    const char* was_kind = kind_word(OLD, k);
    const char* is_kind = kind_word(NEW, i);
    const bool retyped = std::strcmp(was_kind, is_kind) != 0;
    if (was == is && !retyped) continue;
    tbuf_reset();
    tbuf_text("renumbered ");
    tbuf_text(name);
    tbuf_text(": ");
    tbuf_text(HEADER_MACRO_PREFIX);
    tbuf_text(name);
    tbuf_char(' ');
    if (retyped) {
      tbuf_text(was_kind);
      tbuf_char(' ');
    }
    tbuf_number(was);
    tbuf_text(" -> ");
    if (retyped) {
      tbuf_text(is_kind);
      tbuf_char(' ');
    }
    tbuf_number(is);
    print_line(LINE_RENUMBERED);
  }
}

// The line "header: RES_NAME WORD" of each label of file f's header that
// file g's header does not have, in f's order.
void labels_only_in(int f, int g, const char* word, LineKind kind) {
  hlabel_select(f);
  const int count = hlabel_count();
  for (int i = 0; i < count; i++) {
    if (find_label(g, label_name(f, i)) != NONE) continue;
    begin_macro_line("header: ", f, i);
    tbuf_char(' ');
    tbuf_text(word);
    print_line(kind);
  }
}

// The line of each table and entry kept under another label.
void relabelled() {
  for (int r = 0; r < comparison.relabel_count; r++) {
    const Relabel& k = comparison.relabels[r];
    tbuf_reset();
    tbuf_text("relabelled ");
    put_name(OLD, k.a, k.i);
    tbuf_text(" -> ");
    put_name(NEW, k.b, k.j);
    put_place(k.a, k.i, k.b, k.j);
    print_line(LINE_RELABELLED);
  }
}

// The block of the labels, when both headers were read.
void compare_labels() {
  if (!comparison.labelled[OLD] || !comparison.labelled[NEW]) return;
  renumbered_labels();
  labels_only_in(NEW, OLD, "added", LINE_LABEL_ADDED);
  labels_only_in(OLD, NEW, "removed", LINE_LABEL_REMOVED);
  relabelled();
}

}  // namespace

CompareResult compare_run() {
  comparison.relabel_count = 0;
  comparison.values_differ = false;
  std::memset(comparison.lines, 0, sizeof comparison.lines);
  const Settings& s = settings();
  const char* old_name = s.compare_old;
  const char* new_name = s.source_name;
  // Each file gets its report, the new one also after the old one failed;
  // so does each header.
  const bool old_read = load(OLD, old_name);
  const bool new_read = load(NEW, new_name);
  resfile_select(OLD);
  if (!old_read || !new_read) return COMPARE_TROUBLE;
  const int64_t beyond = rest_difference(old_name, new_name);
  if (beyond == -2) return COMPARE_TROUBLE;
  // The labels alone are nothing to compare without both headers.
  const bool labels_only = s.compare_blocks == COMPARE_LABELS;
  const bool old_labels = read_labels(OLD, s.old_header_name, s.old_header_given || labels_only, old_name);
  const bool new_labels = read_labels(NEW, s.header_name, s.header_given || labels_only, new_name);
  hlabel_select(OLD);
  if (!old_labels || !new_labels) return COMPARE_TROUBLE;
  compare_tables();
  const FileEntries& was = comparison.files[OLD];
  const FileEntries& is = comparison.files[NEW];
  if (!comparison.values_differ &&
      (was.size != is.size || std::memcmp(was.data, is.data, static_cast<size_t>(is.size)) != 0)) {
    tbuf_reset();
    tbuf_text("changed (layout): the tables and entries are the same, other bytes differ");
    print_line(LINE_CHANGED);
  }
  if (beyond >= 0) {
    tbuf_reset();
    tbuf_format("changed (layout): the files differ at offset %u, past the %d bytes a resource file holds",
                static_cast<unsigned>(beyond), RESFILE_MAX_SIZE);
    print_line(LINE_CHANGED);
  }
  compare_labels();
  hlabel_select(OLD);
  for (int count : comparison.lines)
    if (count > 0) return COMPARE_DIFFERENT;
  return COMPARE_SAME;
}

void compare_summary() {
  if (settings().quiet) return;
  tbuf_reset();
  for (int k = 0; k < LINE_KINDS; k++) {
    const int count = comparison.lines[k];
    if (count == 0) continue;
    if (tbuf_length() > 0) tbuf_text(", ");
    tbuf_number(count);
    tbuf_char(' ');
    tbuf_text(count == 1 ? KINDS[k].one : KINDS[k].many);
  }
  if (tbuf_length() == 0) tbuf_text("no differences");
  tbuf_char('\n');
  msg_error("%s", tbuf_data());
}
