// File services: each call goes straight to the operating system and turns
// its outcome into one convention, a negated error code on failure.
#include "file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "path.h"
#include "text.h"

namespace {

constexpr int HANDLE_LIMIT = 0x7FFF;  // largest handle a success value can carry

struct FileState {
  char opened[PATH_SIZE];  // the name the last successful file_open used
};

FileState files = {{0}};

// The negated error code of the last failed call (never 0).
int failure() { return errno > 0 ? -errno : -EIO; }

// A freshly opened descriptor as a handle; one too large to be a 15-bit
// success value is closed and reported as a failure.
int as_handle(int fd) {
  if (fd < 0) return failure();
  if (fd > HANDLE_LIMIT) {
    close(fd);
    return -EMFILE;
  }
  return fd;
}

// The open flags of a mode, or -1 for none.
int open_flags(int mode) {
  if (mode == FILE_READ_ONLY) return O_RDONLY;
  if (mode == FILE_READ_WRITE) return O_RDWR;
  if (mode == FILE_READ_REGULAR) return O_RDONLY | O_NONBLOCK;
  return -1;
}

// The descriptor fd opened in mode: with FILE_READ_REGULAR, closed and
// refused (-1, errno EPERM) unless it is a regular file, and then made to
// wait for its reads again.
int regular_only(int fd, int mode) {
  if (fd < 0 || mode != FILE_READ_REGULAR) return fd;
  struct stat info;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

// The kind of file a status tells.
FileKind kind_of(const struct stat& info) { return S_ISREG(info.st_mode) ? FILE_KIND_REGULAR : FILE_KIND_OTHER; }

// Fills id from a status of an existing file.
void identity_of(const struct stat& info, FileId* id) {
  id->device = static_cast<uint64_t>(info.st_dev);
  id->inode = static_cast<uint64_t>(info.st_ino);
  id->entry[0] = '\0';
  id->kind = kind_of(info);
}

// Fills id for a name that no file has: its directory and its last part.
bool identify_in_dir(const char* name, FileId* id) {
  size_t length = std::strlen(name);
  size_t last = length;
  while (last > 0 && name[last - 1] != '/') last--;
  size_t part = length - last;
  if (part == 0 || part >= FILE_ENTRY_SIZE || length >= PATH_SIZE) return false;
  char dir[PATH_SIZE];
  if (last == 0) {
    dir[0] = '.';
    dir[1] = '\0';
  } else {
    std::memcpy(dir, name, last);
    dir[last] = '\0';
  }
  struct stat info;
  if (stat(dir, &info) != 0) return false;
  identity_of(info, id);
  std::memcpy(id->entry, name + last, part + 1);
  id->kind = FILE_KIND_NONE;
  return true;
}

// Links followed, at the most, from a name to the file its creation makes:
// as many as the system follows before it gives up.
constexpr int LINK_HOPS = 40;

// Fills id for a name that no file has yet, as identify_in_dir does. A name
// that is a symbolic link leading nowhere makes the file the link leads
// to: each link is followed, a relative one from the directory it stands
// in, to the name at the end. False when a link cannot be read, the links
// go on past LINK_HOPS or a name they give is longer than a path can be.
bool identify_new(const char* name, FileId* id) {
  char path[PATH_SIZE];  // the name followed: the one given, then each link's target
  if (std::strlen(name) >= sizeof path) return false;
  text_copy(path, name);
  for (int hop = 0;; hop++) {
    struct stat info;
    if (lstat(path, &info) != 0) return errno == ENOENT && identify_in_dir(path, id);
    if (!S_ISLNK(info.st_mode)) {
      // Made since the name was looked at: the file it is now.
      identity_of(info, id);
      return true;
    }
    char target[PATH_SIZE];
    const ssize_t n = readlink(path, target, sizeof target - 1);
    if (hop == LINK_HOPS || n <= 0) return false;
    target[n] = '\0';
    size_t dir = 0;
    if (target[0] != '/') {
      dir = std::strlen(path);
      while (dir > 0 && path[dir - 1] != '/') dir--;
    }
    if (dir + static_cast<size_t>(n) >= sizeof path) return false;
    std::memcpy(path + dir, target, static_cast<size_t>(n) + 1);
  }
}

// A byte count brought into 0..32767.
int clamp_count(int count) {
  if (count < 0) return 0;
  return count > FILE_MAX_COUNT ? FILE_MAX_COUNT : count;
}

}  // namespace

// A created file keeps its name as given: only reads look for other spellings.
int file_create(const char* name) {
  return as_handle(open(name, O_CREAT | O_TRUNC | O_WRONLY, 0666));
}

int file_open(const char* name, int mode) {
  int flags = open_flags(mode);
  if (flags < 0) return -EINVAL;
  int fd = open(name, flags);
  const char* used = name;
  // A name written on the target system may be spelled differently here.
  if (fd < 0) {
    const char* on_disk = path_retry_name(name, errno);
    if (on_disk != nullptr) {
      fd = open(on_disk, flags);
      used = on_disk;
    }
  }
  // A directory is not a file to read: refuse it as the target system does,
  // rather than let every read of it fail.
  struct stat info;
  if (fd >= 0 && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    return -EISDIR;
  }
  fd = regular_only(fd, mode);
  int handle = as_handle(fd);
  // Kept cut to what the field holds.
  if (handle >= 0) text_copy_cut(files.opened, sizeof files.opened, used);
  return handle;
}

int file_open_exact(const char* name, int mode) {
  int flags = open_flags(mode);
  if (flags < 0) return -EINVAL;
  int handle = as_handle(regular_only(open(name, flags), mode));
  if (handle >= 0) text_copy_cut(files.opened, sizeof files.opened, name);
  return handle;
}

const char* file_opened_name() { return files.opened; }

// One read of the system, taken again only when a signal cut it off before
// it moved anything. A file gives fewer bytes than asked only at its end; a
// pipe or a terminal gives what it holds, which the callers take as it comes.
int file_read(int handle, void* buffer, int count) {
  int want = clamp_count(count);
  for (;;) {
    ssize_t n = read(handle, buffer, static_cast<size_t>(want));
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return failure();
  }
}

int file_write(int handle, const void* buffer, int count) {
  int want = clamp_count(count);
  const char* p = static_cast<const char*>(buffer);
  int done = 0;
  while (done < want) {
    ssize_t n = write(handle, p + done, static_cast<size_t>(want - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? done : failure();
    }
    if (n == 0) break;
    done += static_cast<int>(n);
  }
  return done;
}

int file_close(int handle) { return close(handle) < 0 ? failure() : 0; }

int file_delete(const char* name) { return unlink(name) < 0 ? failure() : 0; }

int file_delete_regular(const char* name) {
  struct stat info;
  if (lstat(name, &info) < 0) return failure();
  if (!S_ISREG(info.st_mode)) return -EPERM;
  return file_delete(name);
}

int32_t file_seek(int handle, int32_t position, int origin) {
  if (origin != FILE_SEEK_START) return -EINVAL;
  off_t at = lseek(handle, static_cast<off_t>(position), SEEK_SET);
  if (at < 0) return failure();
  return static_cast<int32_t>(at);
}

int32_t file_size(int handle) {
  struct stat info;
  if (fstat(handle, &info) < 0) return failure();
  if (!S_ISREG(info.st_mode)) return -EINVAL;
  if (info.st_size > INT32_MAX) return -EFBIG;
  return static_cast<int32_t>(info.st_size);
}

int file_truncate(int handle, int32_t size) {
  if (size < 0) return -EINVAL;
  return ftruncate(handle, static_cast<off_t>(size)) < 0 ? failure() : 0;
}

int file_current_dir(char* buffer, int size) {
  if (size <= 0) return -EINVAL;
  if (getcwd(buffer, static_cast<size_t>(size)) == nullptr) return failure();
  int n = 0;
  while (buffer[n] != 0) n++;
  return n;
}

FileKind file_kind(const char* name) {
  struct stat info;
  if (stat(name, &info) == 0) return kind_of(info);
  // A link that leads nowhere is something, but no file.
  return lstat(name, &info) == 0 ? FILE_KIND_OTHER : FILE_KIND_NONE;
}

bool file_identify(const char* name, bool as_read, FileId* id) {
  struct stat info;
  if (stat(name, &info) == 0) {
    identity_of(info, id);
    return true;
  }
  if (!as_read) return errno == ENOENT && identify_new(name, id);
  // Found as file_open finds it.
  const char* on_disk = path_retry_name(name, errno);
  if (on_disk == nullptr || stat(on_disk, &info) != 0) return false;
  identity_of(info, id);
  return true;
}

bool file_identify_handle(int handle, FileId* id) {
  struct stat info;
  if (fstat(handle, &info) != 0) return false;
  identity_of(info, id);
  return true;
}

bool file_same(const FileId& a, const FileId& b) {
  return a.device == b.device && a.inode == b.inode && std::strcmp(a.entry, b.entry) == 0;
}
