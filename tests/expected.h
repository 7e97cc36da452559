// Builders of the bytes the tests expect tabforge to write, laid out from
// the file formats by hand: resource files and header lines.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

// The 134-byte header of a resource file: significator, version, table
// count and the 65 table slots, of which the first ones are given.
std::string resource_header(int tables, const std::vector<int>& slots);

// The resource file that holds these tables, each given as the bytes of its
// entries in order: the header with the table count and slots, then per
// table its entries' data followed by its entry directory (count word, entry
// offsets and end offset; a single 0 word for a table without entries).
std::string resource_file(const std::vector<std::vector<std::string>>& tables);

// file with values, one byte each, written over its bytes from at on.
std::string patched(std::string file, size_t at, std::initializer_list<int> values);

// A line of the header file, as -new writes it, carriage return included.
std::string define_line(const std::string& name, int value, const std::string& kind);
