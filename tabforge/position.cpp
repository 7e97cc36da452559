// The source position, the place of the item read last, and the report of
// a message there.
#include "position.h"

#include <cstdint>

#include "names.h"

namespace {

struct PositionState {
  char name[NAME_MAX_LENGTH + 1];       // the file being read, whole, as messages show it
  uint16_t line;                        // its current line, from 1, as the classic prefix counts it
  int32_t full_line;                    // the same line, not wrapped at 65536
  unsigned name_serial;                 // changes with every change of name
  char item_name[NAME_MAX_LENGTH + 1];  // the file in which the item read last begins
  unsigned item_serial;                 // name_serial when item_name was copied
  DiagPlace item;                       // the item's place; its file is item_name
  unsigned items;                       // items begun since the reset
  unsigned ran_on_item;                 // the number of the string that ran on last, 0 for none
  char ran_on_name[NAME_MAX_LENGTH + 1];  // the file of its quote
  DiagPlace ran_on;                     // the place of its quote; its file is ran_on_name
};

PositionState pos = {};  // zero-initialised; the reader's reset sets line 1

}  // namespace

const char* src_file_name() { return pos.name; }

int src_line() { return pos.line; }

void src_report_list(DiagSeverity severity, SrcForm form, DiagStream stream, const char* format,
                     const MsgArgList& args, const char* follow, const MsgArgList* follow_args) {
  DiagClassic classic = diag_classic(stream);
  if (form != SRC_BARE) {
    classic = diag_classic_at(stream, pos.name, src_line());
    if (severity == DIAG_WARNING) classic = diag_warning_word(classic);
  }
  if (follow != nullptr) classic = diag_followed_by(classic, follow, follow_args);
  const bool placed = form != SRC_UNPLACED;
  if (severity == DIAG_ERROR && placed && pos.ran_on_item != 0 && pos.items == pos.ran_on_item + 1)
    diag_note(&pos.ran_on, "the quoted string before it began here and ran on over the end of its line");
  diag_report_list(severity, classic, placed ? src_item_place() : DIAG_NOWHERE, format, args);
}

void src_set_place(const char* name, int line) {
  if (name != pos.name) {
    name_keep(pos.name, name);
    pos.name_serial++;
  }
  pos.line = static_cast<uint16_t>(line);
  pos.full_line = line;
}

void src_next_line() {
  ++pos.line;
  ++pos.full_line;
}

void src_prev_line() {
  --pos.line;
  --pos.full_line;
}

namespace {

// Marks the item read last as beginning at offset on line, whose first byte
// is at line_offset, in the file being read.
void item_begin_on(int32_t offset, int32_t line_offset, int32_t line) {
  if (pos.item_serial != pos.name_serial || pos.item.file == nullptr) {
    name_keep(pos.item_name, pos.name);
    pos.item_serial = pos.name_serial;
  }
  pos.item = DiagPlace{pos.item_name, line, static_cast<int>(offset - line_offset + 1), 1, line_offset};
  pos.items++;
}

}  // namespace

void src_item_begin(int32_t offset, int32_t line_offset) { item_begin_on(offset, line_offset, pos.full_line); }

void src_item_begin_at_feed(int32_t offset, int32_t line_offset) {
  item_begin_on(offset, line_offset, pos.full_line - 1);
}

void src_item_end(int32_t end) {
  const bool same_file = pos.item_serial == pos.name_serial;
  // The file offset of the item's first byte, as src_item_begin placed it.
  const int32_t offset = pos.item.line_offset + pos.item.column - 1;
  pos.item.length = (same_file && end > offset) ? static_cast<int>(end - offset) : 1;
}

void src_item_whole(int32_t offset, int32_t line_offset, int32_t end) {
  src_item_begin(offset, line_offset);
  src_item_end(end);
}

const DiagPlace& src_item_place() {
  // Nothing read yet: the start of the current line of the file being read.
  if (pos.item.file == nullptr) {
    name_keep(pos.item_name, pos.name);
    pos.item_serial = pos.name_serial;
    pos.item = DiagPlace{pos.item_name, pos.full_line, 1, 1, -1};
  }
  return pos.item;
}

DiagPlace src_place(int32_t offset, int32_t line_offset, int length) {
  return DiagPlace{pos.name, pos.full_line, static_cast<int>(offset - line_offset + 1), length, line_offset};
}

unsigned src_item_file() { return pos.item_serial; }

bool src_item_in_file_read() { return pos.item_serial == pos.name_serial; }

void src_item_ran_on() {
  if (pos.ran_on_item == pos.items) return;  // the same string again
  pos.ran_on_item = pos.items;
  name_keep(pos.ran_on_name, pos.item_name);
  pos.ran_on = pos.item;
  pos.ran_on.file = pos.ran_on_name;
  pos.ran_on.length = 1;
}

void src_reset() {
  src_set_place("", 1);
  pos.item = DiagPlace{nullptr, 1, 1, 1, 0};
  pos.items = 0;
  pos.ran_on_item = 0;
}
