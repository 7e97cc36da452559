// --help and --version for both programs.
#include "info.h"

#include <cstring>

#include "fmt.h"
#include "sys.h"
#include "version.h"

InfoRequest info_request(const char* arg) {
  if (std::strcmp(arg, "--help") == 0) return INFO_HELP;
  if (std::strcmp(arg, "--version") == 0) return INFO_VERSION;
  return INFO_NONE;
}

bool info_print(InfoRequest request, const char* help_format) {
  // Any request other than INFO_HELP, INFO_NONE included, prints the version block.
  if (request == INFO_HELP)
    msg_print(help_format, VERSION_BLOCK);
  else
    msg_print("%s", VERSION_BLOCK);
  // A stream's failure mark is never cleared, so standard output lost before this call also gives
  // false.
  return sys_out_complete();
}
