// Strict mode: the verdict on the compile's warnings, and the report of a
// quoted string left open at the end of the source.
#include "strict.h"

#include <cstdint>

#include "diag.h"
#include "fmt.h"
#include "position.h"
#include "settings.h"

void strict_string_unclosed(const DiagPlace* close, int quote) {
  if (!settings().strict) return;
  const DiagPlace& string = src_item_place();
  if (close != nullptr) {
    const char text[2] = {static_cast<char>(quote), '\0'};
    diag_fixit(*close, text);
  }
  // The classic prefix counts the line as the reader does, in 16 bits.
  const int line = static_cast<uint16_t>(string.line);
  diag_report_list(DIAG_WARNING, diag_classic_at(DIAG_STDERR, string.file, line), string,
                   "quoted string not closed at the end of the file.\n", msg_args().list());
}

bool strict_passed() { return !settings().strict || diag_warning_count() == 0; }
