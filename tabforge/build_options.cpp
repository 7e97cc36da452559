// The build-tool options around a compile: the driver's three calls, each
// handing on to the modules that do the work.
#include "build_options.h"

#include "depfile.h"
#include "distinct.h"
#include "output_files.h"
#include "settings.h"
#include "strict.h"

void buildopt_reset() {
  outfile_abandon();
  deps_reset();
  distinct_reset();
}

bool buildopt_start(const FileId* source) { return distinct_check(source); }

bool buildopt_finish() {
  if (!strict_passed()) return false;
  // The dependency file first: a compile that cannot write it has failed,
  // and its outputs must not be replaced.
  return deps_write() && outfile_commit();
}

bool buildopt_end(bool ok) {
  if (ok) return true;
  // Without -ifchanged a failed compile leaves what it wrote, as one that
  // wrote its outputs in place; with it, every output stays as it was.
  if (!settings().if_changed) outfile_commit();
  outfile_abandon();
  deps_remove();
  return ok;
}
