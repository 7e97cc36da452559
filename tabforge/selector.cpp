// Skip selectors, evaluated for the configuration being compiled.
#include "selector.h"

#include "position.h"
#include "settings.h"
#include "text.h"
#include "warn.h"

// Scans past the token's first character until one decides, so a bad character after a match goes
// unreported: "_a1" is selected for configuration a, an error for b.
bool selector_match(const char* token, bool* not_selected) {
  warn_selector(token);
  const int config = static_cast<unsigned char>(settings().config_char);
  for (const char* p = token + 1;; p++) {
    const int c = static_cast<unsigned char>(*p);
    if (c == 0) {
      *not_selected = true;
      return true;
    }
    if (c == '*') {
      *not_selected = false;
      return true;
    }
    if (!ch_is_lower(c)) {
      src_error("invalid skip selector character '%c'.\n", c);
      return false;
    }
    // With no configuration (0) this never holds, so only '*' selects.
    if (c == config) {
      *not_selected = false;
      return true;
    }
  }
}
