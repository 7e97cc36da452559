// The EXM file operations. A conversion reads the front of the file,
// changes the copy in memory and writes it back over the same bytes, and
// only after every check has passed, so a failed run leaves the file as it
// was. Only a DOS executable is taken: one the linker wrote, or one
// converted before.
#include "exm.h"

#include "file.h"
#include "fmt.h"
#include "workname.h"

namespace {

// Header fields, by offset.
constexpr int HDR_SIGNATURE = 0;
constexpr int HDR_FIXUP_COUNT = 6;
constexpr int HDR_HEADER_PARAS = 8;
constexpr int HDR_RELOC_OFFSET = 24;
constexpr int HDR_DATA_SEGMENT = 26;

// The two reads that fill the image buffer: one read moves at most 32767
// bytes.
constexpr int EXM_FIRST_PIECE = 28672;
constexpr int EXM_SECOND_PIECE = 17408;
static_assert(EXM_FIRST_PIECE + EXM_SECOND_PIECE == EXM_IMAGE_SIZE);
// Bytes of the header that every operation needs.
constexpr int EXM_HEADER_MIN = 28;
// Bytes of the signature, which every operation looks at first.
constexpr int EXM_SIGNATURE_SIZE = 2;

// Bytes that exm_stamp and exm_report_fixups read.
constexpr int EXM_SMALL_READ = 1024;

// The handle of the conversion while no file is open.
constexpr int EXM_NO_FILE = -1;

// Opcodes of the far call and of the near call that replaces it.
constexpr unsigned char OP_CALL_FAR = 0x9A;
constexpr unsigned char OP_CALL_NEAR = 0xE8;

// The state of the conversion in progress.
struct ExmState {
  unsigned char image[EXM_IMAGE_SIZE];  // the front of the file
  char name[WORKNAME_SIZE];             // the EXM file's working name
  int handle;                           // the open file, or EXM_NO_FILE
  int first_count;                      // bytes the first read took
  int second_count;                     // bytes the second read took
};

ExmState exm = {};  // zero-initialised; exm_reset starts every operation

// Clears the state for a new operation.
void exm_reset() {
  exm.name[0] = '\0';
  exm.handle = EXM_NO_FILE;
  exm.first_count = 0;
  exm.second_count = 0;
}

uint16_t exm_word(int offset) {
  return static_cast<uint16_t>(exm.image[offset] | (exm.image[offset + 1] << 8));
}

// True when the count bytes read begin with the signature of a DOS
// executable: "MZ" or "ZM" as a linker writes it, or the "DL" of a file
// converted before, which may be converted again.
bool exm_is_executable(int count) {
  if (count < EXM_SIGNATURE_SIZE) return false;
  const unsigned char a = exm.image[HDR_SIGNATURE];
  const unsigned char b = exm.image[HDR_SIGNATURE + 1];
  return (a == 'M' && b == 'Z') || (a == 'Z' && b == 'M') || (a == 'D' && b == 'L');
}

void exm_set_word(int offset, uint16_t value) {
  exm.image[offset] = static_cast<unsigned char>(value & 0xFF);
  exm.image[offset + 1] = static_cast<unsigned char>(value >> 8);
}

// Closes the file, if open, after the caller has reported why the
// conversion stops.
StepResult exm_stop() {
  if (exm.handle != EXM_NO_FILE) file_close(exm.handle);
  exm.handle = EXM_NO_FILE;
  return StepResult::FAILED;
}

// Reports message with the working name and stops the conversion.
StepResult exm_fail(const char* message) {
  msg_error(message, exm.name);
  return exm_stop();
}

// True unless id is known and tells a file that is not a regular file.
bool exm_may_be_regular(bool known, const FileId& id) { return !known || id.kind == FILE_KIND_REGULAR; }

// Makes the working name and opens the file read-write. Only a regular file
// can be a DOS executable: a pipe, a device or a directory is refused
// before it is opened, so that nothing waits for a writer or a device, and
// the file opened is looked at again.
StepResult exm_open(const char* exm_arg) {
  if (workname_make(exm.name, exm_arg, "EXM", false) == StepResult::FAILED) return StepResult::FAILED;
  FileId id = {};
  if (!exm_may_be_regular(file_identify(exm.name, true, &id), id))
    return exm_fail("File %s is not a DOS executable.\n");
  int handle = file_open(exm.name, FILE_READ_WRITE);
  if (handle < 0) return exm_fail("Unable to open exm file '%s'.\n");
  exm.handle = handle;
  if (!exm_may_be_regular(file_identify_handle(handle, &id), id))
    return exm_fail("File %s is not a DOS executable.\n");
  return StepResult::DONE;
}

// Writes the EXM signature and the data segment into the header copy.
void exm_mark_header(uint16_t data_segment) {
  exm.image[HDR_SIGNATURE] = 'D';
  exm.image[HDR_SIGNATURE + 1] = 'L';
  exm_set_word(HDR_DATA_SEGMENT, data_segment);
}

// Writes count bytes of the image from offset at the current position.
StepResult exm_write_back(int offset, int count) {
  if (file_write(exm.handle, exm.image + offset, count) != count)
    return exm_fail("Unable to update exm file %s.\n");
  return StepResult::DONE;
}

// Goes back to the start of the file before the write-back.
StepResult exm_rewind() {
  if (file_seek(exm.handle, 0, FILE_SEEK_START) != 0) return exm_fail("Unable to update exm file %s.\n");
  return StepResult::DONE;
}

// Closes the file after a conversion that did its job.
StepResult exm_finish() {
  file_close(exm.handle);
  exm.handle = EXM_NO_FILE;
  return StepResult::DONE;
}

}  // namespace

unsigned char* exm_image() { return exm.image; }

void exm_report_fixups(const char* name) {
  exm_reset();
  int handle = file_open(name, FILE_READ_ONLY);
  if (handle < 0) {
    msg_error("Unable to open file '%s'.\n", name);
    return;
  }
  int count = file_read(handle, exm.image, EXM_SMALL_READ);
  if (count >= 0 && !exm_is_executable(count)) {
    msg_error("File %s is not a DOS executable.\n", name);
    file_close(handle);
    return;
  }
  if (count >= EXM_HEADER_MIN) {
    file_close(handle);
    msg_print("%s: %u fixups.\n", name, static_cast<unsigned>(exm_word(HDR_FIXUP_COUNT)));
  } else {
    msg_error("Unable to read file %s.\n", name);
    file_close(handle);
  }
}

StepResult exm_stamp(const char* exm_arg, uint16_t data_segment, uint16_t* fixups) {
  exm_reset();
  if (exm_open(exm_arg) == StepResult::FAILED) return StepResult::FAILED;
  exm.first_count = file_read(exm.handle, exm.image, EXM_SMALL_READ);
  if (exm.first_count >= 0 && !exm_is_executable(exm.first_count))
    return exm_fail("File %s is not a DOS executable.\n");
  if (exm.first_count < EXM_HEADER_MIN) return exm_fail("Unable to read exm file %s.\n");
  exm_mark_header(data_segment);
  if (exm_rewind() == StepResult::FAILED) return StepResult::FAILED;
  if (exm_write_back(0, exm.first_count) == StepResult::FAILED) return StepResult::FAILED;
  *fixups = exm_word(HDR_FIXUP_COUNT);
  return exm_finish();
}

StepResult exm_patch(const char* exm_arg, uint16_t data_segment, uint16_t nearfar, uint16_t* fixups_left) {
  exm_reset();
  if (exm_open(exm_arg) == StepResult::FAILED) return StepResult::FAILED;
  exm.first_count = file_read(exm.handle, exm.image, EXM_FIRST_PIECE);
  if (exm.first_count < 0) return exm_fail("Unable to read exm file %s.\n");
  if (exm.first_count == EXM_FIRST_PIECE) {
    // A second read that finds the end of the file takes 0 bytes: a file of
    // exactly the first piece is whole.
    exm.second_count = file_read(exm.handle, exm.image + EXM_FIRST_PIECE, EXM_SECOND_PIECE);
    if (exm.second_count < 0) return exm_fail("Unable to read exm file %s.\n");
  }
  int bytes_read = exm.first_count + exm.second_count;
  if (!exm_is_executable(bytes_read)) return exm_fail("File %s is not a DOS executable.\n");
  if (bytes_read < EXM_HEADER_MIN) return exm_fail("Unable to read exm file %s.\n");

  exm_mark_header(data_segment);
  uint16_t fixups = exm_word(HDR_FIXUP_COUNT);
  exm_set_word(HDR_FIXUP_COUNT, 0);
  int32_t header_bytes = static_cast<int32_t>(exm_word(HDR_HEADER_PARAS)) * 16;
  int32_t table = exm_word(HDR_RELOC_OFFSET);
  // Every entry is read from the buffer, so the whole table must be there;
  // a file without fixups reads no table, wherever its offset points.
  if (fixups > 0 && table + 4 * static_cast<int32_t>(fixups) > bytes_read)
    return exm_fail("Relocation table of %s lies outside the file.\n");

  msg_print("patching %d fixups ...", static_cast<int>(fixups));
  for (int32_t i = 0; i < fixups; i++) {
    int entry = static_cast<int>(table + 4 * i);
    if (exm_patch_call(bytes_read, exm_word(entry), nearfar, header_bytes) == StepResult::FAILED)
      return exm_stop();
    exm_set_word(entry, 0);
  }
  msg_print("\n");

  if (exm_rewind() == StepResult::FAILED) return StepResult::FAILED;
  if (exm_write_back(0, exm.first_count) == StepResult::FAILED) return StepResult::FAILED;
  if (exm.second_count > 0 && exm_write_back(EXM_FIRST_PIECE, exm.second_count) == StepResult::FAILED)
    return StepResult::FAILED;
  *fixups_left = exm_word(HDR_FIXUP_COUNT);
  return exm_finish();
}

StepResult exm_patch_call(int bytes_read, uint16_t fixup, uint16_t nearfar, int32_t header_bytes) {
  msg_print("\t%x", static_cast<unsigned>(fixup));
  if (bytes_read > EXM_IMAGE_SIZE) bytes_read = EXM_IMAGE_SIZE;  // never past the buffer
  int32_t at = header_bytes + fixup - 3;
  if (at < 0 || at + 5 > bytes_read) {
    msg_error("All of .exm doesn't fit into %u bytes.\n", static_cast<unsigned>(EXM_IMAGE_SIZE));
    return StepResult::FAILED;
  }
  int call = static_cast<int>(at);
  if (exm.image[call] != OP_CALL_FAR || exm_word(call + 3) != 0) {
    msg_error("Don't know how to fixup a call at %x.\n", static_cast<unsigned>(fixup));
    return StepResult::FAILED;
  }
  uint16_t target = exm_word(call + 1);
  exm_set_word(call + 3, target);
  exm_set_word(call + 1, static_cast<uint16_t>(nearfar - fixup));
  exm.image[call] = OP_CALL_NEAR;
  return StepResult::DONE;
}
