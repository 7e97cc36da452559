// The resource file loader: the first 16384 bytes of a resource file, read
// once, and the checks that any reader of them makes first. It holds two
// files, each in a buffer of its own, for a reader that compares them;
// every operation works on the one selected last (the first, by default).
//
// The read operations never look past the bytes that were loaded: a word or
// byte outside them reads as 0. The checks compare every directory and entry
// with the loaded bytes, so that a damaged or foreign file gets a message
// instead of a read of bytes that are not there.
#include "loader.h"

#include "diag.h"
#include "file.h"
#include "fmt.h"
#include "names.h"
#include "resformat.h"
#include "sys.h"

namespace {

struct LoadState {
  unsigned char data[RESFILE_MAX_SIZE];  // the loaded bytes, zero past the end of the file
  int size;                              // how many bytes the read delivered
  const char* name;                      // the file's name, for the damage report
};

struct LoaderState {
  LoadState files[RESFILE_LOADED];  // the files held, each loaded on its own
};

LoaderState loaded = {};  // zero-initialised: takes no room in the program file

// The file the operations work on, kept apart from the files: its first
// value, the first file, would put their storage in the program file.
LoadState* current_file = &loaded.files[0];

// The file the operations work on.
inline LoadState* current() { return current_file; }

// The byte at offset, or 0 outside the loaded bytes.
int byte_at(int offset) {
  if (offset < 0 || offset >= current()->size) return 0;
  return current()->data[offset];
}

// True when the word at offset lies wholly inside the loaded bytes.
bool word_inside(int offset) { return offset >= 0 && offset + 2 <= current()->size; }

// The little-endian word at offset, or 0 outside the loaded bytes.
int word_at(int offset) {
  if (!word_inside(offset)) return 0;
  return current()->data[offset] | (current()->data[offset + 1] << 8);
}

void report_damage(const char* format, int table, int entry) {
  char what[80];
  msg_format(what, sizeof what, format, table, entry);
  diag_error("Resource file %s is damaged: %s.\n", current()->name, what);
}

// Reads standard input into the buffer until it is full or the input ends:
// a pipe gives its bytes a few at a time. The bytes read, or -1 when a read
// failed before any.
int read_standard_input(unsigned char* buffer) {
  int got = 0;
  while (got < RESFILE_MAX_SIZE) {
    const int n = sys_in_read(buffer + got, RESFILE_MAX_SIZE - got);
    if (n <= 0) return got > 0 || n == 0 ? got : -1;
    got += n;
  }
  return got;
}

}  // namespace

int resfile_load(const char* name) {
  current()->size = 0;
  current()->name = name;
  for (unsigned char& b : current()->data) b = 0;
  int got = -1;
  if (name_is_standard(name)) {
    got = read_standard_input(current()->data);
  } else {
    int handle = file_open(name, FILE_READ_ONLY);
    if (handle >= 0) {
      got = file_read(handle, current()->data, RESFILE_MAX_SIZE);
      file_close(handle);
    }
  }
  if (got >= 0) current()->size = got;
  const unsigned char* d = current()->data;
  if (got <= RESFILE_HEADER_SIZE || d[0] != RESFILE_SIGNIFICATOR || d[1] != RESFILE_VERSION) {
    diag_error("Unable to load resource file %s\n", name);
    return -1;
  }
  return 0;
}

void resfile_select(int file) { current_file = &loaded.files[file == 1 ? 1 : 0]; }

int resfile_size() { return current()->size; }

bool resfile_longer() {
  if (current()->size < RESFILE_MAX_SIZE) return false;
  unsigned char more = 0;
  // Standard input goes on from where the load stopped; a file is opened
  // again, so that a listing reads it once.
  if (name_is_standard(current()->name)) return sys_in_read(&more, 1) > 0;
  int handle = file_open(current()->name, FILE_READ_ONLY);
  if (handle < 0) return false;
  bool longer =
      file_seek(handle, RESFILE_MAX_SIZE, FILE_SEEK_START) == RESFILE_MAX_SIZE && file_read(handle, &more, 1) > 0;
  file_close(handle);
  return longer;
}

int resfile_word(int offset) { return word_at(offset); }

const unsigned char* resfile_data() { return current()->data; }

int resfile_dir_word(int offset, int index) {
  int count = word_at(offset);
  if (index > count - 1) index = count - 1;
  if (index < -1) index = -1;
  return word_at(offset + 2 * (index + 1));
}

int resfile_locate(int table, int entry, int* length) {
  int slot = resfile_dir_word(RESFILE_COUNT_OFFSET, table);
  if (table == -1) {
    *length = 2;
    return slot;
  }
  int start = resfile_dir_word(slot, entry);
  if (entry == -1) {
    *length = 2;
    return start;
  }
  *length = resfile_dir_word(slot, entry + 1) - start;
  return start;
}

int resfile_value(int table, int entry) {
  int length = 0;
  int offset = resfile_locate(table, entry, &length);
  if (entry == -1) return offset;
  if (length == 1) return byte_at(offset);
  return word_at(offset);
}

int resfile_check_count() {
  int tables = resfile_value(-1, -1);
  // A file holds at most 64 tables; their slots lie in the 135 bytes that
  // every loaded file has.
  if (tables > RESFILE_MAX_TABLES) {
    report_damage("the table count %u is too large", tables, 0);
    return -1;
  }
  return tables;
}

bool resfile_check_table(int table) {
  int directory = resfile_dir_word(RESFILE_COUNT_OFFSET, table);
  if (!word_inside(directory)) {
    report_damage("table %d lies outside the file", table, 0);
    return false;
  }
  int count = resfile_value(table, -1);
  // No table has more than 256 entries, and the count word, the offsets and
  // the end offset must all have been loaded.
  if (count > RESFILE_MAX_COUNT_WORD || (count > 0 && !word_inside(directory + 2 * count))) {
    report_damage("the entry directory of table %d is too large", table, 0);
    return false;
  }
  return true;
}

bool resfile_check_entry(int table, int entry) {
  int length = 0;
  int start = resfile_locate(table, entry, &length);
  if (start > current()->size) {
    report_damage("table %d entry %d lies outside the file", table, entry);
    return false;
  }
  if (length < 0) {
    report_damage("table %d entry %d ends before it starts", table, entry);
    return false;
  }
  if (start + length > current()->size) {
    report_damage("table %d entry %d lies outside the file", table, entry);
    return false;
  }
  return true;
}

int resfile_check_all() {
  const int tables = resfile_check_count();
  if (tables < 0) return -1;
  for (int t = 0; t < tables; t++) {
    if (!resfile_check_table(t)) return -1;
    const int count = resfile_value(t, -1);
    for (int e = 0; e < count - 1; e++)
      if (!resfile_check_entry(t, e)) return -1;
  }
  return tables;
}
