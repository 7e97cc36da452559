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
  int32_t item_offset;                  // file offset of the item's first byte
  DiagPlace item;                       // the item's place; its file is item_name
};

PositionState P = {};  // zero-initialised; the reader's reset sets line 1

}  // namespace

const char* src_file_name() { return P.name; }

int src_line() { return P.line; }

void src_report_list(DiagSeverity severity, SrcForm form, int handle, const char* format,
                     const MsgArgList& args) {
  const bool prefix = form != SRC_BARE;
  const DiagClassic classic = {handle, prefix ? P.name : nullptr, src_line(), prefix && severity == DIAG_WARNING,
                               nullptr, nullptr};
  diag_report_list(severity, classic, form == SRC_UNPLACED ? DIAG_NOWHERE : src_item_place(), format, args);
}

void src_set_place(const char* name, int line) {
  if (name != P.name) {
    name_keep(P.name, name);
    P.name_serial++;
  }
  P.line = static_cast<uint16_t>(line);
  P.full_line = line;
}

void src_next_line() {
  ++P.line;
  ++P.full_line;
}

void src_prev_line() {
  --P.line;
  --P.full_line;
}

void src_item_begin(int32_t offset, int32_t line_offset) {
  if (P.item_serial != P.name_serial || P.item.file == nullptr) {
    name_keep(P.item_name, P.name);
    P.item_serial = P.name_serial;
  }
  P.item_offset = offset;
  P.item = DiagPlace{P.item_name, P.full_line, static_cast<int>(offset - line_offset + 1), 1, line_offset};
}

void src_item_end(int32_t end) {
  const bool same_file = P.item_serial == P.name_serial;
  P.item.length = (same_file && end > P.item_offset) ? static_cast<int>(end - P.item_offset) : 1;
}

void src_item_whole(int32_t offset, int32_t line_offset, int32_t end) {
  src_item_begin(offset, line_offset);
  src_item_end(end);
}

const DiagPlace& src_item_place() {
  // Nothing read yet: the start of the current line of the file being read.
  if (P.item.file == nullptr) {
    name_keep(P.item_name, P.name);
    P.item_serial = P.name_serial;
    P.item = DiagPlace{P.item_name, P.full_line, 1, 1, -1};
  }
  return P.item;
}

void src_reset() {
  src_set_place("", 1);
  P.item = DiagPlace{nullptr, 1, 1, 1, 0};
}
