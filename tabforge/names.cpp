// File names of a compile, made and checked in one place.
#include "names.h"

#include <cstddef>
#include <cstring>

#include "diag.h"
#include "fmt.h"
#include "text.h"

namespace {

constexpr size_t NAME_ROOM = static_cast<size_t>(NAME_MAX_LENGTH);

// Reports a name that does not fit; false.
bool name_refuse(const char* name) {
  diag_error("File name '%s' is too long.\n", name);
  return false;
}

}  // namespace

bool name_derive(char* field, const char* given, const char* source, const char* ext) {
  const char* from = given != nullptr ? given : source;
  // A source name is refused when it is too long itself, even where its
  // derived name would fit.
  if (std::strlen(from) > NAME_ROOM) return name_refuse(from);
  if (given == nullptr) return fname_derive(field, NAME_ROOM + 1, source, ext, true) || name_refuse(source);
  text_copy(field, given);
  return true;
}

bool name_check(const char* name) { return std::strlen(name) <= NAME_ROOM || name_refuse(name); }

void name_keep(char* field, const char* name) { text_copy_cut(field, NAME_ROOM + 1, name); }

bool name_is_standard(const char* name) { return std::strcmp(name, "-") == 0; }
