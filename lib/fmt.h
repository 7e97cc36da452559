// Formatted output: one formatting engine with its own small format
// language, writing to standard output, standard error or a caller's buffer.
// A message reaches the write call in one piece when it fits in 511
// characters, else in pieces of 511; the write call is the buffered
// standard streams of sys (sys_out_write) unless msg_set_writer replaces it
// (for tests, or to drop the messages of a stretch of work).
//
// A line feed of the format text or of a text argument goes out as CR LF,
// a carriage return before it, to the streams and into a caller's buffer
// alike; a character argument (%c) goes out as it is.
//
// Operations:
//   msg_print       format to standard output (handle 1)
//   msg_error       format to standard error (handle 2)
//   msg_format      format into a caller's buffer, zero-terminated
//   msg_set_writer  replace the write call of msg_print and msg_error
//   msg_args        the arguments of one message, as the _list operations take them
//   msg_write       bytes as they are, through the same write call
//
// Arguments are typed values (MsgArg) rather than C varargs. Numbers are
// taken as 16-bit values by D U X O , C and as 32-bit values by L H; a text
// is passed by its address; R takes a format text and a MsgArgList.
#pragma once

#include <cstddef>
#include <cstdint>

struct MsgArgList;

// One argument of a formatted message.
struct MsgArg {
  enum Kind : unsigned char { NUMBER, TEXT, LIST };
  Kind kind;                 // which of the fields below holds the value
  int32_t number;            // a number, 16 or 32 bits as the conversion takes it
  const char* text;          // a text argument
  const MsgArgList* list;    // the argument list of an R conversion

  MsgArg(int v) : kind(NUMBER), number(v), text(nullptr), list(nullptr) {}
  MsgArg(unsigned v) : kind(NUMBER), number(static_cast<int32_t>(v)), text(nullptr), list(nullptr) {}
  MsgArg(long v) : kind(NUMBER), number(static_cast<int32_t>(v)), text(nullptr), list(nullptr) {}
  MsgArg(unsigned long v) : kind(NUMBER), number(static_cast<int32_t>(v)), text(nullptr), list(nullptr) {}
  MsgArg(const char* t) : kind(TEXT), number(0), text(t), list(nullptr) {}
  MsgArg(const MsgArgList* l) : kind(LIST), number(0), text(nullptr), list(l) {}
};

// A run of arguments, taken in order by the conversions of one format.
struct MsgArgList {
  const MsgArg* items;  // the arguments
  int count;            // how many there are
};

// Signature of the write call the buffered sinks use.
using MsgWriteFn = int (*)(int handle, const void* buffer, int count);

// Formats to standard output; returns the result of the last write call:
// with the standard streams, the count handed over, or a negative result
// once a write of standard output has failed or fallen short.
int msg_print_list(const char* format, MsgArgList args);
// Formats to standard error; returns the result of the last write call, as
// msg_print_list does.
int msg_error_list(const char* format, MsgArgList args);
// Formats into dest, which holds size bytes; stores at most size - 1
// characters and always a terminating zero (when size > 0).
void msg_format_list(char* dest, size_t size, const char* format, MsgArgList args);
// Replaces the write call of the buffered sinks (nullptr restores
// sys_out_write, the standard streams); the write call it replaces.
MsgWriteFn msg_set_writer(MsgWriteFn writer);
// Hands count bytes to the write call for handle as they are, line feeds
// without a carriage return added, in pieces of at most 32767 bytes; the
// result of the last write, as msg_print_list returns it.
int msg_write(int handle, const void* bytes, int count);

// The arguments of one formatted message, held while the call that they are
// handed to runs: msg_args(a, b).list() is the list of a and b.
template <size_t N>
struct MsgArgs {
  MsgArg items[N + 1];  // the arguments, and one more, so that no array is empty
  MsgArgList list() const { return MsgArgList{items, static_cast<int>(N)}; }
};

template <class... A>
MsgArgs<sizeof...(A)> msg_args(const A&... args) {
  return MsgArgs<sizeof...(A)>{{MsgArg(args)..., MsgArg(0)}};
}

template <class... A>
int msg_print(const char* format, const A&... args) {
  return msg_print_list(format, msg_args(args...).list());
}

template <class... A>
int msg_error(const char* format, const A&... args) {
  return msg_error_list(format, msg_args(args...).list());
}

template <class... A>
void msg_format(char* dest, size_t size, const char* format, const A&... args) {
  msg_format_list(dest, size, format, msg_args(args...).list());
}
