// The dependency file: the include names recorded as the reader opens
// them, and the writer of the two kinds of rule.
//
// The targets are written as tabforge was given them, so that they match
// the names in the build file that ran it. A prerequisite named relative to
// the working directory gets that directory in front, so that it means the
// same file wherever the build tool reads the dependency file from (CMake,
// for one, takes relative names from its build directory).
//
// Names are written as GNU make and ninja both read them: a space as "\ "
// (the backslashes right before it doubled), "#" as "\#", ":" as "\:" and
// "$" as "$$". Every other character that passes is one that both take as
// itself. A name that one of them would read as something else is refused
// (name_writable tells which): ninja ends a name at a quote, "&", "*", "?",
// ";", "|", "<", ">", "^" or a backquote; make reads "%" as a pattern, "="
// as an assignment, "[" as a wildcard, a last ")" as an archive member and
// a first "~" as a home directory; and neither reads back a control
// character, a backslash before "#", ":" or "$" or at the end, or a space
// or ":" at the end.
#include "depfile.h"

#include <cstdint>
#include <cstring>

#include "diag.h"
#include "distinct.h"
#include "file.h"
#include "fmt.h"
#include "output_files.h"
#include "path.h"
#include "settings.h"
#include "text.h"

namespace {

constexpr int NAMES_MAX = 256;                 // include files recorded
constexpr int POOL_SIZE = NAMES_MAX * 1024;    // bytes for the include names, terminators included
constexpr int OUT_SIZE = 1024;                 // bytes gathered before a write
constexpr int DIR_SIZE = PATH_SIZE;            // bytes for the working directory's name
// Bytes for a prerequisite's whole name: directory, "/", a whole name and
// the terminator.
constexpr int WHOLE_NAME_SIZE = DIR_SIZE + 1 + PATH_SIZE;

struct DepsState {
  char pool[POOL_SIZE];       // the include names, one after another, zero-terminated
  int used;                   // bytes of pool in use
  int32_t start[NAMES_MAX];   // where each name begins in pool
  int count;                  // names recorded
  bool overflow;              // a name did not fit: the file cannot be written
  int handle;                 // the dependency file being written, or -1
  char out[OUT_SIZE];         // bytes waiting to be written
  int out_used;               // bytes in out
  bool write_failed;          // a write fell short
  char dir[DIR_SIZE];         // the working directory, for relative names
  char path[WHOLE_NAME_SIZE];  // the whole name of the prerequisite at hand
  char source[PATH_SIZE];      // the source as it was opened; "" for standard input or none
  char header[PATH_SIZE];      // the verified header as it was opened; "" for none
};

// Zero-initialised, so that it takes no room in the program file; the
// handle is set where the file is created.
DepsState deps = {};

const char* include_name(int i) { return deps.pool + deps.start[i]; }

// Characters that make or ninja read as something else than themselves,
// wherever they stand.
constexpr const char* NEVER_WRITTEN = "\"%&'*;<=>?[^`|";

// True when make and ninja both read the name back from the file as that
// one name, written as put_name writes it.
bool name_writable(const char* name) {
  if (name[0] == '~') return false;
  for (const char* p = name; *p != 0; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 32 || c == 127 || std::strchr(NEVER_WRITTEN, c) != nullptr) return false;
    bool last = p[1] == 0;
    if (c == '\\' && (last || p[1] == '#' || p[1] == ':' || p[1] == '$')) return false;
    if (last && (c == ' ' || c == ':' || c == ')')) return false;
  }
  return true;
}

void flush() {
  if (deps.out_used > 0 && outfile_write(deps.handle, deps.out, deps.out_used) != deps.out_used) deps.write_failed = true;
  deps.out_used = 0;
}

void put(char c) {
  if (deps.out_used == OUT_SIZE) flush();
  deps.out[deps.out_used++] = c;
}

// Writes a name escaped for make and ninja.
void put_name(const char* name) {
  for (const char* p = name; *p != 0; p++) {
    switch (*p) {
      case ' ':
        // 2N+1 backslashes and a space read as N backslashes and a space.
        for (const char* b = p; b > name && b[-1] == '\\'; b--) put('\\');
        put('\\');
        break;
      case '#':
      case ':': put('\\'); break;
      case '$': put('$'); break;
      default: break;
    }
    put(*p);
  }
}

// The whole name of a prerequisite in deps.path: an absolute name as it is, a
// relative one behind the working directory; nullptr when it does not fit.
const char* whole_name(const char* name) {
  int n = 0;
  if (name[0] != '/') {
    for (const char* p = deps.dir; *p != 0; p++) deps.path[n++] = *p;  // fits: DIR_SIZE < WHOLE_NAME_SIZE
    if (n == 0 || deps.path[n - 1] != '/') deps.path[n++] = '/';
  }
  for (const char* p = name; *p != 0; p++) {
    if (n == WHOLE_NAME_SIZE - 1) return nullptr;
    deps.path[n++] = *p;
  }
  deps.path[n] = 0;
  return deps.path;
}

// True when the name (as a prerequisite: its whole name) can be written;
// false after reporting it.
bool check_name(const char* name, bool prerequisite) {
  const char* written = prerequisite ? whole_name(name) : name;
  if (written != nullptr && name_writable(written)) return true;
  diag_error("Cannot write the name '%s' into dependency file '%s'.\n", name, settings().deps_name);
  return false;
}

// Checks every name the dependency file holds, before it is created.
bool names_writable() {
  const Settings& s = settings();
  if (!check_name(s.output_name, false)) return false;
  if (s.new_header && !check_name(s.header_name, false)) return false;
  if (deps.source[0] != 0 && !check_name(deps.source, true)) return false;
  for (int i = 0; i < deps.count; i++)
    if (!check_name(include_name(i), true)) return false;
  return deps.header[0] == 0 || check_name(deps.header, true);
}

// Writes a prerequisite, after a space.
void put_prerequisite(const char* name) {
  put(' ');
  put_name(whole_name(name));
}

}  // namespace

void deps_reset() {
  deps.handle = -1;
  deps.used = 0;
  deps.count = 0;
  deps.overflow = false;
  deps.source[0] = 0;
  deps.header[0] = 0;
}

void deps_note_source(const char* name) { text_copy_cut(deps.source, sizeof deps.source, name); }

void deps_note_header(const char* name) { text_copy_cut(deps.header, sizeof deps.header, name); }

void deps_note_include(const char* name) {
  // Standard input (an empty name) is nothing a build tool could look at.
  if (settings().deps_name == nullptr || name[0] == 0) return;
  for (int i = 0; i < deps.count; i++)
    if (std::strcmp(include_name(i), name) == 0) return;
  int length = static_cast<int>(std::strlen(name)) + 1;
  if (deps.count == NAMES_MAX || length > POOL_SIZE - deps.used) {
    deps.overflow = true;
    return;
  }
  std::memcpy(deps.pool + deps.used, name, static_cast<size_t>(length));
  deps.start[deps.count++] = deps.used;
  deps.used += length;
}

bool deps_write() {
  const Settings& s = settings();
  if (s.deps_name == nullptr) return true;
  if (deps.overflow) {
    diag_error("Too many include files for dependency file '%s'.\n", s.deps_name);
    return false;
  }
  if (file_current_dir(deps.dir, DIR_SIZE) < 0) {
    diag_error("Cannot find the working directory for dependency file '%s'.\n", s.deps_name);
    return false;
  }
  if (!names_writable()) return false;
  deps.handle = outfile_create(s.deps_name);
  if (deps.handle < 0) {
    deps.handle = -1;
    diag_error("Cannot create dependency file '%s'.\n", s.deps_name);
    return false;
  }
  deps.out_used = 0;
  deps.write_failed = false;

  put_name(s.output_name);
  if (s.new_header) {
    put(' ');
    put_name(s.header_name);
  }
  put(':');
  if (deps.source[0] != 0) put_prerequisite(deps.source);
  for (int i = 0; i < deps.count; i++) put_prerequisite(include_name(i));
  // The header file that was verified; standard input is not one.
  if (deps.header[0] != 0) put_prerequisite(deps.header);
  put('\n');
  for (int i = 0; i < deps.count; i++) {
    put_name(whole_name(include_name(i)));
    put(':');
    put('\n');
  }
  flush();
  outfile_close(deps.handle);
  deps.handle = -1;
  if (deps.write_failed) {
    diag_error("Write error on dependency file '%s'.\n", s.deps_name);
    return false;
  }
  return true;
}

void deps_remove() {
  const Settings& s = settings();
  // With -ifchanged the dependency file of the outputs that stay stays too.
  if (s.deps_name != nullptr && distinct_deps_ours() && !s.if_changed) file_delete_regular(s.deps_name);
}
