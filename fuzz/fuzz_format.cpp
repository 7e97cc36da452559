// The formatter: the input gives the arguments and then the format text,
// formatted into bounded buffers and through both buffered sinks.
//
//   byte 0: the number of arguments (low 3 bits)
//   byte 1: the size of the small destination buffer
//   then per argument a kind byte: 0 a 32-bit number (4 bytes follow),
//   1 a text (a length byte and the characters), 2 an argument list for an
//   R conversion (a count byte, then up to 3 numbers or texts as above)
//   the rest: the format text
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common.h"
#include "fmt.h"

namespace {

constexpr int MAX_ARGS = 8;
constexpr int MAX_INNER = 3;
constexpr int TEXT_SIZE = 256;
constexpr int FORMAT_SIZE = 4096;
constexpr int DEST_SIZE = 2048;
constexpr unsigned char FILL = 0xA5;

// The input as it is taken apart.
struct Cursor {
  const uint8_t* at;   // next byte
  const uint8_t* end;  // one past the last byte
};

// Storage for the arguments of one run.
struct Args {
  char texts[MAX_ARGS * (MAX_INNER + 1)][TEXT_SIZE];  // text arguments
  int text_count;                                     // texts in use
  MsgArgList lists[MAX_ARGS];                         // nested lists
};

Args A;
// The items of the nested lists.
MsgArg INNER[MAX_ARGS][MAX_INNER] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
                                     {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
char FORMAT[FORMAT_SIZE];
char DEST[DEST_SIZE];

int take(Cursor& c) { return c.at < c.end ? *c.at++ : 0; }

// A number or a text argument; kind is taken modulo 2.
MsgArg simple_arg(Cursor& c, int kind) {
  if ((kind & 1) == 0) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(take(c)) << (8 * i);
    return MsgArg(static_cast<long>(static_cast<int32_t>(v)));
  }
  char* t = A.texts[A.text_count++];
  int n = take(c);
  if (n >= TEXT_SIZE) n = TEXT_SIZE - 1;
  int i = 0;
  while (i < n && c.at < c.end) t[i++] = static_cast<char>(*c.at++);
  t[i] = 0;
  return MsgArg(static_cast<const char*>(t));
}

// Checks that msg_format kept to size bytes and terminated the result.
void check_bounded(size_t size) {
  for (size_t i = size; i < DEST_SIZE; i++)
    if (static_cast<unsigned char>(DEST[i]) != FILL) __builtin_trap();
  if (size > 0 && std::memchr(DEST, 0, size) == nullptr) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_silence();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Cursor c = {data + 2, data + size};
  const int count = data[0] & 7;
  const size_t small = data[1] % 80;
  A.text_count = 0;

  MsgArg args[MAX_ARGS + 1] = {MsgArg(0), MsgArg(0), MsgArg(0), MsgArg(0), MsgArg(0),
                               MsgArg(0), MsgArg(0), MsgArg(0), MsgArg(0)};
  for (int i = 0; i < count; i++) {
    int kind = take(c) % 3;
    if (kind < 2) {
      args[i] = simple_arg(c, kind);
      continue;
    }
    int inner = take(c) % (MAX_INNER + 1);
    for (int k = 0; k < inner; k++) INNER[i][k] = simple_arg(c, take(c));
    A.lists[i] = MsgArgList{INNER[i], inner};
    args[i] = MsgArg(static_cast<const MsgArgList*>(&A.lists[i]));
  }
  size_t n = static_cast<size_t>(c.end - c.at);
  if (n >= FORMAT_SIZE) n = FORMAT_SIZE - 1;
  std::memcpy(FORMAT, c.at, n);
  FORMAT[n] = 0;

  const MsgArgList list = {args, count};
  std::memset(DEST, FILL, sizeof DEST);
  msg_format_list(DEST, small, FORMAT, list);
  check_bounded(small);
  std::memset(DEST, FILL, sizeof DEST);
  msg_format_list(DEST, 768, FORMAT, list);
  check_bounded(768);
  msg_print_list(FORMAT, list);
  msg_error_list(FORMAT, list);
  return 0;
}
