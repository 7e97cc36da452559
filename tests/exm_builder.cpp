// The bytes of EXM files for the callmend tests.
#include "exm_builder.h"

std::string exm_header_bytes(int fixups) {
  std::string h(28, '\0');
  h[0] = 'M';
  h[1] = 'Z';
  exm_put_word(h, 6, fixups);
  return h;
}

void exm_put_word(std::string& file, size_t at, int value) {
  file.at(at) = static_cast<char>(value & 0xFF);
  file.at(at + 1) = static_cast<char>((value >> 8) & 0xFF);
}

std::string exm_stamped(std::string file, int data_segment) {
  file.at(0) = 'D';
  file.at(1) = 'L';
  exm_put_word(file, 26, data_segment);
  return file;
}
