// The search for include files through the directories of a compile.
#include "include_path.h"

#include <cstring>

#include "file.h"
#include "path.h"
#include "settings.h"

namespace {

struct SearchState {
  char candidate[PATH_SIZE];  // a directory and the include name, joined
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

// Opens name in the directory given by the first dir_length characters of
// dir; a negative result when it is not there, or when dir is empty or the
// joined path would not fit.
int open_in(const char* dir, size_t dir_length, const char* name) {
  if (dir_length == 0) return -1;
  bool add_separator = !is_separator(dir[dir_length - 1]);
  size_t name_length = std::strlen(name);
  if (dir_length + (add_separator ? 1 : 0) + name_length >= PATH_SIZE) return -1;
  std::memcpy(search.candidate, dir, dir_length);
  size_t at = dir_length;
  if (add_separator) search.candidate[at++] = '/';
  std::memcpy(search.candidate + at, name, name_length + 1);
  return file_open(search.candidate, FILE_READ_ONLY);
}

}  // namespace

int include_path_open(const char* name, const char* including) {
  if (is_separator(name[0])) return -1;
  int handle = open_in(including, directory_length(including), name);
  const Settings& s = settings();
  for (int i = 0; handle < 0 && i < s.include_dir_count; i++)
    handle = open_in(s.include_dirs[i], std::strlen(s.include_dirs[i]), name);
  return handle;
}
