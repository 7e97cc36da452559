// STUB
#include "image.h"
namespace { unsigned char img[IMAGE_SIZE]; }
bool image_create() { return false; }
int image_begin_entry() { return -1; }
bool image_put_value(int, int) { return false; }
bool image_put_entry_value(int, int) { return false; }
bool image_put_entry_bytes(const unsigned char*, int) { return false; }
int image_close_table() { return -1; }
bool image_write() { return false; }
int image_open_table() { return -1; }
int image_entry_count() { return 0; }
int image_largest() { return 0; }
int image_total() { return 0; }
int image_position() { return 0; }
const unsigned char* image_data() { return img; }
