// Output files kept when unchanged: each file opened for comparison has a
// slot holding how far the new content has come and whether it has parted
// from the old one.
#include "output.h"

#include <cstdint>

#include "file.h"
#include "settings.h"

namespace {

constexpr int SLOTS = 2;          // the header file and the resource file
constexpr int CHUNK_SIZE = 1024;  // bytes of the old content compared per read
constexpr int NO_FILE = -1;       // handle of a free slot

// A file opened for comparison.
struct Compared {
  int handle;        // the open file, or NO_FILE for a free slot
  int32_t position;  // bytes of the new content so far, matched or written
  bool parted;       // the new content differs from the old: write straight on
};

struct OutputState {
  Compared slot[SLOTS];              // the files being compared
  unsigned char chunk[CHUNK_SIZE];   // old bytes read for a comparison
};

OutputState O = {{{NO_FILE, 0, false}, {NO_FILE, 0, false}}, {}};

// The slot of handle (NO_FILE finds a free one), or nullptr.
Compared* slot_of(int handle) {
  for (Compared& c : O.slot)
    if (c.handle == handle) return &c;
  return nullptr;
}

// Writes the rest of the new content from where it parts from the old one.
int write_from_here(Compared* c, const unsigned char* bytes, int count) {
  if (file_seek(c->handle, c->position, FILE_SEEK_START) != c->position) return -1;
  c->parted = true;
  int n = file_write(c->handle, bytes, count);
  if (n > 0) c->position += n;
  return n;
}

}  // namespace

int output_create(const char* name) {
  if (!settings().if_changed) return file_create(name);
  Compared* c = slot_of(NO_FILE);
  if (c != nullptr) {
    int handle = file_open(name, FILE_READ_WRITE);
    if (handle >= 0 && file_size(handle) >= 0) {
      *c = Compared{handle, 0, false};
      return handle;
    }
    if (handle >= 0) file_close(handle);
  }
  // No regular file to compare with: created as without -ifchanged.
  return file_create(name);
}

int output_write(int handle, const void* buffer, int count) {
  Compared* c = slot_of(handle);
  if (c == nullptr || handle == NO_FILE) return file_write(handle, buffer, count);
  const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
  if (c->parted) return write_from_here(c, bytes, count);
  int done = 0;
  while (done < count) {
    int want = count - done < CHUNK_SIZE ? count - done : CHUNK_SIZE;
    int got = file_read(handle, O.chunk, want);
    int same = 0;
    while (same < got && O.chunk[same] == bytes[done + same]) same++;
    done += same;
    c->position += same;
    if (same < want) {
      // The old content ends or differs here.
      int n = write_from_here(c, bytes + done, count - done);
      if (n < 0) return done > 0 ? done : n;
      return done + n;
    }
  }
  return done;
}

int output_close(int handle) {
  Compared* c = slot_of(handle);
  if (c != nullptr && handle != NO_FILE) {
    // An old content longer than the new one loses its rest.
    if (file_size(handle) != c->position) file_truncate(handle, c->position);
    c->handle = NO_FILE;
  }
  return file_close(handle);
}

void output_reset() {
  for (Compared& c : O.slot)
    if (c.handle != NO_FILE) output_close(c.handle);
}
