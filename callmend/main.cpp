// The entry of callmend: the only place that ends the process.
#include "cmdline.h"
#include "sys.h"

int main(int argc, char** argv) {
  sys_standard_handles();
  sys_exit(callmend_main(argc, argv));
}
