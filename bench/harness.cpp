// The shared parts of the in-process benchmarks.
#include "harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "fmt.h"
#include "sys.h"

namespace {

constexpr size_t KEEP_LIMIT = 4096;  // bytes of output kept for checks

// The harness's one state record.
struct HarnessState {
  std::string kept;                       // the start of the output since it was last cleared
  std::vector<std::string> scratch_dirs;  // made by bench_enter_scratch, removed at the end
};

HarnessState H;

// Discards what the programs write; remembers the first few kilobytes so a
// benchmark can check a summary line or an error.
int discard_writer(int /*handle*/, const void* buffer, int count) {
  if (H.kept.size() < KEEP_LIMIT) H.kept.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
  return count;
}

void remove_scratch_dirs() {
  std::error_code ignored;
  for (const std::string& d : H.scratch_dirs) std::filesystem::remove_all(d, ignored);
}

[[noreturn]] void exit_hook(int status) {
  std::fprintf(stderr, "benchmark: the program ended the process with status %d\n%s\n", status, H.kept.c_str());
  std::abort();
}

}  // namespace

void bench_enter_scratch() {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tools_benchXXXXXX";
  if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) {
    std::perror("scratch directory");
    std::abort();
  }
  // The directories go when the benchmark program ends.
  if (H.scratch_dirs.empty()) std::atexit(remove_scratch_dirs);
  H.scratch_dirs.push_back(dir);
}

void bench_write_file(const char* name, const std::string& bytes) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) {
    std::fprintf(stderr, "benchmark: cannot write %s\n", name);
    std::abort();
  }
}

std::string bench_read_file(const char* name) {
  std::ifstream f(name, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void bench_silence() {
  H.kept.clear();
  msg_set_writer(discard_writer);
  sys_set_exit_hook(exit_hook);
}

const std::string& bench_output() { return H.kept; }

void bench_clear_output() { H.kept.clear(); }

void bench_restore_output() {
  msg_set_writer(nullptr);
  sys_set_exit_hook(nullptr);
}
