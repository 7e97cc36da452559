// In-process benchmarks of tabforge: the compile of the maximal source, the
// tokenizer alone, and the listing and -decompile of a full resource file.
#include <benchmark/benchmark.h>

#include "driver.h"
#include "harness.h"
#include "inputs.h"
#include "reader.h"

namespace {

constexpr size_t TOKEN_SOURCE_SIZE = 1 << 20;

char arg_prog[] = "tabforge";
char arg_for[] = "-f";
char arg_a[] = "a";
char arg_new[] = "-new";
char arg_dump[] = "-dump";
char arg_decompile[] = "-decompile";
char arg_verbose[] = "-v";
char arg_src[] = "max.src";

// Writes the maximal source and compiles it once with -new, so that its
// header and resource files exist; false with the reason in state.
bool prepare_max(benchmark::State& state) {
  bench_enter_scratch();
  bench_write_file("max.src", bench_max_source());
  bench_silence();
  char* argv[] = {arg_prog, arg_for, arg_a, arg_new, arg_src};
  int status = tabforge_main(5, argv);
  if (status != 0 || bench_output() != bench_max_summary()) {
    state.SkipWithError(("the maximal source did not compile: " + bench_output()).c_str());
    return false;
  }
  if (bench_read_file("max.ri").size() != 16384) {
    state.SkipWithError("the resource file is not 16384 bytes");
    return false;
  }
  return true;
}

// The whole compile with -new: 512 header lines, one write each, and the
// resource file in one write.
void BM_CompileMaximalNew(benchmark::State& state) {
  if (!prepare_max(state)) return;
  char* argv[] = {arg_prog, arg_for, arg_a, arg_new, arg_src};
  for (auto _ : state) benchmark::DoNotOptimize(tabforge_main(5, argv));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bench_max_source().size()));
  bench_restore_output();
}
BENCHMARK(BM_CompileMaximalNew)->Unit(benchmark::kMicrosecond);

// The same compile checking every label against the existing header file.
void BM_CompileMaximalCheck(benchmark::State& state) {
  if (!prepare_max(state)) return;
  char* argv[] = {arg_prog, arg_for, arg_a, arg_src};
  bench_clear_output();
  if (tabforge_main(4, argv) != 0 || bench_output() != bench_max_summary()) {
    state.SkipWithError(("the header check failed: " + bench_output()).c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(tabforge_main(4, argv));
  bench_restore_output();
}
BENCHMARK(BM_CompileMaximalCheck)->Unit(benchmark::kMicrosecond);

// The tokenizer alone over a mebibyte of comments, strings and tokens.
void BM_Tokenizer(benchmark::State& state) {
  bench_enter_scratch();
  std::string src = bench_token_source(TOKEN_SOURCE_SIZE);
  bench_write_file("tokens.src", src);
  bench_silence();
  static TokenRecord record;
  int64_t tokens = 0;
  for (auto _ : state) {
    if (!source_open("tokens.src")) {
      state.SkipWithError("cannot open the token source");
      break;
    }
    source_set_comment('#');
    while (token_next(&record) != TOKEN_END) tokens++;
    source_close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
  state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
  bench_restore_output();
}
BENCHMARK(BM_Tokenizer)->Unit(benchmark::kMillisecond);

// The listing of the 16384-byte resource file, without and with -v.
void BM_Dump(benchmark::State& state) {
  if (!prepare_max(state)) return;
  char* plain[] = {arg_prog, arg_dump, arg_src};
  char* verbose[] = {arg_prog, arg_dump, arg_verbose, arg_src};
  bool v = state.range(0) != 0;
  bench_clear_output();
  int status = v ? tabforge_main(4, verbose) : tabforge_main(3, plain);
  // Only the start of the output is kept: the first table heading shows
  // that the file loaded.
  if (status != 1 || bench_output().find("table 0 of 64:") == std::string::npos) {
    state.SkipWithError(("the listing failed: " + bench_output()).c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(v ? tabforge_main(4, verbose) : tabforge_main(3, plain));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16384);
  bench_restore_output();
}
BENCHMARK(BM_Dump)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// -decompile of the 16384-byte resource file with its header file of 512
// labels: the text built, compiled in memory, compared and printed.
void BM_Decompile(benchmark::State& state) {
  if (!prepare_max(state)) return;
  char* argv[] = {arg_prog, arg_decompile, arg_src};
  bench_clear_output();
  int status = tabforge_main(3, argv);
  if (status != 0 || bench_output().find("table ") == std::string::npos) {
    state.SkipWithError(("-decompile failed: " + bench_output()).c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(tabforge_main(3, argv));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16384);
  bench_restore_output();
}
BENCHMARK(BM_Decompile)->Unit(benchmark::kMicrosecond);

}  // namespace
