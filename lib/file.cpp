// STUB
#include "file.h"
int file_create(const char*) { return -1; }
int file_open(const char*, int) { return -1; }
int file_read(int, void*, int) { return -1; }
int file_write(int, const void*, int) { return -1; }
int file_close(int) { return 0; }
int file_delete(const char*) { return 0; }
int32_t file_seek(int, int32_t, int) { return -1; }
