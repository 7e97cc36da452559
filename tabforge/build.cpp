// The build-tool options around a compile: the driver's three calls, each
// handing on to the modules that do the work.
#include "build.h"

#include "depfile.h"
#include "distinct.h"
#include "output.h"
#include "settings.h"
#include "strict.h"

void build_reset() {
  output_abandon();
  strict_reset();
  deps_reset();
  distinct_reset();
}

bool build_start(const FileId* source) { return distinct_check(source); }

bool build_finish() {
  if (!strict_passed()) return false;
  // The dependency file first: a compile that cannot write it has failed,
  // and its outputs must not be replaced.
  return deps_write() && output_commit();
}

bool build_end(bool ok) {
  if (ok) return true;
  // Without -ifchanged a failed compile leaves what it wrote, as one that
  // wrote its outputs in place; with it, every output stays as it was.
  if (!settings().if_changed) output_commit();
  output_abandon();
  deps_remove();
  return ok;
}
