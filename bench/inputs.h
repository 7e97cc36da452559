// The inputs that the benchmarks and the compare script run the programs
// on, generated so that no large file has to be kept in the repository.
//
// Operations: bench_max_source, bench_max_summary, bench_token_source,
// bench_exm, bench_map, bench_max_fixups.
#pragma once

#include <cstdint>
#include <string>

// Offset of _nearfar and the data segment that bench_map announces.
constexpr uint16_t BENCH_NEARFAR = 0x0040;
constexpr uint16_t BENCH_DATA_SEGMENT = 0x0126;
// Size of every generated EXM file: exactly the image buffer of callmend.
constexpr int BENCH_EXM_SIZE = 46080;

// A source that compiles with -f a to the limits: 64 tables (two of 256
// entries), 512 labels, glyphs with aliases, a font map list, key sequences,
// and a resource file of exactly 16384 bytes.
std::string bench_max_source();
// The summary line, line end included, that compiling it must print.
std::string bench_max_summary();
// A source of about size bytes of comments, quoted strings with escapes and
// tokens, for the tokenizer alone; it need not compile.
std::string bench_token_source(size_t size);
// An EXM file of BENCH_EXM_SIZE bytes whose fixups all point at far calls
// into segment 0000, so that callmend -p patches every one.
std::string bench_exm(int fixups);
// The most fixups for which the relocation table and the calls both fit in
// BENCH_EXM_SIZE bytes.
int bench_max_fixups();
// A map file that gives BENCH_DATA_SEGMENT and BENCH_NEARFAR.
std::string bench_map();
