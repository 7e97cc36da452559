// In-process benchmark of callmend -p: the map scan, the two reads, the
// patching of every far call with one progress write per fixup, and the
// write-back. The EXM file is restored before every run, outside the timing.
#include <benchmark/benchmark.h>

#include <string>

#include "cmdline.h"
#include "harness.h"
#include "inputs.h"

namespace {

char arg_prog[] = "callmend";
char arg_patch[] = "-p";
char arg_name[] = "prog";

void BM_CallmendPatch(benchmark::State& state) {
  int fixups = state.range(0) == 0 ? bench_max_fixups() : static_cast<int>(state.range(0));
  bench_enter_scratch();
  const std::string exm = bench_exm(fixups);
  bench_write_file("prog.MAP", bench_map());
  bench_write_file("prog.EXM", exm);
  bench_silence();
  char* argv[] = {arg_prog, arg_patch, arg_name};
  if (callmend_main(3, argv) != CALLMEND_DONE || bench_output().find("patching " + std::to_string(fixups) + " fixups ...") != 0) {
    state.SkipWithError(("callmend -p failed: " + bench_output()).c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    bench_write_file("prog.EXM", exm);
    bench_clear_output();
    state.ResumeTiming();
    benchmark::DoNotOptimize(callmend_main(3, argv));
  }
  state.counters["fixups"] = fixups;
  bench_restore_output();
}
BENCHMARK(BM_CallmendPatch)->Arg(200)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
