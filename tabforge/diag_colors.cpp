// The colours of the gnu shape: the defaults, TABFORGE_COLORS and NO_COLOR.
#include "diag_colors.h"

#include <cstring>

#include "sys.h"
#include "text.h"

namespace {

constexpr int SGR_SIZE = 16;  // the parameters of one part, and a terminator

// Each part's name in TABFORGE_COLORS and its default, in the order of
// ColorPart.
struct PartName {
  const char* name;
  const char* standard;
};

constexpr PartName PARTS[] = {
    {"error", "01;31"}, {"warning", "01;35"}, {"note", "01;36"}, {"caret", "01;32"}, {"locus", "01"},
};
static_assert(sizeof PARTS / sizeof PARTS[0] == COLOR_PARTS, "every part has its name");

struct ColorsState {
  char sgr[COLOR_PARTS][SGR_SIZE];  // the parameters of each part, "" for none
};

ColorsState colors = {};

// Takes one "name=value" of length bytes at entry, when it names a part and
// its value is one.
void take_entry(const char* entry, size_t length) {
  const char* equals = static_cast<const char*>(std::memchr(entry, '=', length));
  if (equals == nullptr) return;
  const size_t name_length = static_cast<size_t>(equals - entry);
  const char* value = equals + 1;
  const size_t value_length = length - name_length - 1;
  if (value_length >= SGR_SIZE) return;
  for (size_t i = 0; i < value_length; i++)
    if (!ch_is_digit(static_cast<unsigned char>(value[i])) && value[i] != ';') return;
  for (int p = 0; p < COLOR_PARTS; p++) {
    if (std::strlen(PARTS[p].name) == name_length && std::memcmp(PARTS[p].name, entry, name_length) == 0) {
      std::memcpy(colors.sgr[p], value, value_length);
      colors.sgr[p][value_length] = '\0';
    }
  }
}

}  // namespace

bool colors_terminal_wants() {
  const char* no_color = sys_environment("NO_COLOR");
  return sys_is_terminal(2) && (no_color == nullptr || no_color[0] == '\0');
}

bool colors_load() {
  for (int p = 0; p < COLOR_PARTS; p++) text_copy(colors.sgr[p], PARTS[p].standard);
  const char* given = sys_environment("TABFORGE_COLORS");
  if (given == nullptr) return true;
  if (given[0] == '\0') return false;
  while (*given != '\0') {
    const char* colon = text_find_char(given, ':');
    take_entry(given, static_cast<size_t>(colon - given));
    given = *colon == ':' ? colon + 1 : colon;
  }
  return true;
}

const char* colors_sgr(ColorPart part) { return part < COLOR_PARTS ? colors.sgr[part] : ""; }
