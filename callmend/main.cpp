// The entry of callmend.
#include "cmdline.h"
#include "sys.h"

int main(int argc, char** argv) { sys_exit(callmend_main(argc, argv)); }
