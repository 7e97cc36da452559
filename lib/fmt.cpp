// STUB: replaced by the real formatter.
#include "fmt.h"
int msg_print_list(const char*, MsgArgList) { return 0; }
int msg_error_list(const char*, MsgArgList) { return 0; }
void msg_format_list(char* d, size_t s, const char*, MsgArgList) { if (s) d[0] = 0; }
void msg_set_writer(MsgWriteFn) {}
