// The identities of the files of a compile, compared before the first file
// is created and as each include file opens.
#include "distinct.h"

#include "diag.h"
#include "file.h"
#include "fmt.h"
#include "output_files.h"
#include "names.h"
#include "settings.h"

namespace {

struct DistinctState {
  FileId deps;        // the dependency file as it stood before the compile
  bool deps_exists;   // deps is a regular file that an include could be
  bool deps_foreign;  // the dependency file is another file of the compile
};

DistinctState identities = {};

// One file that the compile reads or writes, with what is known of it.
struct Known {
  FileId id;   // its identity
  bool known;  // id is set
};

// Identifies an input not yet opened: standard input for an empty name,
// else the file as it will be opened for reading.
Known input(const char* name) {
  Known k = {};
  k.known = name[0] == 0 ? file_identify_handle(0, &k.id) : file_identify(name, true, &k.id);
  return k;
}

// Identifies an output: the file or new name that its creation makes, or
// what standard output is for the name "-".
Known output(const char* name) {
  Known k = {};
  k.known = name_is_standard(name) ? file_identify_handle(1, &k.id) : file_identify(name, false, &k.id);
  return k;
}

// True when both are one regular file or one new name.
bool shared(const Known& a, const Known& b) {
  return a.known && b.known && a.id.kind != FILE_KIND_OTHER && file_same(a.id, b.id);
}

// Reports an output that is the source, the header or an include file;
// false.
bool refuse_output(const char* name, const char* what) {
  diag_error("Output file '%s' is also the %s file.\n", name, what);
  return false;
}

// Reports an output whose file is an include file, which then keeps its
// place; false.
bool refuse_include(const char* name) {
  outfile_keep_old(name);
  return refuse_output(name, "include");
}

// Reports a dependency file that is another file of the compile, which is
// then neither written nor removed; false.
bool refuse_deps() {
  identities.deps_foreign = true;
  diag_error("Dependency file '%s' is also an input or output of the compile.\n", settings().deps_name);
  return false;
}

}  // namespace

void distinct_reset() { identities = DistinctState{}; }

bool distinct_check(const FileId* source_id) {
  const Settings& s = settings();
  Known source = {};
  if (source_id != nullptr) source = Known{*source_id, true};
  Known header = s.new_header ? output(s.header_name) : input(s.header_name);
  Known resource = output(s.output_name);
  if (s.new_header && shared(header, source)) return refuse_output(s.header_name, "source");
  if (shared(resource, source)) return refuse_output(s.output_name, "source");
  if (shared(resource, header)) return refuse_output(s.output_name, "header");
  if (s.deps_name == nullptr) return true;
  Known deps = output(s.deps_name);
  if (shared(deps, source) || shared(deps, header) || shared(deps, resource)) return refuse_deps();
  identities.deps = deps.id;
  identities.deps_exists = deps.known && deps.id.kind == FILE_KIND_REGULAR;
  return true;
}

bool distinct_include(int handle) {
  Known include = {};
  include.known = file_identify_handle(handle, &include.id);
  if (!include.known) return true;
  // The outputs as they stand now: created by this compile, or with
  // -ifchanged the old files that the compile will replace.
  const Settings& s = settings();
  if (s.new_header && shared(include, output(s.header_name))) return refuse_include(s.header_name);
  if (shared(include, output(s.output_name))) return refuse_include(s.output_name);
  if (!identities.deps_exists || !file_same(include.id, identities.deps)) return true;
  return refuse_deps();
}

bool distinct_deps_ours() { return !identities.deps_foreign; }
