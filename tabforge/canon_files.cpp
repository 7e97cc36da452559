// -format, -w and -check on one file: the checks of the name, the read,
// the layout, and the print, the replacement or the name printed.
#include "canon_files.h"

#include <cerrno>

#include "canon.h"
#include "diag.h"
#include "file.h"
#include "fmt.h"
#include "names.h"
#include "path.h"
#include "replace.h"
#include "settings.h"
#include "sys.h"
#include "text.h"

namespace {

struct FilesState {
  char text[CANON_SOURCE_MAX + 1];  // the source read, and a byte to tell a longer one
  char on_disk[PATH_SIZE];          // the name of the file as found
  CanonResult result;               // what its layout gave
  Replacement replacement;          // the file being replaced (-w)
};

FilesState files = {};

// Reads bytes from handle (standard input through sys_in_read) into
// files.text until it ends, and one byte past the most taken; its length,
// or -1 when a read failed.
int read_whole(int handle) {
  int length = 0;
  for (;;) {
    const int room = CANON_SOURCE_MAX + 1 - length;
    if (room == 0) break;
    const int want = room < FILE_MAX_COUNT ? room : FILE_MAX_COUNT;
    const int n = handle == 0 ? sys_in_read(files.text + length, want) : file_read(handle, files.text + length, want);
    if (n < 0) return -1;
    if (n == 0) break;
    length += n;
  }
  return length;
}

// The length read by read_whole, or -1 after the message of a failed read
// or of a text too long.
int checked_length(const char* name, int length) {
  if (length < 0) {
    diag_error("Cannot format %s: it cannot be read.\n", name);
    return -1;
  }
  if (length > CANON_SOURCE_MAX) {
    diag_error("Cannot format %s: it is longer than %l bytes.\n", name, static_cast<long>(CANON_SOURCE_MAX));
    return -1;
  }
  return length;
}

// Finds name as the reader would and reads the file whole into files.text
// ("-": standard input, whatever it is); its length, or -1 after its
// message.
int read_source(const char* name) {
  if (name_is_standard(name)) return checked_length(name, read_whole(0));
  if (!name_check(name)) return -1;
  // By its exact name, or else by the target system's spelling.
  text_copy_cut(files.on_disk, sizeof files.on_disk, name);
  FileKind kind = file_kind(name);
  if (kind == FILE_KIND_NONE) {
    const char* other = path_retry_name(name, ENOENT);
    if (other != nullptr) {
      text_copy_cut(files.on_disk, sizeof files.on_disk, other);
      kind = file_kind(files.on_disk);
    }
  }
  if (kind == FILE_KIND_NONE) {
    diag_error("Cannot open the source file '%s'.\n", name);
    return -1;
  }
  // A directory, a pipe or a device: nothing to lay out, and nothing to
  // put a file in place of.
  if (kind != FILE_KIND_REGULAR) {
    diag_error("Cannot format %s: it is not a regular file.\n", name);
    return -1;
  }
  const int handle = file_open_exact(files.on_disk, FILE_READ_ONLY);
  if (handle < 0) {
    diag_error("Cannot open the source file '%s'.\n", name);
    return -1;
  }
  const int length = read_whole(handle);
  file_close(handle);
  return checked_length(name, length);
}

// Puts the new text in place of the file; false after its message, the
// file as it was.
bool replace_source(const char* name, const char* text, int length) {
  const int handle = replace_begin(&files.replacement, files.on_disk);
  if (handle < 0) {
    diag_error("Cannot format %s: it cannot be replaced.\n", name);
    return false;
  }
  bool written = true;
  for (int done = 0; done < length && written;) {
    const int want = length - done < FILE_MAX_COUNT ? length - done : FILE_MAX_COUNT;
    written = file_write(handle, text + done, want) == want;
    done += want;
  }
  if (file_close(handle) < 0) written = false;
  if (!written) {
    replace_abandon(&files.replacement);
    diag_error("Cannot format %s: its new text could not be written; the file is as it was.\n", name);
    return false;
  }
  if (replace_commit(&files.replacement) < 0) {
    diag_error("Cannot format %s: it cannot be replaced.\n", name);
    return false;
  }
  return true;
}

}  // namespace

bool cfile_format(const char* name, CfileMode mode) {
  const int length = read_source(name);
  if (length < 0) return false;
  const CanonRequest request = {name, files.text, length, -1, -1, settings().code_page, settings().language,
                                settings().charset};
  CanonResult& result = files.result;
  if (!canon_format(request, &result)) {
    diag_error("Cannot format %s: %s.\n", name, result.reason);
    return false;
  }
  switch (mode) {
    case CFILE_PRINT:
      // As it is: msg_print would end its lines with CR LF. A loss is
      // reported at the end of the run (sys_out_complete).
      msg_write(1, result.text, result.length);
      return true;
    case CFILE_WRITE: return !result.changed || replace_source(name, result.text, result.length);
    case CFILE_CHECK:
      if (!result.changed) return true;
      msg_print("%s\n", name);
      return false;
  }
  return false;
}
