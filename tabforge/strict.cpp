// Strict mode: the verdict on the compile's warnings, and the place of the
// quoted string being read, for the report of one left open at the end.
#include "strict.h"

#include "diag.h"
#include "fmt.h"
#include "names.h"
#include "position.h"
#include "settings.h"

namespace {

struct StrictState {
  char string_file[NAME_MAX_LENGTH + 1];    // the file in which the last quoted string began
  int string_line;                          // the line on which it began
};

StrictState strictness = {{0}, 0};

}  // namespace

void strict_reset() {
  strictness.string_file[0] = 0;
  strictness.string_line = 0;
}

void strict_string_opened(const char* file, int line) {
  // Only -strict ever reports it, so only then is the name worth a copy.
  if (!settings().strict) return;
  name_keep(strictness.string_file, file);
  strictness.string_line = line;
}

void strict_string_unclosed() {
  if (!settings().strict) return;
  diag_report_list(DIAG_WARNING, diag_classic_at(DIAG_STDERR, strictness.string_file, strictness.string_line),
                   src_item_place(), "quoted string not closed at the end of the file.\n", msg_args().list());
}

bool strict_passed() { return !settings().strict || diag_warning_count() == 0; }
