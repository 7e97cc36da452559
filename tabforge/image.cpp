// The resource image: the resource file assembled in memory while the source
// is compiled, and written to the file in one write at the end. The layout
// of the file is in resformat.h.
#include "image.h"

#include <cstdint>
#include <cstring>

#include "diag.h"
#include "fmt.h"
#include "output_files.h"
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
ImageState img = {};

void report_too_big() {
  src_error("Output file too big.\n");
}

// Stores a little-endian word at offset; the caller has checked the room.
void store_word(int offset, int value) {
  img.image[offset] = static_cast<unsigned char>(value & 0xff);
  img.image[offset + 1] = static_cast<unsigned char>((value >> 8) & 0xff);
}

}  // namespace

void image_reset() {
  // A handle left open by an earlier image that was never written is ours.
  if (img.has_file) outfile_close(img.handle);
  img.has_file = false;
  // Nothing is ever stored past the position (the table slots lie in the
  // header before it), so only the bytes before it need clearing.
  std::memset(img.image, 0, static_cast<size_t>(img.position));
  std::memset(img.directory, 0, sizeof img.directory);
  img.image[0] = RESFILE_SIGNIFICATOR;
  img.image[1] = RESFILE_VERSION;
  img.position = RESFILE_HEADER_SIZE;
  img.open_table = -1;
  img.entry_count = 0;
  img.largest = 0;
  img.total = 0;
}

bool image_create() {
  image_reset();
  if (img.in_memory) return true;
  const char* name = settings().output_name;
  img.handle = outfile_create(name);
  img.has_file = img.handle >= 0;
  if (!img.has_file) {
    // "ouput" is misspelt on purpose: the message reads as it always has.
    diag_error("Cannot create ouput file '%s'.\n", name);
    return false;
  }
  return true;
}

bool image_put_value(int width, int value) {
  // Two free bytes are required even when the value takes one.
  if (img.position + 2 > RESFILE_MAX_SIZE) {
    report_too_big();
    return false;
  }
  int16_t v = static_cast<int16_t>(static_cast<uint16_t>(value & 0xffff));
  width = static_cast<int16_t>(static_cast<uint16_t>(width & 0xffff));
  img.image[img.position++] = static_cast<unsigned char>(v & 0xff);
  if (width == WIDTH_BYTE || (width == WIDTH_AUTO && v >= 0 && v <= 127)) return true;
  img.image[img.position++] = static_cast<unsigned char>((v >> 8) & 0xff);
  return true;
}

int image_begin_entry() {
  if (img.entry_count >= RESFILE_MAX_ENTRIES) {
    src_error("More than %d entries in a table.\n", RESFILE_MAX_ENTRIES);
    return -1;
  }
  img.directory[img.entry_count + 1] = static_cast<uint16_t>(img.position);
  img.entry_count++;
  return img.entry_count;
}

bool image_put_entry_value(int width, int value) {
  if (image_begin_entry() < 0) return false;
  return image_put_value(width, value);
}

bool image_put_entry_bytes(const unsigned char* bytes, int length) {
  if (image_begin_entry() < 0) return false;
  // A negative length is a 16-bit length of 32768 or more: always too big.
  if (length < 0 || img.position + length > RESFILE_MAX_SIZE) {
    report_too_big();
    return false;
  }
  if (length > 0) std::memcpy(img.image + img.position, bytes, static_cast<size_t>(length));
  img.position += length;
  return true;
}

int image_close_table() {
  if (img.open_table == -1) {
    img.open_table = 0;
    return 0;
  }

  int size;
  if (img.entry_count == 0) {
    img.directory[0] = 0;
    size = 1;
  } else {
    img.directory[img.entry_count + 1] = static_cast<uint16_t>(img.position);
    img.directory[0] = static_cast<uint16_t>(img.entry_count + 1);
    size = img.entry_count + 2;
  }

  // Counted before the limits are tested, so a refused close still counts.
  if (img.largest < size) img.largest = size;
  img.total = (img.total + size) & 0xffff;
  img.entry_count = 0;

  if (img.open_table >= RESFILE_MAX_TABLES) {
    src_error("More than %d tables.\n", RESFILE_MAX_TABLES);
    return -1;
  }
  if (img.position + 2 * size > RESFILE_MAX_SIZE) {
    report_too_big();
    return -1;
  }

  store_word(resfile_slot_offset(img.open_table), img.position);
  for (int k = 0; k < size; k++) {
    store_word(img.position, img.directory[k]);
    img.position += 2;
  }
  img.open_table++;
  return img.open_table;
}

bool image_write() {
  if (img.in_memory) {
    int tables = image_close_table();
    if (tables < 0) return false;
    store_word(RESFILE_COUNT_OFFSET, tables);
    return true;
  }
  if (!img.has_file) return false;
  int tables = image_close_table();
  if (tables < 0) {
    // The file stays as image_create left it: empty.
    outfile_close(img.handle);
    img.has_file = false;
    return false;
  }
  store_word(RESFILE_COUNT_OFFSET, tables);

  int written = outfile_write(img.handle, img.image, img.position);
  outfile_close(img.handle);
  img.has_file = false;
  if (written != img.position) {
    diag_error("Write error on output file.\n");
    outfile_delete(settings().output_name);
    return false;
  }
  return true;
}

void image_set_memory(bool on) { img.in_memory = on; }

int image_open_table() { return img.open_table; }

int image_entry_count() { return img.entry_count; }

int image_largest() { return img.largest; }

int image_total() { return img.total; }

int image_position() { return img.position; }

const unsigned char* image_data() { return img.image; }
