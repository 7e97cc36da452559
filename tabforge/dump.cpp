// STUB
#include "dump.h"
namespace { unsigned char buf[16384]; }
int resfile_load(const char*) { return -1; }
const unsigned char* resfile_data() { return buf; }
int resfile_dir_word(int, int) { return 0; }
int resfile_locate(int, int, int* l) { *l = 0; return 0; }
int resfile_value(int, int) { return 0; }
void resfile_dump() {}
