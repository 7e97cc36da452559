// Output files replaced whole with -ifchanged: each replacement has a slot
// holding its temporary file, the old file it is compared with and how far
// the comparison has come.
#include "output.h"

#include <cstdint>
#include <cstring>

#include "file.h"
#include "fmt.h"
#include "replace.h"
#include "settings.h"
#include "text.h"

namespace {

constexpr int SLOTS = 3;          // the header file, the resource file and the dependency file
constexpr int CHUNK_SIZE = 1024;  // bytes of the old content compared per read
constexpr int NO_FILE = -1;       // handle of no file

// One output being replaced.
struct Slot {
  bool used;               // the slot holds a replacement
  int handle;              // the temporary file while it is written, or NO_FILE
  int old;                 // the old file being compared, or NO_FILE
  int32_t old_size;        // bytes of the old file; -1 when there is none
  int32_t position;        // bytes of the new content so far
  bool same;               // the new content equals the old one so far
  char name[PATH_SIZE];    // the output's name, for messages
  Replacement replacement; // the temporary file and the file it replaces
};

struct OutputState {
  Slot slot[SLOTS];                 // the outputs being replaced
  unsigned char chunk[CHUNK_SIZE];  // old bytes read for a comparison
};

OutputState O = {};

// The slot whose temporary file is open on handle, or nullptr.
Slot* slot_of(int handle) {
  for (Slot& s : O.slot)
    if (s.used && s.handle == handle && handle != NO_FILE) return &s;
  return nullptr;
}

// Compares count new bytes with the old file's next ones.
void compare(Slot* s, const unsigned char* bytes, int count) {
  int done = 0;
  while (s->same && done < count) {
    int want = count - done < CHUNK_SIZE ? count - done : CHUNK_SIZE;
    int got = s->old == NO_FILE ? 0 : file_read(s->old, O.chunk, want);
    if (got != want || std::memcmp(O.chunk, bytes + done, static_cast<size_t>(want)) != 0) s->same = false;
    done += want;
  }
}

// Closes what a slot holds open.
void close_slot_files(Slot* s) {
  if (s->handle != NO_FILE) file_close(s->handle);
  if (s->old != NO_FILE) file_close(s->old);
  s->handle = NO_FILE;
  s->old = NO_FILE;
}

// Empties a slot, dropping its temporary file.
void drop(Slot* s) {
  close_slot_files(s);
  replace_abandon(&s->replacement);
  s->used = false;
}

}  // namespace

int output_create(const char* name) {
  if (!settings().if_changed) return file_create(name);
  FileKind kind = file_kind(name);
  // A pipe or a device holds nothing to compare and cannot be replaced.
  if (kind == FILE_KIND_OTHER) return file_create(name);
  Slot* s = nullptr;
  for (Slot& free : O.slot)
    if (!free.used && s == nullptr) s = &free;
  if (s == nullptr) return file_create(name);
  int handle = replace_begin(&s->replacement, name);
  if (handle < 0) return handle;
  s->used = true;
  s->handle = handle;
  s->old = kind == FILE_KIND_REGULAR ? file_open_exact(name, FILE_READ_ONLY) : NO_FILE;
  if (s->old < 0) s->old = NO_FILE;
  s->old_size = s->old == NO_FILE ? -1 : file_size(s->old);
  s->position = 0;
  s->same = s->old_size >= 0;
  text_copy_cut(s->name, sizeof s->name, name);
  return handle;
}

int output_write(int handle, const void* buffer, int count) {
  Slot* s = slot_of(handle);
  int n = file_write(handle, buffer, count);
  if (s != nullptr && n > 0) {
    compare(s, static_cast<const unsigned char*>(buffer), n);
    s->position += n;
  }
  return n;
}

int output_close(int handle) {
  Slot* s = slot_of(handle);
  if (s == nullptr) return file_close(handle);
  // The new content is the old one only when it also ends where the old did.
  if (s->position != s->old_size) s->same = false;
  int result = file_close(s->handle);
  s->handle = NO_FILE;
  close_slot_files(s);
  return result;
}

void output_delete(const char* name) {
  if (!settings().if_changed || file_kind(name) == FILE_KIND_OTHER) file_delete(name);
}

bool output_commit() {
  bool ok = true;
  for (Slot& s : O.slot) {
    if (!s.used) continue;
    close_slot_files(&s);
    if (!s.same && ok && replace_commit(&s.replacement) < 0) {
      msg_error("Cannot replace output file '%s'.\n", s.name);
      ok = false;
    }
    drop(&s);
  }
  return ok;
}

void output_abandon() {
  for (Slot& s : O.slot)
    if (s.used) drop(&s);
}

void output_reset() { output_abandon(); }
