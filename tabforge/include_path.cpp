// The search for include files through the directories of a compile.
#include "include_path.h"

#include <cstring>

#include "file.h"
#include "path.h"
#include "settings.h"

namespace {

// Places one search tries at the most: the name from the current
// directory, beside the including file, and every -i directory.
constexpr int TRIES_MAX = 2 + INCLUDE_DIR_MAX;

// A place tried: a directory (the first length characters of dir, from
// base when it is relative) or, without dir, the name as it stands.
struct Tried {
  IncludePlace kind;
  const char* base;  // the base directory, or nullptr
  const char* dir;   // the base, the including file's name or a -i value; nullptr for the name alone
  size_t length;     // characters of dir that name the directory
};

struct SearchState {
  char candidate[PATH_SIZE];  // a directory and the include name, joined
  Tried tried[TRIES_MAX];     // the places the last search tried, in order
  int tries;                  // how many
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

// Joins into the candidate the directory given by the first dir_length
// characters of dir, which is taken from base when it is relative and base
// is not nullptr, and name; false when dir is empty or the joined path
// would not fit.
bool join(const char* base, const char* dir, size_t dir_length, const char* name) {
  if (dir_length == 0) return false;
  size_t at = 0;
  if (base != nullptr && !is_separator(dir[0]) && !append(&at, base, std::strlen(base))) return false;
  return append(&at, dir, dir_length) && append(&at, name, std::strlen(name));
}

// Opens name in the directory that join makes of base and dir, and keeps
// the place as tried, of kind; a negative result when it is not there, or
// when it is no place (then not tried).
int open_in(IncludePlace kind, const char* base, const char* dir, size_t dir_length, const char* name) {
  if (!join(base, dir, dir_length, name)) return -1;
  search.tried[search.tries++] = Tried{kind, base, dir, dir_length};
  return file_open(search.candidate, search.mode);
}

}  // namespace

int include_path_open(const char* name, const char* including, const char* base, int mode) {
  if (base != nullptr && base[0] == '\0') base = nullptr;
  search.mode = mode;
  search.tries = 0;
  // From the current directory: the name as it stands, or from base.
  int handle = -1;
  if (base == nullptr || is_separator(name[0])) {
    search.tried[search.tries++] = Tried{INCLUDE_AS_WRITTEN, nullptr, nullptr, 0};
    handle = file_open(name, mode);
  } else {
    handle = open_in(INCLUDE_AS_WRITTEN, nullptr, base, std::strlen(base), name);
  }
  if (handle >= 0 || is_separator(name[0])) return handle;
  handle = open_in(INCLUDE_BESIDE, base, including, directory_length(including), name);
  const Settings& s = settings();
  for (int i = 0; handle < 0 && i < s.include_dir_count; i++)
    handle = open_in(INCLUDE_DIR, base, s.include_dirs[i], std::strlen(s.include_dirs[i]), name);
  return handle;
}

int include_path_tries() { return search.tries; }

const char* include_path_tried(int i, const char* name, IncludePlace* kind) {
  const Tried& t = search.tried[i < 0 ? 0 : i < search.tries ? i : search.tries - 1];
  *kind = t.kind;
  if (t.dir == nullptr || !join(t.base, t.dir, t.length, name)) return name;
  return search.candidate;
}
