// Writes the benchmark inputs into a directory for the compare script:
// max.src (the maximal source), p200.EXM and p200.MAP (200 fixups) and
// pmax.EXM and pmax.MAP (as many fixups as fit).
#include <cstdio>
#include <fstream>
#include <string>

#include "inputs.h"

namespace {

bool put(const std::string& dir, const char* name, const std::string& bytes) {
  std::ofstream f(dir + "/" + name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_gen DIRECTORY\n");
    return 2;
  }
  std::string dir = argv[1];
  bool ok = put(dir, "max.src", bench_max_source()) && put(dir, "p200.EXM", bench_exm(200)) &&
            put(dir, "p200.MAP", bench_map()) && put(dir, "pmax.EXM", bench_exm(bench_max_fixups())) &&
            put(dir, "pmax.MAP", bench_map()) && put(dir, "max.summary", bench_max_summary());
  if (!ok) {
    std::fprintf(stderr, "bench_gen: cannot write into %s\n", argv[1]);
    return 1;
  }
  std::printf("%d\n", bench_max_fixups());
  return 0;
}
