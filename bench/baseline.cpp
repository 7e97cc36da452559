// The baseline of the comparison: a program that does only the file I/O of
// a run of tabforge or callmend (the same reads with the same block sizes,
// files of the same size written in the same number of writes, the same
// number of writes to standard output) and nothing else, so that the time
// and memory of a real run can be set against the I/O it cannot avoid.
//
// Steps, taken in order from the command line:
//   -r FILE BLOCK       read FILE in reads of BLOCK bytes up to its end
//   -l FILE SIZE        read FILE with one read of up to SIZE bytes
//   -t FILE             read FILE line by line as a text stream
//   -w FILE SIZE COUNT  create FILE and write SIZE bytes in COUNT writes
//   -u FILE FIRST NEXT  read FIRST bytes of FILE, and NEXT more when the
//                       first read was full; go back to the start and
//                       write the same bytes back
//   -o COUNT SIZE       write SIZE bytes to standard output in COUNT writes
//                       (a write moves at most 32767 bytes, so a larger
//                       piece is the fewest writes that can carry it)
#include <cstdlib>

#include "file.h"
#include "sys.h"
#include "textstream.h"

namespace {

constexpr int BUFFER_SIZE = 46080;  // the largest read of the programs
constexpr int LINE_SIZE = 1024;     // the line buffer of the text readers

// The baseline's one state record.
struct BaselineState {
  unsigned char buffer[BUFFER_SIZE];  // what the reads fill and the writes send
  char line[LINE_SIZE];               // one line of a text stream
};

BaselineState B;

[[noreturn]] void fail(const char* what) {
  const char* p = what;
  int n = 0;
  while (p[n] != '\0') n++;
  file_write(2, what, n);
  file_write(2, "\n", 1);
  sys_exit(2);
}

// A count from the command line, within 0 and limit.
int count_arg(const char* text, long limit) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 0 || v > limit) fail("baseline: bad count");
  return static_cast<int>(v);
}

void step_read(const char* name, int block) {
  if (block < 1 || block > BUFFER_SIZE) fail("baseline: bad block size");
  int h = file_open(name, FILE_READ_ONLY);
  if (h < 0) fail("baseline: cannot open a file to read");
  while (file_read(h, B.buffer, block) > 0) {
  }
  file_close(h);
}

void step_load(const char* name, int size) {
  int h = file_open(name, FILE_READ_ONLY);
  if (h < 0) fail("baseline: cannot open a file to load");
  file_read(h, B.buffer, size);
  file_close(h);
}

void step_text(const char* name) {
  TextStream s;
  if (!text_stream_open(&s, name)) fail("baseline: cannot open a text file");
  while (text_stream_read_line(&s, B.line, LINE_SIZE) >= 0) {
  }
  text_stream_close(&s);
}

// Writes size bytes to handle h in count writes of nearly equal length.
void write_pieces(int h, long size, int count) {
  if (count < 1) count = 1;
  long done = 0;
  for (int i = 0; i < count; i++) {
    long piece = (size - done) / (count - i);
    while (piece > 0) {
      int n = piece > BUFFER_SIZE ? BUFFER_SIZE : static_cast<int>(piece);
      if (n > FILE_MAX_COUNT) n = FILE_MAX_COUNT;
      file_write(h, B.buffer, n);
      piece -= n;
      done += n;
    }
  }
}

void step_write(const char* name, long size, int count) {
  int h = file_create(name);
  if (h < 0) fail("baseline: cannot create a file");
  write_pieces(h, size, count);
  file_close(h);
}

void step_update(const char* name, int first, int next) {
  if (first + next > BUFFER_SIZE) fail("baseline: pieces too large");
  int h = file_open(name, FILE_READ_WRITE);
  if (h < 0) fail("baseline: cannot open a file to update");
  int got1 = file_read(h, B.buffer, first);
  int got2 = got1 == first && next > 0 ? file_read(h, B.buffer + first, next) : 0;
  file_seek(h, 0, FILE_SEEK_START);
  if (got1 > 0) file_write(h, B.buffer, got1);
  if (got2 > 0) file_write(h, B.buffer + first, got2);
  file_close(h);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    const char* op = argv[i];
    int left = argc - i - 1;
    if (op[0] == '-' && op[1] == 'r' && op[2] == '\0' && left >= 2) {
      step_read(argv[i + 1], count_arg(argv[i + 2], BUFFER_SIZE));
      i += 2;
    } else if (op[0] == '-' && op[1] == 'l' && op[2] == '\0' && left >= 2) {
      step_load(argv[i + 1], count_arg(argv[i + 2], FILE_MAX_COUNT));
      i += 2;
    } else if (op[0] == '-' && op[1] == 't' && op[2] == '\0' && left >= 1) {
      step_text(argv[i + 1]);
      i += 1;
    } else if (op[0] == '-' && op[1] == 'w' && op[2] == '\0' && left >= 3) {
      step_write(argv[i + 1], count_arg(argv[i + 2], 1L << 24), count_arg(argv[i + 3], 1L << 20));
      i += 3;
    } else if (op[0] == '-' && op[1] == 'u' && op[2] == '\0' && left >= 3) {
      step_update(argv[i + 1], count_arg(argv[i + 2], BUFFER_SIZE), count_arg(argv[i + 3], BUFFER_SIZE));
      i += 3;
    } else if (op[0] == '-' && op[1] == 'o' && op[2] == '\0' && left >= 2) {
      write_pieces(1, count_arg(argv[i + 2], 1L << 24), count_arg(argv[i + 1], 1L << 20));
      i += 2;
    } else {
      fail("usage: baseline [-r FILE BLOCK] [-l FILE SIZE] [-t FILE] [-w FILE SIZE COUNT] [-u FILE FIRST NEXT] [-o COUNT SIZE]...");
    }
  }
  return 0;
}
