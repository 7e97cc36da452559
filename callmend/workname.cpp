// Working names for the EXM and map files.
#include "workname.h"

#include "fmt.h"
#include "text.h"

StepResult workname_make(char* dest, const char* name, const char* ext, bool replace) {
  if (fname_ext_length(name, ext, replace) >= WORKNAME_SIZE) {
    msg_error("File name '%s' is too long.\n", name);
    return StepResult::FAILED;
  }
  if (text_copy_bounded(dest, WORKNAME_SIZE, name)) {
    fname_set_ext(dest, ext, replace);
    return StepResult::DONE;
  }
  // Only a replaced extension can shorten a name that does not fit as it
  // stands: keep what comes before the old extension, with its dot.
  size_t dot = fname_ext_length(name, "", true) - 1;
  size_t i = 0;
  for (; i <= dot; i++) dest[i] = name[i];
  text_copy(dest + i, ext);
  return StepResult::DONE;
}
