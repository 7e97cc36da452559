// The source position and the report of a message there.
#include "position.h"

#include <cstdint>

#include "names.h"

namespace {

struct PositionState {
  char name[NAME_MAX_LENGTH + 1];  // the file being read, whole, as messages show it
  uint16_t line;                   // its current line, from 1
};

PositionState P = {};  // zero-initialised; the reader's reset sets line 1

}  // namespace

const char* src_file_name() { return P.name; }

int src_line() { return P.line; }

void src_report_list(int handle, const char* format, const MsgArgList& args) {
  // One message, so that it reaches the file in one write as before.
  if (handle == 1)
    msg_print("%s line %d: %r", P.name, src_line(), format, &args);
  else
    msg_error("%s line %d: %r", P.name, src_line(), format, &args);
}

void src_set_place(const char* name, int line) {
  name_keep(P.name, name);
  P.line = static_cast<uint16_t>(line);
}

void src_next_line() { ++P.line; }

void src_prev_line() { --P.line; }
