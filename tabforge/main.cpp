/*
 * Calls sys_standard_handles first, then returns tabforge_main's result as the exit status.
 */
#include "driver.h"
#include "sys.h"

int main(int argc, char** argv) {
  sys_standard_handles();
  return tabforge_main(argc, argv);
}
