/*
 * Builds expected file contents from plain values, so that tests can compare whole files.
 * resource_file lays out the bodies first, collecting absolute offsets, and passes the directory
 * positions to resource_header as slots.
 */
#include "expected.h"

namespace {

constexpr size_t HEADER_SIZE = 134;  // significator, version, count, 65 slots

void append_word(std::string& s, size_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

}  // namespace

std::string resource_header(int tables, const std::vector<int>& slots) {
  std::string h;
  h += static_cast<char>(0xFA);
  h += static_cast<char>(0x01);
  append_word(h, static_cast<size_t>(tables));
  for (int s : slots) append_word(h, static_cast<size_t>(s));
  // Zeroes the slots not given; slots beyond 65 would be cut off.
  h.resize(HEADER_SIZE, '\0');
  return h;
}

std::string resource_file(const std::vector<std::vector<std::string>>& tables) {
  // The bodies first, at the offsets they take behind the header; the
  // header then takes the offsets of their directories.
  std::string bodies;
  std::vector<int> slots;
  for (const std::vector<std::string>& entries : tables) {
    std::vector<size_t> offsets;
    for (const std::string& entry : entries) {
      offsets.push_back(HEADER_SIZE + bodies.size());
      bodies += entry;
    }
    const size_t directory = HEADER_SIZE + bodies.size();
    slots.push_back(static_cast<int>(directory));
    if (offsets.empty()) {
      append_word(bodies, 0);
      continue;
    }
    // The count includes the end offset. Entries ab and c lie at 134 and 136 with the directory at
    // 137, giving the words 3, 134, 136, 137.
    append_word(bodies, offsets.size() + 1);
    for (size_t o : offsets) append_word(bodies, o);
    append_word(bodies, directory);
  }
  return resource_header(static_cast<int>(tables.size()), slots) + bodies;
}

// Works on a copy; the values must fit inside the file.
std::string patched(std::string file, size_t at, std::initializer_list<int> values) {
  for (int v : values) file[at++] = static_cast<char>(v);
  return file;
}

std::string define_line(const std::string& name, int value, const std::string& kind) {
  return "#define\tRES_" + name + "\t" + std::to_string(value) + "\t/* " + kind + " */\r\n";
}
