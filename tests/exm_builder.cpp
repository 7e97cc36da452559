// The bytes of EXM files for the callmend tests.
#include "exm_builder.h"

std::string exm_header_bytes(int fixups) {
  std::string h(28, '\0');
  h[0] = 'M';
  h[1] = 'Z';
  exm_put_word(h, 6, fixups);
  return h;
}

// at() throws when the offset lies outside the file, so the file does not grow. Values are cut to
// 16 bits.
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

std::string exm_two_calls(int fixups, int table) {
  std::string f = exm_header_bytes(fixups);
  f.resize(48 + 32, '\0');
  // The header size in paragraphs: 3 * 16 = 48.
  f[8] = 3;
  exm_put_word(f, 24, table);
  // Each segment word lies 3 bytes into its call, behind the opcode and offset: 0x10 + 3 = 0x13.
  exm_put_word(f, 28, 0x13);
  exm_put_word(f, 32, 0x1B);
  // The explicit length 5 keeps the trailing zero bytes.
  f.replace(48 + 0x10, 5, std::string("\x9A\x34\x12\0\0", 5));
  f.replace(48 + 0x18, 5, std::string("\x9A\x78\x56\0\0", 5));
  return f;
}

const char* const NEARFAR_MAP =
    " Start  Stop   Length Name               Class\n"
    " 00000H 0125FH 01260H _TEXT              CODE\n"
    " 01260H 0165FH 00400H _DATA              DATA\n"
    "\n"
    "  Address         Publics by Name\n"
    "\n"
    " 0000:0040       _nearfar\n";
