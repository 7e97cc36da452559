// Shared pieces of the fuzz targets.
#include "common.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "driver.h"
#include "fmt.h"

namespace {

constexpr int HANDLE_LIMIT = 1024;  // highest handle looked at

struct FuzzState {
  bool noted[HANDLE_LIMIT];  // handles open when fuzz_note_handles ran
};

FuzzState F = {};

int discard(int, const void*, int count) { return count; }

}  // namespace

void fuzz_enter_scratch(const char* target) {
  // A memory file system when there is one: the targets write files on
  // every run.
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  static char dir[64];
  std::snprintf(dir, sizeof dir, "%s/%s.XXXXXX", base, target);
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
    std::perror("scratch directory");
    std::exit(2);
  }
  // It goes, with what the runs left in it, when the target ends.
  std::atexit([] { std::error_code ignored; std::filesystem::remove_all(dir, ignored); });
}

void fuzz_silence() { msg_set_writer(discard); }

void fuzz_write_file(const char* name, const unsigned char* data, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (f == nullptr) {
    std::perror(name);
    std::exit(2);
  }
  if (size > 0 && std::fwrite(data, 1, size, f) != size) {
    std::perror(name);
    std::exit(2);
  }
  std::fclose(f);
}

void fuzz_remove(const char* name) { unlink(name); }

size_t fuzz_last_mark(const unsigned char* data, size_t size, const char* mark) {
  const size_t mark_length = std::strlen(mark);
  size_t at = size;
  for (size_t i = 0; i + mark_length <= size; i++)
    if (std::memcmp(data + i, mark, mark_length) == 0) at = i;
  return at;
}

bool fuzz_split_at_mark(const unsigned char* data, size_t size, const char* mark, const char* first,
                        const char* second) {
  const size_t mark_length = std::strlen(mark);
  const size_t split = fuzz_last_mark(data, size, mark);
  fuzz_write_file(first, data, split);
  if (split == size) return false;
  fuzz_write_file(second, data + split + mark_length, size - split - mark_length);
  return true;
}

void fuzz_note_handles() {
  for (int h = 0; h < HANDLE_LIMIT; h++) F.noted[h] = fcntl(h, F_GETFD) != -1;
}

void fuzz_close_stray() {
  for (int h = 3; h < HANDLE_LIMIT; h++)
    if (!F.noted[h] && fcntl(h, F_GETFD) != -1) close(h);
}

int fuzz_tabforge(const char* const* args, int count) {
  // tabforge_main only reads its arguments; the vector is not changed.
  char* argv[32];
  if (count > 31) count = 31;
  for (int i = 0; i < count; i++) argv[i] = const_cast<char*>(args[i]);
  argv[count] = nullptr;
  int status = tabforge_main(count, argv);
  fuzz_close_stray();
  return status;
}
