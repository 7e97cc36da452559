// The formatting engine and its two sinks: the shared 512-byte output buffer
// handed to the write call of a file handle, and a caller's zero-terminated
// buffer.
#include "fmt.h"

#include <cstring>

#include "sys.h"

namespace {

constexpr int OUT_BUFFER_SIZE = 512;           // bytes of the shared output buffer
constexpr int OUT_BUFFER_HOLD = OUT_BUFFER_SIZE - 1;  // characters that may wait in it
constexpr int MAX_NESTING = 8;                 // deepest run of nested R conversions
constexpr char DEL_CHAR = 127;                 // the DEL character of the DEL conversion

enum SinkKind : unsigned char { SINK_HANDLE, SINK_DEST };

struct FmtState {
  char buffer[OUT_BUFFER_SIZE];  // characters waiting for the buffered sink
  int fill;                      // how many characters wait in buffer
  int handle;                    // where a full buffer goes while a message runs
  int last_result;               // result of the latest write of this call
  SinkKind sink;                 // which sink the engine currently feeds
  char* dest;                    // msg_format: the caller's buffer
  size_t dest_size;              // msg_format: its size in bytes
  size_t dest_pos;               // msg_format: where the next character goes
  int depth;                     // current nesting of R conversions
};

FmtState formatter = {};  // zero-initialised: takes no room in the program file

// The write call of the buffered sink, kept apart from the record: its
// first value would put the record's buffer in the program file.
MsgWriteFn sink_writer = sys_out_write;

// Hands the waiting characters to the write call for handle, in one call.
void flush_to(int handle) {
  formatter.last_result = sink_writer(handle, formatter.buffer, formatter.fill);
  formatter.fill = 0;
}

// Sends one character to the current sink.
void put(char c) {
  if (formatter.sink == SINK_DEST) {
    if (formatter.dest_pos + 1 < formatter.dest_size) formatter.dest[formatter.dest_pos++] = c;
    return;
  }
  if (formatter.fill == OUT_BUFFER_HOLD) flush_to(formatter.handle);
  formatter.buffer[formatter.fill++] = c;
}

// Sends the n characters at text, as n calls of put would: a full buffer
// goes out when the next character comes. A long run is copied in blocks.
void put_run(const char* text, unsigned n) {
  constexpr unsigned SHORT_RUN = 16;  // below this a block copy costs more than it saves
  if (n < SHORT_RUN || formatter.sink == SINK_DEST) {
    for (unsigned i = 0; i < n; i++) put(text[i]);
    return;
  }
  while (n > 0) {
    if (formatter.fill == OUT_BUFFER_HOLD) flush_to(formatter.handle);
    unsigned room = static_cast<unsigned>(OUT_BUFFER_HOLD - formatter.fill);
    unsigned take = room < n ? room : n;
    std::memcpy(formatter.buffer + formatter.fill, text, take);
    formatter.fill += static_cast<int>(take);
    text += take;
    n -= take;
  }
}

// Sends count copies of c.
void put_repeated(char c, unsigned count) {
  for (unsigned i = 0; i < count; i++) put(c);
}

// Sends a text, a carriage return before each line feed; returns how many
// characters of the text were sent (the added returns not counted).
unsigned put_text(const char* text) {
  const char* start = text;
  for (;;) {
    const char* run_start = text;
    while (*text != '\0' && *text != '\n') text++;
    put_run(run_start, static_cast<unsigned>(text - run_start));
    if (*text == '\0') break;
    put('\r');
    put('\n');
    text++;
  }
  return static_cast<unsigned>(text - start);
}

// Reads the arguments of one format, in order.
struct ArgCursor {
  const MsgArgList* list;  // the arguments, or nullptr for none
  int next;                // index of the next one to take
};

// The next argument, or nullptr when all are taken.
const MsgArg* take(ArgCursor* cur) {
  if (cur->list == nullptr || cur->next >= cur->list->count) return nullptr;
  int i = cur->next++;
  return cur->list->items != nullptr ? &cur->list->items[i] : nullptr;
}

// The next argument as a number; 0 when it is missing or not a number.
int32_t take_number(ArgCursor* cur) {
  const MsgArg* a = take(cur);
  return (a != nullptr && a->kind == MsgArg::NUMBER) ? a->number : 0;
}

// The next argument as a text; an empty text when missing or not a text.
const char* take_text(ArgCursor* cur) {
  const MsgArg* a = take(cur);
  return (a != nullptr && a->kind == MsgArg::TEXT && a->text != nullptr) ? a->text : "";
}

// Sends the digits of magnitude in BASE, most significant first, after
// enough copies of pad to make width digits. The base is a constant of each
// copy, so that a digit costs a shift or a multiplication, not a division:
// the listings print thousands of numbers.
template <unsigned BASE>
void put_digits(uint32_t magnitude, unsigned width, char pad) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  char digits[32];  // enough for 32 bits in base 2, filled from its end
  unsigned at = sizeof digits;
  do {
    digits[--at] = DIGITS[magnitude % BASE];
    magnitude /= BASE;
  } while (magnitude != 0);
  unsigned n = static_cast<unsigned>(sizeof digits) - at;
  if (width > n) put_repeated(pad, width - n);
  for (; at < sizeof digits; at++) put(digits[at]);
}

// Sends the digits of magnitude in base 8, 10 or 16.
void put_unsigned(uint32_t magnitude, unsigned base, unsigned width, char pad) {
  switch (base) {
    case 16: put_digits<16>(magnitude, width, pad); break;
    case 8: put_digits<8>(magnitude, width, pad); break;
    default: put_digits<10>(magnitude, width, pad); break;
  }
}

// Sends a signed value: the sign first, then the padded magnitude.
void put_signed(int32_t value, unsigned base, unsigned width, char pad) {
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    put('-');
    magnitude = 0u - magnitude;
  }
  put_unsigned(magnitude, base, width, pad);
}

// Sends a 16-bit signed value in decimal with a comma after every digit that
// has a multiple of three digits to its right, zero-padded to width digits.
void put_grouped(int16_t value, unsigned width) {
  uint32_t magnitude = static_cast<uint32_t>(value < 0 ? -static_cast<int32_t>(value) : value);
  if (value < 0) put('-');
  char digits[8];  // a 16-bit magnitude has at most 5 digits
  unsigned n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  unsigned total = width > n ? width : n;
  for (unsigned left = total; left > 0; left--) {
    put(left > n ? '0' : digits[left - 1]);
    if (left > 1 && (left - 1) % 3 == 0) put(',');
  }
}

void run(const char* format, const MsgArgList* args);

// ch_is_digit, kept here where the engine can have it inline: it tests
// every character of every width.
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Runs one directive whose conversion character is conv, taken in upper
// case: each letter has its two cases as labels, which spares the engine a
// call of ch_to_upper for every directive.
void convert(char conv, unsigned width, bool width_given, char pad, ArgCursor* cur) {
  switch (conv) {
    case 'D':
    case 'd':
      put_signed(static_cast<int16_t>(take_number(cur)), 10, width, pad);
      break;
    case 'U':
    case 'u':
      put_unsigned(static_cast<uint16_t>(take_number(cur)), 10, width, pad);
      break;
    case 'X':
    case 'x':
      put_unsigned(static_cast<uint16_t>(take_number(cur)), 16, width, pad);
      break;
    case 'O':
    case 'o':
      put_unsigned(static_cast<uint16_t>(take_number(cur)), 8, width, pad);
      break;
    case 'L':
    case 'l':
      put_signed(take_number(cur), 10, width, pad);
      break;
    case 'H':
    case 'h':
      put_unsigned(static_cast<uint32_t>(take_number(cur)), 16, width, pad);
      break;
    case ',':
      put_grouped(static_cast<int16_t>(take_number(cur)), width);
      break;
    case 'S':
    case 's': {
      unsigned n = put_text(take_text(cur));
      if (width_given && width > n) put_repeated(' ', width - n);
      break;
    }
    case 'C':
    case 'c':
      put(static_cast<char>(take_number(cur) & 0xFF));
      break;
    case 'R':
    case 'r': {
      const MsgArg* f = take(cur);
      const MsgArg* l = take(cur);
      const char* nested = (f != nullptr && f->kind == MsgArg::TEXT) ? f->text : nullptr;
      const MsgArgList* list = (l != nullptr && l->kind == MsgArg::LIST) ? l->list : nullptr;
      if (nested != nullptr && formatter.depth < MAX_NESTING) {
        formatter.depth++;
        run(nested, list);
        formatter.depth--;
      }
      break;
    }
    case '%': put_repeated('%', width); break;
    case ' ': put_repeated(' ', width); break;
    case 'Z':
    case 'z': put_repeated('\0', width); break;
    case DEL_CHAR: put_repeated(DEL_CHAR, width); break;
    default:
      // Unknown and reserved conversions print nothing and take nothing.
      break;
  }
}

// The engine: walks format and sends its output to the current sink.
void run(const char* format, const MsgArgList* args) {
  ArgCursor cur = {args, 0};
  const char* p = format;
  while (*p != '\0') {
    char c = *p++;
    if (c != '%') {
      if (c == '\n') put('\r');
      put(c);
      continue;
    }
    unsigned width = 1;
    bool width_given = false;
    char pad = ' ';
    if (*p == '*') {
      p++;
      width = static_cast<uint16_t>(take_number(&cur));
      width_given = true;
    } else if (is_digit(*p)) {
      if (*p == '0') pad = '0';
      width = 0;
      while (is_digit(*p))
        width = (width * 10 + static_cast<unsigned>(*p++ - '0')) & 0xFFFF;
      width_given = true;
    }
    if (*p == '\0') return;  // a directive cut off by the end of the format
    convert(*p++, width, width_given, pad, &cur);
  }
}

// Formats to a handle through the shared buffer; the result of the last write.
int print_to(int handle, const char* format, const MsgArgList& args) {
  formatter.sink = SINK_HANDLE;
  formatter.handle = handle;
  formatter.fill = 0;
  formatter.depth = 0;
  formatter.last_result = 0;
  run(format != nullptr ? format : "", &args);
  if (formatter.fill > 0) flush_to(handle);
  formatter.handle = 1;
  return formatter.last_result;
}

}  // namespace

int msg_print_list(const char* format, MsgArgList args) { return print_to(1, format, args); }

int msg_error_list(const char* format, MsgArgList args) { return print_to(2, format, args); }

void msg_format_list(char* dest, size_t size, const char* format, MsgArgList args) {
  if (dest == nullptr || size == 0) return;
  SinkKind saved = formatter.sink;
  formatter.sink = SINK_DEST;
  formatter.dest = dest;
  formatter.dest_size = size;
  formatter.dest_pos = 0;
  formatter.depth = 0;
  run(format != nullptr ? format : "", &args);
  dest[formatter.dest_pos] = '\0';
  formatter.sink = saved;
  formatter.dest = nullptr;
}

MsgWriteFn msg_set_writer(MsgWriteFn writer) {
  MsgWriteFn before = sink_writer;
  sink_writer = writer != nullptr ? writer : sys_out_write;
  return before;
}

int msg_write(int handle, const void* bytes, int count) {
  constexpr int PIECE = 32767;  // the most that one write call takes
  const char* p = static_cast<const char*>(bytes);
  int result = 0;
  for (int done = 0; done < count;) {
    const int n = count - done < PIECE ? count - done : PIECE;
    result = sink_writer(handle, p + done, n);
    done += n;
  }
  return result;
}
