// The -decompile run: the resource file is read and checked, the labels are
// taken from the header file, and the source text is built in a bounded
// buffer. Before anything is printed, the text is compiled in memory and
// its image and header lines are compared with the files; a text that
// builds anything else is never printed.
//
// Layout of the text: a comment line naming the files and giving the
// number of tables and the size, then for each table the glyph blocks its
// font map needs, the table statement with a comment of the table's
// number, entries and size (data and entry directory), and one entry per
// line, its name padded to the longest label of the table, its value and a
// comment of its number, offset and size. A list of more than 16 elements
// has its comment on the entry line and its elements on indented lines
// after it. Tables are set apart by blank lines.
#include "decompile.h"

#include <cstring>

#include "compile.h"
#include "value_forms.h"
#include "header_labels.h"
#include "decomp_layout.h"
#include "text_buffer.h"
#include "loader.h"
#include "fmt.h"
#include "glyphs.h"
#include "header.h"
#include "image.h"
#include "settings.h"
#include "sys.h"
#include "text.h"

namespace {

// Bytes for the header lines that the labels taken should compile to.
constexpr int HEADER_SIZE = HEADER_MEMORY_SIZE;

struct DecompileState {
  unsigned char font_map[FONT_MAP_SIZE];  // the font map as the glyph blocks written so far leave it
  char header[HEADER_SIZE];               // the header lines the labels taken give
  int header_length;                      // bytes of header in use
  int next_label;                         // the first label not yet written
  int name_width;                         // width of the entry names of the table being written
};

DecompileState decomp = {};

// Appends a file name for a comment: a character that would end the
// comment or is not printable shows as "?".
void put_name(const char* name) {
  for (; *name != '\0'; name++) {
    unsigned char c = static_cast<unsigned char>(*name);
    tbuf_char(c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '?');
  }
}

// A short text built without the formatter: the comment of every entry
// line, many to a file.
struct ShortText {
  char text[96];  // the text, zero-terminated
  int length;     // characters of text in use
};

// Appends a text, as much as fits.
void short_text(ShortText* c, const char* text) {
  for (; *text != '\0' && c->length < static_cast<int>(sizeof c->text) - 1; text++) c->text[c->length++] = *text;
  c->text[c->length] = '\0';
}

// Appends a number of 0 or more in decimal.
void short_number(ShortText* c, int value) {
  char text[NUM_DECIMAL_SIZE];
  num_to_decimal(text, static_cast<uint32_t>(value));
  short_text(c, text);
}

// Appends an entry's name, indented and padded to the names of its table.
void put_padded(const char* name) {
  int n = static_cast<int>(std::strlen(name));
  tbuf_text("  ");
  tbuf_text(name);
  for (int i = n; i < decomp.name_width + 1; i++) tbuf_char(' ');
}

// The font map of a table: its first entry of the font map's size, or
// nullptr.
const unsigned char* table_font_map(int table) {
  for (int j = 0; j < layout_entries(table); j++) {
    int offset = 0;
    int length = 0;
    const unsigned char* bytes = layout_entry(table, j, &offset, &length);
    if (length == FONT_MAP_SIZE) return bytes;
  }
  return nullptr;
}

// Glyph blocks for every glyph that the font map of the table has other
// than the font map so far; glyphs end a table, so they go before it.
void write_glyphs(const unsigned char* map) {
  bool any = false;
  for (int code = 0; code < FONT_MAP_SIZE / GLYPH_BYTES; code++) {
    const unsigned char* want = map + GLYPH_BYTES * code;
    unsigned char* have = decomp.font_map + GLYPH_BYTES * code;
    if (std::memcmp(want, have, GLYPH_BYTES) == 0) continue;
    form_glyph(code, want);
    std::memcpy(have, want, GLYPH_BYTES);
    any = true;
  }
  if (any) tbuf_char('\n');
}

// True while the next label names an entry of table at number value.
bool label_at(int table, int value) {
  int i = decomp.next_label;
  return i < hlabel_count() && !hlabel_is_table(i) && hlabel_table(i) == table && hlabel_value(i) == value;
}

// Writes the labels at entry number value that come before its own, as
// labels on no entry; the label of the entry itself, or "-".
const char* entry_name(int table, int value, bool has_entry) {
  while (label_at(table, value)) {
    int i = decomp.next_label++;
    if (has_entry && !label_at(table, value)) return hlabel_name(i);
    put_padded(hlabel_name(i));
    tbuf_text("list8 .  # a label on no entry\n");
  }
  return "-";
}

// Writes an entry's line: the labels before it, its name, value and comment.
void write_entry(int table, int entry) {
  int offset = 0;
  int length = 0;
  const unsigned char* bytes = layout_entry(table, entry, &offset, &length);
  put_padded(entry_name(table, entry, true));
  const bool font_map = length == FONT_MAP_SIZE && std::memcmp(bytes, decomp.font_map, FONT_MAP_SIZE) == 0;
  // "  # entry %d at %d: %d byte%s%s"
  ShortText comment = {{}, 0};
  short_text(&comment, "  # entry ");
  short_number(&comment, entry);
  short_text(&comment, " at ");
  short_number(&comment, offset);
  short_text(&comment, ": ");
  short_number(&comment, length);
  short_text(&comment, length == 1 ? " byte" : " bytes");
  if (font_map) short_text(&comment, ", the font map");
  if (font_map) {
    tbuf_text("list8 fontmap .");
    tbuf_text(comment.text);
  } else {
    form_write(form_choose(bytes, length), bytes, length, comment.text);
  }
  tbuf_char('\n');
}

// Writes a table: its glyph blocks, its statement and its entries.
void write_table(int table) {
  const unsigned char* map = table_font_map(table);
  if (map != nullptr) write_glyphs(map);
  const char* name = "-";
  if (decomp.next_label < hlabel_count() && hlabel_is_table(decomp.next_label) && hlabel_table(decomp.next_label) == table)
    name = hlabel_name(decomp.next_label++);
  // Entry names line up after the longest label of the table.
  decomp.name_width = 1;
  for (int i = decomp.next_label; i < hlabel_count() && hlabel_table(i) == table && !hlabel_is_table(i); i++) {
    int n = static_cast<int>(std::strlen(hlabel_name(i)));
    if (n > decomp.name_width) decomp.name_width = n;
  }
  const int entries = layout_entries(table);
  int start = 0;
  int length = 0;
  int end = 0;
  if (entries > 0) {
    layout_entry(table, 0, &start, &length);
    layout_entry(table, entries - 1, &end, &length);
    end += length + 2 * (entries + 2);
  }
  int size = entries > 0 ? end - start : 2;
  tbuf_format("table %s  # table %d: %d entr%s, %d bytes\n", name, table, entries, entries == 1 ? "y" : "ies",
              size);
  for (int j = 0; j < entries; j++) write_entry(table, j);
  entry_name(table, entries, false);
}

// Builds the whole source text in the bounded buffer.
void write_source() {
  tbuf_reset();
  std::memset(decomp.font_map, 0, sizeof decomp.font_map);
  decomp.next_label = 0;
  tbuf_text("# ");
  put_name(settings().output_name);
  tbuf_format(": %d table%s, %d bytes", layout_tables(), layout_tables() == 1 ? "" : "s", layout_size());
  if (hlabel_taken()) {
    tbuf_text("; labels from ");
    put_name(settings().header_name);
  }
  tbuf_text("\n\n");
  for (int t = 0; t < layout_tables(); t++) {
    if (t > 0) tbuf_char('\n');
    write_table(t);
  }
}

// The header lines that the labels taken give, as a compile with -new
// writes them.
void format_header() {
  decomp.header_length = 0;
  for (int i = 0; i < hlabel_count(); i++) {
    char line[HEADER_LINE_MAX + 1];
    const int n = header_format_line(line, sizeof line, hlabel_name(i), hlabel_value(i),
                                     hlabel_is_table(i) ? "table" : "entry");
    if (decomp.header_length + n > HEADER_SIZE) return;
    std::memcpy(decomp.header + decomp.header_length, line, static_cast<size_t>(n));
    decomp.header_length += n;
  }
}

// A writer that drops the messages of the compile in memory.
int discard(int, const void*, int count) { return count; }

// The offset of the first byte at which a and b differ, or -1.
int first_difference(const void* a, int a_length, const void* b, int b_length) {
  const unsigned char* p = static_cast<const unsigned char*>(a);
  const unsigned char* q = static_cast<const unsigned char*>(b);
  int n = a_length < b_length ? a_length : b_length;
  for (int i = 0; i < n; i++)
    if (p[i] != q[i]) return i;
  return a_length == b_length ? -1 : n;
}

// Compiles the text in memory with the settings of a plain -f a -new
// compile (every other option off but -charset, whose characters the text
// holds) and no output, and compares what it builds with the files.
bool prove() {
  const Settings saved = settings();
  settings_reset();
  Settings& s = settings_edit();
  s.config_char = 'a';
  s.new_header = true;
  s.charset = saved.charset;
  std::memcpy(s.output_name, saved.output_name, sizeof s.output_name);
  std::memcpy(s.header_name, saved.header_name, sizeof s.header_name);
  // What waits in the standard streams goes out before the compile's own
  // messages are dropped.
  sys_out_flush();
  MsgWriteFn writer = msg_set_writer(discard);
  bool compiled = compile_memory(saved.output_name, tbuf_data(), tbuf_length());
  msg_set_writer(writer);
  settings_edit() = saved;
  if (!compiled) return layout_refuse("its source does not compile", 0, 0, 0);
  int at = first_difference(image_data(), image_position(), resfile_data(), layout_size());
  if (at >= 0) return layout_refuse("its source builds another file, from byte %d on", at, 0, 0);
  format_header();
  int length = 0;
  const char* lines = compile_memory_header(&length);
  at = first_difference(lines, length, decomp.header, decomp.header_length);
  if (at >= 0) return layout_refuse("its source builds another header file, from byte %d on", at, 0, 0);
  return true;
}

}  // namespace

bool decompile_run() {
  if (!layout_read(settings().output_name)) return false;
  if (!hlabel_read(settings().header_name, settings().header_given)) return false;
  write_source();
  if (tbuf_full()) return layout_refuse("its source would be longer than %d bytes", TBUF_SIZE, 0, 0);
  if (!prove()) return false;
  msg_print("%s", tbuf_data());
  return true;
}
