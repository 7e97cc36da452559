// Working names for the EXM and map files.
#include "workname.h"

#include "fmt.h"
#include "text.h"

StepResult workname_make(char* dest, const char* name, const char* ext, bool replace) {
  if (fname_derive(dest, WORKNAME_SIZE, name, ext, replace)) return StepResult::DONE;
  msg_error("File name '%s' is too long.\n", name);
  return StepResult::FAILED;
}
