// Output files kept when unchanged: each file opened for comparison has a
// slot holding how far the new content has come and whether it has parted
// from the old one.
#include "output.h"

#include <cstdint>

#include "file.h"
#include "settings.h"

namespace {

constexpr int SLOTS = 2;            // the header file and the resource file
constexpr int WINDOW_SIZE = 8192;   // bytes of the old content read at once

// A file opened for comparison, and the old bytes read ahead of the new.
struct Compared {
  bool used;                         // the slot holds a compared file
  int handle;                        // the open file, while used
  int32_t position;                  // bytes of the new content so far, matched or written
  bool parted;                       // the new content differs from the old: write straight on
  unsigned char* old;                // old bytes read (its window), the next to compare at place
  int fill;                          // bytes of old holding the file's bytes
  int place;                         // index in old of the old byte at position
};

struct OutputState {
  Compared slot[SLOTS];                         // the files being compared
  unsigned char window[SLOTS][WINDOW_SIZE];     // the old bytes of each slot, apart, so that
                                                // a run without -ifchanged never touches them
};

OutputState O = {};  // zero-initialised: every slot free

// The slot of the compared file handle, or nullptr.
Compared* slot_of(int handle) {
  for (Compared& c : O.slot)
    if (c.used && c.handle == handle) return &c;
  return nullptr;
}

// A free slot, or nullptr.
Compared* free_slot() {
  for (Compared& c : O.slot)
    if (!c.used) return &c;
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

// How many of the first count bytes of a and b agree.
int same_prefix(const unsigned char* a, const unsigned char* b, int count) {
  int same = 0;
  while (same < count && a[same] == b[same]) same++;
  return same;
}

}  // namespace

int output_create(const char* name) {
  if (!settings().if_changed) return file_create(name);
  Compared* c = free_slot();
  if (c != nullptr) {
    int handle = file_open(name, FILE_READ_WRITE);
    if (handle >= 0 && file_size(handle) >= 0) {
      c->used = true;
      c->handle = handle;
      c->position = 0;
      c->parted = false;
      c->old = O.window[c - O.slot];
      c->fill = 0;
      c->place = 0;
      return handle;
    }
    if (handle >= 0) file_close(handle);
  }
  // No regular file to compare with: created as without -ifchanged.
  return file_create(name);
}

int output_write(int handle, const void* buffer, int count) {
  Compared* c = slot_of(handle);
  if (c == nullptr) return file_write(handle, buffer, count);
  const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
  if (c->parted) return write_from_here(c, bytes, count);
  int done = 0;
  while (done < count) {
    if (c->place == c->fill) {
      // The old bytes read so far are all matched: the next ones, many at
      // once. The file's own position runs ahead of the comparison; a write
      // seeks back to where the contents part.
      int got = file_read(handle, c->old, WINDOW_SIZE);
      c->fill = got > 0 ? got : 0;
      c->place = 0;
    }
    int want = count - done < c->fill - c->place ? count - done : c->fill - c->place;
    int same = same_prefix(c->old + c->place, bytes + done, want);
    done += same;
    c->position += same;
    c->place += same;
    if (want == 0 || same < want) {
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
  if (c != nullptr) {
    // An old content longer than the new one loses its rest.
    if (file_size(handle) != c->position) file_truncate(handle, c->position);
    c->used = false;
  }
  return file_close(handle);
}

void output_reset() {
  for (Compared& c : O.slot)
    if (c.used) output_close(c.handle);
}
