// Whole replacement of a file through a temporary file and a rename.
#include "replace.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text.h"

namespace {

// The last part of the temporary file's name; mkstemp fills the X's.
constexpr char TEMP_PART[] = ".tabforge-XXXXXX";
constexpr size_t TEMP_PART_LENGTH = sizeof TEMP_PART - 1;

// The permission bits a created file gets under the process's mask.
unsigned created_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

// Writes into r->temp the directory of r->target and TEMP_PART; false when
// it does not fit.
bool temp_name(Replacement* r) {
  size_t length = std::strlen(r->target);
  size_t dir = length;
  while (dir > 0 && r->target[dir - 1] != '/') dir--;
  if (dir + TEMP_PART_LENGTH >= sizeof r->temp) return false;
  std::memcpy(r->temp, r->target, dir);
  std::memcpy(r->temp + dir, TEMP_PART, TEMP_PART_LENGTH + 1);
  return true;
}

}  // namespace

int replace_begin(Replacement* r, const char* name) {
  r->temp[0] = '\0';
  if (std::strlen(name) >= sizeof r->target) return -ENAMETOOLONG;
  text_copy(r->target, name);
  struct stat info;
  if (lstat(name, &info) == 0 && S_ISLNK(info.st_mode)) {
    // What the links lead to is the file replaced.
    char resolved[PATH_MAX];
    if (realpath(name, resolved) == nullptr || std::strlen(resolved) >= sizeof r->target) return -EINVAL;
    text_copy(r->target, resolved);
  }
  bool exists = stat(r->target, &info) == 0;
  // A file that could not be written in place is not replaced either.
  if (exists && access(r->target, W_OK) != 0) return -EACCES;
  r->mode = exists ? static_cast<unsigned>(info.st_mode) & 07777u : created_mode();
  if (!temp_name(r)) return -ENAMETOOLONG;
  int fd = mkstemp(r->temp);
  if (fd < 0) {
    int error = errno;
    r->temp[0] = '\0';
    return -error;
  }
  // The owner and group of the old file where the process may give them
  // (the group alone, else neither); the mode after, which a change of
  // owner may have cut.
  if (exists && fchown(fd, info.st_uid, info.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), info.st_gid) != 0) {
    // The new file stays the process's own.
  }
  if (fchmod(fd, static_cast<mode_t>(r->mode)) != 0) {
    int error = errno;
    close(fd);
    replace_abandon(r);
    return -error;
  }
  return fd;
}

int replace_commit(Replacement* r) {
  if (r->temp[0] == '\0') return -EINVAL;
  if (rename(r->temp, r->target) != 0) {
    int error = errno;
    replace_abandon(r);
    return -error;
  }
  r->temp[0] = '\0';
  return 0;
}

void replace_abandon(Replacement* r) {
  if (r->temp[0] != '\0') unlink(r->temp);
  r->temp[0] = '\0';
}
