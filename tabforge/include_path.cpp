// The search for include files through the directories of a compile.
#include "include_path.h"

#include <cstring>

#include "file.h"
#include "path.h"
#include "settings.h"

namespace {

struct SearchState {
  char candidate[PATH_SIZE];  // a directory and the include name, joined
  int mode;                   // how each place is opened
};

SearchState search;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The length of the directory part of a file name, through its last
// separator; 0 when it has none (the current directory).
size_t directory_length(const char* file) {
  size_t length = 0;
  for (size_t i = 0; file[i] != '\0'; i++)
    if (is_separator(file[i])) length = i + 1;
  return length;
}

// Appends the first length characters of part to the candidate from *at,
// with a separator before it when there is text before it that does not end
// in one; false when the path would not fit.
bool append(size_t* at, const char* part, size_t length) {
  const bool separate = *at > 0 && !is_separator(search.candidate[*at - 1]);
  if (*at + (separate ? 1 : 0) + length >= PATH_SIZE) return false;
  if (separate) search.candidate[(*at)++] = '/';
  std::memcpy(search.candidate + *at, part, length);
  *at += length;
  search.candidate[*at] = '\0';
  return true;
}

// Opens name in the directory given by the first dir_length characters of
// dir, which is taken from base when it is relative and base is not
// nullptr; a negative result when it is not there, or when dir is empty or
// the joined path would not fit.
int open_in(const char* base, const char* dir, size_t dir_length, const char* name) {
  if (dir_length == 0) return -1;
  size_t at = 0;
  if (base != nullptr && !is_separator(dir[0]) && !append(&at, base, std::strlen(base))) return -1;
  if (!append(&at, dir, dir_length) || !append(&at, name, std::strlen(name))) return -1;
  return file_open(search.candidate, search.mode);
}

}  // namespace

int include_path_open(const char* name, const char* including, const char* base, int mode) {
  if (base != nullptr && base[0] == '\0') base = nullptr;
  search.mode = mode;
  // From the current directory: the name as it stands, or from base.
  int handle = base == nullptr || is_separator(name[0]) ? file_open(name, mode)
                                                        : open_in(nullptr, base, std::strlen(base), name);
  if (handle >= 0 || is_separator(name[0])) return handle;
  handle = open_in(base, including, directory_length(including), name);
  const Settings& s = settings();
  for (int i = 0; handle < 0 && i < s.include_dir_count; i++)
    handle = open_in(base, s.include_dirs[i], std::strlen(s.include_dirs[i]), name);
  return handle;
}
