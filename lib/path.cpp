// Finding a file by a name written on the target system. The path is built
// part by part in the caller's buffer; a part that exists exactly costs one
// status call, and only a part that does not is looked for in a listing of
// its directory.
#include "path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "text.h"

namespace {

constexpr int PART_SIZE = 256;  // longest entry name the platform keeps, with its terminator

struct PathState {
  char retry[PATH_SIZE];  // the name path_retry_name gave last
};

PathState lookup;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Appends count bytes of text to the path of *length bytes; false when the
// path and its terminator would not fit.
bool append(char* found, int* length, const char* text, int count) {
  if (*length + count >= PATH_SIZE) return false;
  std::memcpy(found + *length, text, static_cast<size_t>(count));
  *length += count;
  found[*length] = '\0';
  return true;
}

// Appends "/" unless the path is empty (the current directory) or already
// ends with one.
bool append_separator(char* found, int* length) {
  if (*length == 0 || found[*length - 1] == '/') return true;
  return append(found, length, "/", 1);
}

// The one entry of the directory that differs from part only in letter
// case, written over part; an exact entry wins. False when there is none,
// or more than one and no exact entry, or the directory cannot be listed.
bool spelling_on_disk(const char* directory, char* part) {
  DIR* listing = opendir(directory);
  if (listing == nullptr) return false;
  char spelling[PART_SIZE];
  int matches = 0;
  bool exact = false;
  for (const dirent* entry = readdir(listing); entry != nullptr && !exact; entry = readdir(listing)) {
    if (std::strcmp(entry->d_name, part) == 0) {
      exact = true;
    } else if (text_equal_nocase(entry->d_name, part)) {
      // Of the same length as part, so it fits.
      if (matches == 0) std::memcpy(spelling, entry->d_name, std::strlen(part) + 1);
      matches++;
    }
  }
  closedir(listing);
  if (exact) return true;
  if (matches != 1) return false;
  std::memcpy(part, spelling, std::strlen(spelling) + 1);
  return true;
}

// Appends one part of a name to the path, spelled as its directory holds it.
bool append_part(char* found, int* length, const char* part, int count) {
  if (count >= PART_SIZE) return false;  // no entry has so long a name
  int directory_end = *length;
  if (!append_separator(found, length)) return false;
  int part_at = *length;
  if (!append(found, length, part, count)) return false;
  if ((count == 1 && part[0] == '.') || (count == 2 && part[0] == '.' && part[1] == '.')) return true;
  struct stat info;
  if (lstat(found, &info) == 0) return true;
  // Not there as spelled: list the directory it should be in.
  char wanted[PART_SIZE];
  std::memcpy(wanted, part, static_cast<size_t>(count));
  wanted[count] = '\0';
  char kept = found[directory_end];
  found[directory_end] = '\0';
  bool known = spelling_on_disk(directory_end == 0 ? "." : found, wanted);
  found[directory_end] = kept;
  if (!known) return false;
  std::memcpy(found + part_at, wanted, static_cast<size_t>(count));
  return true;
}

// True when an open that failed with this error found no file of the name,
// rather than one it may not open.
bool no_such_file(int error) { return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG; }

}  // namespace

bool path_match(char* found, const char* dir, const char* name) {
  int length = 0;
  found[0] = '\0';
  if (strnlen(name, PATH_SIZE) >= PATH_SIZE) return false;
  if (is_separator(name[0])) {
    append(found, &length, "/", 1);
  } else if (!append(found, &length, dir, static_cast<int>(strnlen(dir, PATH_SIZE)))) {
    return false;
  }
  bool any_part = false;
  const char* p = name;
  while (*p != '\0') {
    while (is_separator(*p)) p++;
    const char* start = p;
    while (*p != '\0' && !is_separator(*p)) p++;
    if (p == start) break;  // only separators were left
    if (!append_part(found, &length, start, static_cast<int>(p - start))) return false;
    any_part = true;
  }
  // A trailing separator still asks for a directory.
  if (any_part && is_separator(p[-1]) && !append_separator(found, &length)) return false;
  // A name of separators alone is the root; one of nothing names no file.
  return any_part || is_separator(name[0]);
}

const char* path_retry_name(const char* name, int error) {
  if (!no_such_file(error)) return nullptr;
  bool found = path_match(lookup.retry, "", name);
  errno = error;
  if (!found || std::strcmp(lookup.retry, name) == 0) return nullptr;
  return lookup.retry;
}
