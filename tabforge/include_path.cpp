// The search for include files through the directories of a compile.
#include "include_path.h"

#include <cstring>

#include "file.h"
#include "path.h"
#include "settings.h"

namespace {

// Places one search tries at the most: the name as written, beside the
// including file, and every -i directory.
constexpr int TRIES_MAX = 2 + INCLUDE_DIR_MAX;

// A place tried: a directory (the first length characters of dir) or the
// name as written.
struct Tried {
  IncludePlace kind;
  const char* dir;  // the including file's name or a -i value; nullptr as written
  size_t length;    // characters of dir that name the directory
};

struct SearchState {
  char candidate[PATH_SIZE];  // a directory and the include name, joined
  Tried tried[TRIES_MAX];     // the places the last search tried, in order
  int tries;                  // how many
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

// Joins the directory given by the first dir_length characters of dir and
// name into the candidate; false when the path would not fit.
bool join(const char* dir, size_t dir_length, const char* name) {
  bool add_separator = !is_separator(dir[dir_length - 1]);
  size_t name_length = std::strlen(name);
  if (dir_length + (add_separator ? 1 : 0) + name_length >= PATH_SIZE) return false;
  std::memcpy(search.candidate, dir, dir_length);
  size_t at = dir_length;
  if (add_separator) search.candidate[at++] = '/';
  std::memcpy(search.candidate + at, name, name_length + 1);
  return true;
}

// Opens name in the directory given by the first dir_length characters of
// dir, and keeps the place as tried; a negative result when it is not
// there, or when dir is empty or the joined path would not fit (not tried).
int open_in(IncludePlace kind, const char* dir, size_t dir_length, const char* name) {
  if (dir_length == 0 || !join(dir, dir_length, name)) return -1;
  search.tried[search.tries++] = Tried{kind, dir, dir_length};
  return file_open(search.candidate, FILE_READ_ONLY);
}

}  // namespace

int include_path_open(const char* name, const char* including) {
  search.tries = 0;
  search.tried[search.tries++] = Tried{INCLUDE_AS_WRITTEN, nullptr, 0};
  int handle = file_open(name, FILE_READ_ONLY);
  if (handle >= 0 || is_separator(name[0])) return handle;
  handle = open_in(INCLUDE_BESIDE, including, directory_length(including), name);
  const Settings& s = settings();
  for (int i = 0; handle < 0 && i < s.include_dir_count; i++)
    handle = open_in(INCLUDE_DIR, s.include_dirs[i], std::strlen(s.include_dirs[i]), name);
  return handle;
}

int include_path_tries() { return search.tries; }

const char* include_path_tried(int i, const char* name, IncludePlace* kind) {
  const Tried& t = search.tried[i < 0 ? 0 : i < search.tries ? i : search.tries - 1];
  *kind = t.kind;
  if (t.dir == nullptr || !join(t.dir, t.length, name)) return name;
  return search.candidate;
}
