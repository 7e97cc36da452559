// Writes generated resource sources for comparing two builds of tabforge
// (tests/differential): COUNT sources of the property tests' generator, and
// for each a damaged copy (a byte changed, the text cut short, or a line
// repeated), so that the messages of faulty sources are compared too.
//
// usage: gen_sources DIR COUNT SEED    writes DIR/g<N>.src and DIR/d<N>.src
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "source_gen.h"

namespace {

// Writes text to path whole; false when that fails.
bool write_whole(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

// A damaged copy of source: one of a changed byte, a cut, a repeated line.
std::string damage(std::string source, std::mt19937& rng) {
  if (source.empty()) return source;
  auto pick = [&rng](size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(rng); };
  // Quotes of both kinds and their high-bit twins, escapes, separators,
  // line ends, digits, and ignored and high bytes.
  static const char BYTES[] = "\"'^\\#-_|{}[]:;, \t\n\r0x9zZ\x01\x7f\x80\xa2\xa7\xff";
  size_t at = pick(0, source.size() - 1);
  switch (pick(0, 2)) {
    case 0: source[at] = BYTES[pick(0, sizeof BYTES - 2)]; break;
    case 1: source.resize(at); break;
    default: {
      size_t start = source.rfind('\n', at);
      start = start == std::string::npos ? 0 : start + 1;
      size_t end = source.find('\n', at);
      end = end == std::string::npos ? source.size() : end + 1;
      source.insert(end, source.substr(start, end - start));
    }
  }
  return source;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: gen_sources DIR COUNT SEED\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int count = std::atoi(argv[2]);
  const unsigned seed = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
  SourceGen gen(seed);
  std::mt19937 rng(seed);
  for (int i = 0; i < count; i++) {
    const std::string source = gen.source();
    if (!write_whole(dir + "/g" + std::to_string(i) + ".src", source) ||
        !write_whole(dir + "/d" + std::to_string(i) + ".src", damage(source, rng))) {
      std::fprintf(stderr, "gen_sources: cannot write in %s\n", dir.c_str());
      return 1;
    }
  }
  return 0;
}
