// Skip selectors, evaluated for the configuration being compiled.
#include "selector.h"

#include "events.h"
#include "position.h"
#include "settings.h"
#include "text.h"
#include "warn.h"

// Reading starts past the first character, so token must not be empty; "_aca*" gives 1 | 4 = 5,
// since a repeat sets the same bit and '*' sets none.
uint32_t selector_letters(const char* token) {
  uint32_t letters = 0;
  for (const char* p = token + 1; *p != '\0'; p++)
    if (ch_is_lower(static_cast<unsigned char>(*p))) letters |= 1u << (*p - 'a');
  return letters;
}

void selector_seen(const char* token) {
  const uint32_t letters = selector_letters(token);
  warn_selector(letters);
  events_selector(letters);
}

void selector_passed_over(const char* token) {
  if (token[0] == '_' || token[0] == '?' || token[0] == '!') selector_seen(token);
}

bool selector_match(const char* token, bool* not_selected) {
  selector_seen(token);
  const int config = static_cast<unsigned char>(settings().config_char);
  for (const char* p = token + 1;; p++) {
    const int c = static_cast<unsigned char>(*p);
    // Must come before the comparison with config, which is 0 when no configuration is set and
    // would then match the terminator.
    if (c == 0) {
      *not_selected = true;
      return true;
    }
    if (c == '*') {
      *not_selected = false;
      return true;
    }
    // Characters are judged left to right up to the first match: for configuration b, "?b9" is
    // selected, while "?9b" fails and leaves *not_selected unwritten.
    if (!ch_is_lower(c)) {
      src_error("invalid skip selector character '%c'.\n", c);
      return false;
    }
    if (c == config) {
      *not_selected = false;
      return true;
    }
  }
}
