// What the in-process benchmarks share: a scratch directory to run in, a
// writer that discards the programs' output, and a guard against a run that
// ends the process.
//
// Operations: bench_enter_scratch, bench_write_file, bench_read_file,
// bench_silence, bench_restore_output.
#pragma once

#include <string>

// Makes a fresh scratch directory under $TMPDIR (default /tmp) and makes it
// the current directory; it is removed when the program ends.
void bench_enter_scratch();
// Writes bytes to name (whole file); aborts the benchmark on failure.
void bench_write_file(const char* name, const std::string& bytes);
// The whole content of name, empty when it cannot be read.
std::string bench_read_file(const char* name);
// Sends the programs' standard output and error to a discarding writer that
// keeps a copy of the latest output (see bench_output), and makes an exit of
// the program abort the benchmark.
void bench_silence();
// Output since the last bench_silence or bench_clear_output.
const std::string& bench_output();
// Forgets the output kept so far; kept output is capped to stay small.
void bench_clear_output();
// Gives the programs their real writer and exit back.
void bench_restore_output();
