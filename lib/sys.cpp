// STUB
#include "sys.h"
#include <cstdlib>
void sys_exit(int status) { std::exit(status); }
void sys_set_exit_hook(void (*)(int)) {}
bool text_stream_open(TextStream*, const char*) { return false; }
void text_stream_stdin(TextStream*) {}
int text_stream_read_line(TextStream*, char*, int) { return -1; }
void text_stream_close(TextStream*) {}
