// The resource image: the resource file assembled in memory while the source
// is compiled, and written to the file in one write at the end. The layout
// of the file is in resformat.h.
#include "image.h"

#include <cstdint>
#include <cstring>

#include "diag.h"
#include "fmt.h"
#include "output.h"
#include "position.h"
#include "settings.h"

namespace {

struct ImageState {
  unsigned char image[RESFILE_MAX_SIZE];         // the file being built
  int position;                            // offset of the next byte to append
  int open_table;                          // number of the open table, -1 before the first
  int entry_count;                         // entries begun in the open table
  uint16_t directory[RESFILE_MAX_DIRECTORY_WORDS];  // the open table's entry directory as it grows
  int largest;                             // largest entry-directory size closed, in words
  int total;                               // sum of the entry-directory sizes closed, in words
  int handle;                              // the resource file, while has_file
  bool has_file;                           // handle is open
  bool in_memory;                          // no resource file: the image stays in memory
};

// Zero-initialised, so that it takes no room in the program file;
// image_reset sets the rest.
ImageState st = {};

void report_too_big() {
  src_error("Output file too big.\n");
}

// Stores a little-endian word at offset; the caller has checked the room.
void store_word(int offset, int value) {
  st.image[offset] = static_cast<unsigned char>(value & 0xff);
  st.image[offset + 1] = static_cast<unsigned char>((value >> 8) & 0xff);
}

}  // namespace

void image_reset() {
  // A handle left open by an earlier image that was never written is ours.
  if (st.has_file) output_close(st.handle);
  st.has_file = false;
  // Nothing is ever stored past the position (the table slots lie in the
  // header before it), so only the bytes before it need clearing.
  std::memset(st.image, 0, static_cast<size_t>(st.position));
  std::memset(st.directory, 0, sizeof st.directory);
  st.image[0] = RESFILE_SIGNIFICATOR;
  st.image[1] = RESFILE_VERSION;
  st.position = RESFILE_HEADER_SIZE;
  st.open_table = -1;
  st.entry_count = 0;
  st.largest = 0;
  st.total = 0;
}

bool image_create() {
  image_reset();
  if (st.in_memory) return true;
  const char* name = settings().output_name;
  st.handle = output_create(name);
  st.has_file = st.handle >= 0;
  if (!st.has_file) {
    // "ouput" is misspelt on purpose: the message reads as it always has.
    diag_error("Cannot create ouput file '%s'.\n", name);
    return false;
  }
  return true;
}

bool image_put_value(int width, int value) {
  // Two free bytes are required even when the value takes one.
  if (st.position + 2 > RESFILE_MAX_SIZE) {
    report_too_big();
    return false;
  }
  int16_t v = static_cast<int16_t>(static_cast<uint16_t>(value & 0xffff));
  width = static_cast<int16_t>(static_cast<uint16_t>(width & 0xffff));
  st.image[st.position++] = static_cast<unsigned char>(v & 0xff);
  if (width == WIDTH_BYTE || (width == WIDTH_AUTO && v >= 0 && v <= 127)) return true;
  st.image[st.position++] = static_cast<unsigned char>((v >> 8) & 0xff);
  return true;
}

int image_begin_entry() {
  if (st.entry_count >= RESFILE_MAX_ENTRIES) {
    src_error("More than %d entries in a table.\n", RESFILE_MAX_ENTRIES);
    return -1;
  }
  st.directory[st.entry_count + 1] = static_cast<uint16_t>(st.position);
  st.entry_count++;
  return st.entry_count;
}

bool image_put_entry_value(int width, int value) {
  if (image_begin_entry() < 0) return false;
  return image_put_value(width, value);
}

bool image_put_entry_bytes(const unsigned char* bytes, int length) {
  if (image_begin_entry() < 0) return false;
  // A negative length is a 16-bit length of 32768 or more: always too big.
  if (length < 0 || st.position + length > RESFILE_MAX_SIZE) {
    report_too_big();
    return false;
  }
  if (length > 0) std::memcpy(st.image + st.position, bytes, static_cast<size_t>(length));
  st.position += length;
  return true;
}

int image_close_table() {
  if (st.open_table == -1) {
    st.open_table = 0;
    return 0;
  }

  int size;
  if (st.entry_count == 0) {
    st.directory[0] = 0;
    size = 1;
  } else {
    st.directory[st.entry_count + 1] = static_cast<uint16_t>(st.position);
    st.directory[0] = static_cast<uint16_t>(st.entry_count + 1);
    size = st.entry_count + 2;
  }

  // Counted before the limits are tested, so a refused close still counts.
  if (st.largest < size) st.largest = size;
  st.total = (st.total + size) & 0xffff;
  st.entry_count = 0;

  if (st.open_table >= RESFILE_MAX_TABLES) {
    src_error("More than %d tables.\n", RESFILE_MAX_TABLES);
    return -1;
  }
  if (st.position + 2 * size > RESFILE_MAX_SIZE) {
    report_too_big();
    return -1;
  }

  store_word(resfile_slot_offset(st.open_table), st.position);
  for (int k = 0; k < size; k++) {
    store_word(st.position, st.directory[k]);
    st.position += 2;
  }
  st.open_table++;
  return st.open_table;
}

bool image_write() {
  if (st.in_memory) {
    int tables = image_close_table();
    if (tables < 0) return false;
    store_word(RESFILE_COUNT_OFFSET, tables);
    return true;
  }
  if (!st.has_file) return false;
  int tables = image_close_table();
  if (tables < 0) {
    // The file stays as image_create left it: empty.
    output_close(st.handle);
    st.has_file = false;
    return false;
  }
  store_word(RESFILE_COUNT_OFFSET, tables);

  int written = output_write(st.handle, st.image, st.position);
  output_close(st.handle);
  st.has_file = false;
  if (written != st.position) {
    diag_error("Write error on output file.\n");
    output_delete(settings().output_name);
    return false;
  }
  return true;
}

void image_set_memory(bool on) { st.in_memory = on; }

int image_open_table() { return st.open_table; }

int image_entry_count() { return st.entry_count; }

int image_largest() { return st.largest; }

int image_total() { return st.total; }

int image_position() { return st.position; }

const unsigned char* image_data() { return st.image; }
