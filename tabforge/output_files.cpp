// Output files replaced whole: each replacement has a slot holding, with
// -ifchanged, the old file it is compared with, how far the comparison has
// come and, once the new content parts from the old one, the temporary
// file that takes it (an output that stays the same never gets one);
// without -ifchanged, the temporary file that takes an existing file's new
// content from the start.
#include "output_files.h"

#include <cstdint>
#include <cstring>

#include "diag.h"
#include "file.h"
#include "names.h"
#include "replace.h"
#include "settings.h"
#include "text.h"

namespace {

constexpr int SLOTS = 3;          // the header file, the resource file and the dependency file
constexpr int CHUNK_SIZE = 1024;  // bytes of the old content copied per read
constexpr int WINDOW_SIZE = 8192; // bytes of the old content read at once for a comparison
constexpr int NO_FILE = -1;       // handle of no file
constexpr int STANDARD_OUTPUT = 1;  // the handle of the name "-"

// One output being replaced. Its handle for the callers is the old file's
// while there is one, else the temporary file's.
struct Slot {
  bool used;                // the slot holds a replacement
  int handle;               // the handle the callers were given
  int old;                  // the old file, open by its exact name, or NO_FILE
  int32_t old_size;         // bytes of the old file; -1 when there is none
  int temp;                 // the temporary file once it is made, or NO_FILE
  int32_t position;         // bytes of the new content so far
  bool same;                // the new content equals the old one so far
  bool broken;              // the temporary file could not be made or filled
  bool keep_old;            // the old file is an input of the compile: never replaced
  int window_fill;          // bytes of the slot's window holding old bytes read ahead
  int window_place;         // index in the window of the next old byte to compare
  char name[PATH_SIZE];     // the output's name as given
  Replacement replacement;  // the temporary file and the file it replaces
};

struct OutputState {
  Slot slot[SLOTS];                              // the outputs being replaced
  unsigned char chunk[CHUNK_SIZE];               // old bytes read for a copy
  unsigned char window[SLOTS][WINDOW_SIZE];      // old bytes read ahead for each slot's comparison
};

OutputState outputs = {};

// The slot of the handle given to the callers, or nullptr.
Slot* slot_of(int handle) {
  for (Slot& s : outputs.slot)
    if (s.used && s.handle == handle && handle != NO_FILE) return &s;
  return nullptr;
}

// Copies into the temporary file the position bytes that the new content
// shares with the old one; false when that fails.
bool copy_shared(Slot* s) {
  if (s->position == 0) return true;
  if (s->old == NO_FILE || file_seek(s->old, 0, FILE_SEEK_START) != 0) return false;
  for (int32_t done = 0; done < s->position;) {
    int want = s->position - done < CHUNK_SIZE ? static_cast<int>(s->position - done) : CHUNK_SIZE;
    if (file_read(s->old, outputs.chunk, want) != want || file_write(s->temp, outputs.chunk, want) != want) return false;
    done += want;
  }
  return true;
}

// The new content parts from the old one here: makes the temporary file
// with what they share. False, and the slot is broken (it will replace
// nothing), when that fails.
bool part(Slot* s) {
  s->same = false;
  if (s->temp != NO_FILE) return true;
  if (s->broken) return false;
  s->temp = replace_begin(&s->replacement, s->name);
  if (s->temp >= 0 && copy_shared(s)) return true;
  if (s->temp >= 0) file_close(s->temp);
  s->temp = NO_FILE;
  replace_abandon(&s->replacement);
  s->broken = true;
  return false;
}

// True when count new bytes equal the old file's next ones. The old bytes
// are read WINDOW_SIZE at a time into the slot's window, ahead of the
// comparison: the header file's lines, written one at a time, are compared
// from there, not read one at a time. A copy seeks back to the start.
bool equal_to_old(Slot* s, const unsigned char* bytes, int count) {
  unsigned char* const window = outputs.window[s - outputs.slot];
  for (int done = 0; done < count;) {
    if (s->window_place == s->window_fill) {
      const int got = file_read(s->old, window, WINDOW_SIZE);
      if (got <= 0) return false;
      s->window_fill = got;
      s->window_place = 0;
    }
    const int left = s->window_fill - s->window_place;
    const int want = count - done < left ? count - done : left;
    if (std::memcmp(window + s->window_place, bytes + done, static_cast<size_t>(want)) != 0) return false;
    s->window_place += want;
    done += want;
  }
  return true;
}

// Closes what a slot holds open.
void close_slot_files(Slot* s) {
  if (s->temp != NO_FILE) file_close(s->temp);
  if (s->old != NO_FILE) file_close(s->old);
  s->temp = NO_FILE;
  s->old = NO_FILE;
}

// Empties a slot, dropping its temporary file.
void drop(Slot* s) {
  close_slot_files(s);
  replace_abandon(&s->replacement);
  s->used = false;
}

// The slot of the output named name, or nullptr.
Slot* slot_named(const char* name) {
  for (Slot& s : outputs.slot)
    if (s.used && std::strcmp(s.name, name) == 0) return &s;
  return nullptr;
}

}  // namespace

int outfile_create(const char* name) {
  if (name_is_standard(name)) return STANDARD_OUTPUT;
  const bool if_changed = settings().if_changed;
  FileKind kind = file_kind(name);
  // A pipe or a device holds nothing to compare and cannot be replaced; a
  // name that no file has yet holds nothing of the user's to keep.
  if (kind == FILE_KIND_OTHER || (kind == FILE_KIND_NONE && !if_changed)) return file_create(name);
  Slot* s = nullptr;
  for (Slot& free : outputs.slot)
    if (!free.used && s == nullptr) s = &free;
  if (s == nullptr) return file_create(name);
  *s = Slot{};
  s->old = NO_FILE;
  s->temp = NO_FILE;
  text_copy_cut(s->name, sizeof s->name, name);
  if (if_changed && kind == FILE_KIND_REGULAR) {
    // Opened for writing too, so that a file this run may not write is
    // refused here, as a run without -ifchanged refuses it.
    s->old = file_open_exact(name, FILE_READ_WRITE);
    if (s->old < 0) return s->old;
    s->old_size = file_size(s->old);
    s->same = s->old_size >= 0;
    s->handle = s->old;
  } else {
    // A new name with -ifchanged, or an existing file without it: the new
    // content goes to the temporary file from the first byte. An existing
    // file so stays whole until the compile ends, since an include file may
    // yet turn out to be that file. Where no temporary file can be made
    // beside it (a directory that may not be written), it is written in
    // place, as it always was.
    s->old_size = -1;
    s->temp = replace_begin(&s->replacement, name);
    if (s->temp < 0) return if_changed ? s->temp : file_create(name);
    s->handle = s->temp;
  }
  s->used = true;
  return s->handle;
}

int outfile_write(int handle, const void* buffer, int count) {
  Slot* s = slot_of(handle);
  if (s == nullptr) return file_write(handle, buffer, count);
  const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
  if (s->same && s->position + count <= s->old_size && equal_to_old(s, bytes, count)) {
    s->position += count;
    return count;
  }
  if (!part(s)) return -1;
  int n = file_write(s->temp, bytes, count);
  if (n > 0) s->position += n;
  return n;
}

int outfile_close(int handle) {
  Slot* s = slot_of(handle);
  if (s == nullptr) return handle == STANDARD_OUTPUT ? 0 : file_close(handle);
  // A new content that ends before the old one is a change too.
  int result = 0;
  if (s->same && s->position != s->old_size && !part(s)) result = -1;
  close_slot_files(s);
  s->handle = NO_FILE;
  return result;
}

void outfile_delete(const char* name) {
  // Only a regular file is this compile's to remove: never a device, a
  // pipe or a symbolic link that the name stands for, nor a file named
  // "-" for standard output. With -ifchanged a regular file was never
  // written, and its replacement is abandoned.
  if (settings().if_changed || name_is_standard(name)) return;
  // Without it, the replacement holds what the write left, and the file
  // goes as one written in place would, unless it is an input.
  Slot* s = slot_named(name);
  const bool keep = s != nullptr && s->keep_old;
  if (s != nullptr) drop(s);
  if (!keep) file_delete_regular(name);
}

void outfile_keep_old(const char* name) {
  Slot* s = slot_named(name);
  if (s != nullptr) s->keep_old = true;
}

bool outfile_commit() {
  bool ok = true;
  for (Slot& s : outputs.slot) {
    if (!s.used) continue;
    close_slot_files(&s);
    if (!s.same && !s.keep_old && ok && (s.broken || replace_commit(&s.replacement) < 0)) {
      diag_error("Cannot replace output file '%s'.\n", s.name);
      ok = false;
    }
    drop(&s);
  }
  return ok;
}

void outfile_abandon() {
  for (Slot& s : outputs.slot)
    if (s.used) drop(&s);
}

