// Source reader and tokenizer: one buffered pass over the source text, with
// one include file at a time read in its place, cut into quoted strings and
// tokens.
//
// With -charset each file is judged as a whole when it opens: a file that
// reads through once (1024 bytes a read) and then seeks back to its start;
// one that cannot seek (standard input, a pipe) is copied into a fixed area
// of 1 MiB, shared by the file being read and the file that includes it,
// and read from there, what does not fit being read on from the file and
// taken as the part was judged. In a file that is UTF-8 the characters of
// quoted strings opened by an ASCII quote are converted as they are read,
// each stored as the byte of the code page; escapes make their bytes as
// they always have. A file that is not UTF-8 is read as it always was.
#include "reader.h"

#include <cstdint>
#include <cstring>

#include "charset.h"
#include "depfile.h"
#include "diag.h"
#include "distinct.h"
#include "events.h"
#include "file.h"
#include "fmt.h"
#include "include_path.h"
#include "names.h"
#include "position.h"
#include "settings.h"
#include "strict.h"
#include "sys.h"
#include "text.h"

namespace {

constexpr int BUFFER_SIZE = 1024;  // bytes taken from the file per read
constexpr int NO_FILE = -1;        // handle value while no file is open
constexpr int IN_MEMORY = -2;      // handle value while a source in memory is read
constexpr int END_OF_FILE = -1;    // what read_char gives at the end
constexpr int NO_COMMENT = -1;     // comment character value for none
constexpr int COPY_SIZE = 1 << 20;  // bytes of files that cannot seek kept for -charset
constexpr int COPY_READ = 16384;    // bytes asked of such a file per read
// Room for a string as written when its characters are converted: each byte
// stored comes from at most the four bytes of one character.
constexpr int AS_WRITTEN_SIZE = 4 * TOKEN_MAX + 1;

// Character classes outside quoted strings.
enum CharClass : unsigned char { SEPARATOR, IGNORED, QUOTE, WHITE, WORD };

// The class of every 7-bit byte value; a byte from 128 up takes the class of
// its low 7 bits.
struct ClassTable {
  CharClass of[128];  // class by byte value
};

constexpr ClassTable make_class_table() {
  ClassTable t{};
  for (int c = 0; c < 128; ++c) {
    if (c == ',')
      t.of[c] = SEPARATOR;
    else if (c == '"' || c == '\'')
      t.of[c] = QUOTE;
    else if ((c >= 8 && c <= 13) || c == ' ')
      t.of[c] = WHITE;
    else if (c < 32 || c == 127)
      t.of[c] = IGNORED;
    else
      t.of[c] = WORD;
  }
  return t;
}

constexpr ClassTable CLASSES = make_class_table();

// The characters that may stop a quoted string's plain characters: the
// backslash, the line ends and every byte that can open a string, whichever
// one opened it.
struct StopTable {
  bool stop[256];  // true for the characters above
};

constexpr StopTable make_stop_table() {
  StopTable t{};
  t.stop[static_cast<unsigned char>('\\')] = true;
  t.stop[static_cast<unsigned char>('\r')] = true;
  t.stop[static_cast<unsigned char>('\n')] = true;
  // A string opens at any byte of the quote class, high bytes too.
  for (int c = 0; c < 256; ++c)
    if (CLASSES.of[c & 0x7F] == QUOTE) t.stop[c] = true;
  return t;
}

constexpr StopTable STRING_STOPS = make_stop_table();

// Bytes that any_string_stop looks at together.
constexpr int STOP_SCAN = 16;

// Sixteen bytes as one vector of the compiler's, compared all at once.
typedef unsigned char ScanBytes __attribute__((vector_size(STOP_SCAN)));

// True when one of the STOP_SCAN bytes at bytes is a backslash, a line end
// or a byte of the quote class (its low seven bits a quote); with CONVERT
// also any byte from 0x80 up, which begins a character to convert.
template <bool CONVERT>
bool any_string_stop(const unsigned char* bytes) {
  ScanBytes v;
  std::memcpy(&v, bytes, sizeof v);
  const ScanBytes low = v & 0x7F;  // the quotes of the high half too
  auto hit = (v == '\\') | (v == '\r') | (v == '\n') | (low == '"') | (low == '\'');
  if (CONVERT) hit |= (v >= 0x80);
  uint64_t halves[2];
  static_assert(sizeof halves == sizeof hit, "two halves make the vector");
  std::memcpy(halves, &hit, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// The including file's place while an include file is read.
// Its counts come before its buffers, so that a reset writes one page.
struct SavedPlace {
  uint16_t line;            // its line at the include statement
  int handle;               // its handle, left open meanwhile
  uint32_t position;        // offset of its next character
  uint32_t line_start;      // offset of the first character of its line
  int rest_count;           // bytes of rest, taken back when no seek can
  const char* memory_base;  // its text when it is held in memory (handle IN_MEMORY), or its copy
  int memory_total;         // bytes of that text
  bool convert;             // its strings are converted (-charset)
  int copy_used;            // bytes of the copy area in use while it was read
  char name[NAME_MAX_LENGTH + 1];  // its name as the messages show it
  unsigned char rest[BUFFER_SIZE];  // its characters read but not yet taken
};

// The quoted string read last, when -charset is given: as written, and its
// first character that the code page cannot store.
struct StringConversion {
  bool keep;                           // -charset: the string is kept as written too (set as each file opens)
  bool converted;                      // a character of it was converted
  int written_length;                  // bytes of as_written
  bool unstorable;                     // a character of it has no byte in the code page
  uint32_t character;                  // the first such character
  int classic_line;                    // its line as the classic prefix counts it
  DiagPlace place;                     // its place; its file is file
  char file[NAME_MAX_LENGTH + 1];      // the file it stands in
  char as_written[AS_WRITTEN_SIZE];    // the string's bytes as the source has them, escapes made
};

// Where each byte of the quoted string read last stands in the file the
// string began in, while an observer listens (events.h): for the language
// server, which edits a label's characters inside a key sequence.
struct StringPlaces {
  bool keep;                  // an observer listens: the places are kept
  bool in_include;            // the string began in an include file
  int length;                 // bytes of the string
  uint32_t of[TOKEN_MAX + 1]; // the file offset of each byte, or SOURCE_NO_PLACE
};

// The copies of files that cannot seek, for -charset: the file being read
// and the one that includes it, one after the other.
struct CopyArea {
  int used;                          // bytes in use
  unsigned char bytes[COPY_SIZE];    // the copies
};

// State of the reader. The name and line of the file being read are the
// source position (position.h), which the reader keeps up to date.
struct ReaderState {
  int handle;                          // file being read, or NO_FILE
  uint32_t position;                   // characters taken, less stepped back
  uint32_t line_start;                 // offset of the first character of the current line
  uint32_t prev_line_start;            // the same for the line before, for a line feed given back
  unsigned char buffer[BUFFER_SIZE];   // the characters of the last read
  int fill;                            // bytes of buffer holding characters
  int place;                           // index of the next character in buffer
  int comment;                         // comment character, or NO_COMMENT
  SavedPlace saved;                    // the including file
  bool include_active;                 // an include file is being read
  const char* memory;                  // the rest of a source in memory (handle IN_MEMORY), or of a copy
  int memory_left;                     // bytes of it not yet read
  bool refused;                        // the last include opened is a file the compile may not read
  const char* memory_base;             // the whole source in memory, or the copy of the file being read
  int memory_total;                    // bytes of it
  const SourceFiles* files;            // where include files are found and read, or nullptr for the disk
  bool convert;                        // the strings of the file being read are converted (-charset)
  StringConversion string;             // the quoted string read last, for -charset
  StringPlaces places;                 // where its bytes stand, for an observer
  CopyArea copy;                       // files that cannot seek, for -charset
  bool closing_offered;                // a string left open has had its closing quote as a fix-it
};

// Zero-initialised, so that it takes no room in the program file; the
// handle and the comment character are set by source_reset and each open.
ReaderState reader = {};

// Closes a handle unless it is none or standard input.
void close_handle(int handle) {
  if (handle > 0) file_close(handle);
}

// The class of a byte outside quoted strings.
CharClass class_of(int c) { return CLASSES.of[c & 0x7F]; }

// Reads from the first byte on: nothing read or buffered yet, the line
// beginning there, and no comment character.
void read_from_start() {
  reader.position = 0;
  reader.line_start = 0;
  reader.prev_line_start = 0;
  reader.fill = 0;
  reader.place = 0;
  reader.comment = NO_COMMENT;
}

// Forgets a text in memory, or the copy of a file, that was being read, so
// that none of it is read as the file opened next.
void forget_memory() {
  reader.memory = nullptr;
  reader.memory_left = 0;
  reader.memory_base = nullptr;
  reader.memory_total = 0;
  reader.convert = false;
}

// Opens name as the file being read, clearing the line, position and
// comment character; the messages show the whole name.
bool open_file(const char* name) {
  reader.handle = NO_FILE;
  // The line starts afresh; the name changes once the file is open.
  src_set_place(src_file_name(), 1);
  read_from_start();
  forget_memory();
  if (name[0] == 0) {
    reader.handle = 0;
  } else {
    int h = file_open(name, FILE_READ_ONLY);
    if (h < 0) return false;
    reader.handle = h;
  }
  src_set_place(name, 1);
  return true;
}

// Goes back to the including file at its saved place when an include ends.
void resume_including_file() {
  src_set_place(reader.saved.name, reader.saved.line);
  reader.handle = reader.saved.handle;
  reader.position = reader.saved.position;
  reader.line_start = reader.saved.line_start;
  reader.prev_line_start = reader.saved.line_start;
  reader.convert = reader.saved.convert;
  reader.copy.used = reader.saved.copy_used;
  // A source in memory, and a copy of a file while the place lies in it,
  // go on from the place; past its copy, a file is read on from the file.
  reader.memory_base = reader.saved.memory_base;
  reader.memory_total = reader.saved.memory_total;
  reader.memory = nullptr;
  reader.memory_left = 0;
  if (reader.handle == IN_MEMORY || reader.position < static_cast<uint32_t>(reader.memory_total)) {
    reader.memory = reader.memory_base + reader.position;
    reader.memory_left = reader.memory_total - static_cast<int>(reader.position);
  }
  reader.fill = 0;
  reader.place = 0;
  reader.include_active = false;
  // A pipe on standard input cannot seek: its characters that were read
  // but not taken before the include come back from the saved copy, and
  // the reads after them go on where the pipe stands.
  if (reader.handle >= 0 && reader.memory_left == 0 &&
      file_seek(reader.handle, static_cast<int32_t>(reader.position), FILE_SEEK_START) < 0) {
    for (int i = 0; i < reader.saved.rest_count; ++i) reader.buffer[i] = reader.saved.rest[i];
    reader.fill = reader.saved.rest_count;
  }
}

// Reads up to count bytes of the file open on handle.
int read_handle(int handle, void* buffer, int count) {
  // Standard input is read only after what the compile said has gone out.
  if (handle == 0) return sys_in_read(buffer, count);
  return file_read(handle, buffer, count);
}

// Fills the buffer from the file being read, or from the source in memory
// or the copy of the file; the number of bytes, 0 at the end.
int refill() {
  if (reader.handle != IN_MEMORY && reader.memory_left == 0) return read_handle(reader.handle, reader.buffer, BUFFER_SIZE);
  int n = reader.memory_left < BUFFER_SIZE ? reader.memory_left : BUFFER_SIZE;
  for (int i = 0; i < n; ++i) reader.buffer[i] = static_cast<unsigned char>(reader.memory[i]);
  reader.memory += n;
  reader.memory_left -= n;
  return n;
}

// Notes the line feed just taken: the next line begins after it.
inline void take_line_feed() {
  src_next_line();
  reader.prev_line_start = reader.line_start;
  reader.line_start = reader.position;
}

// read_char once the buffer is used up: the next read, or the end of the
// file, which passes on into the including file.
int read_char_refilled() {
  while (reader.place >= reader.fill) {
    if (reader.handle == NO_FILE) return END_OF_FILE;
    int n = refill();
    if (n > 0) {
      reader.fill = n;
      reader.place = 0;
      break;
    }
    // The end of the file, or a read error, which ends it the same way.
    close_handle(reader.handle);
    reader.handle = NO_FILE;
    reader.fill = 0;
    reader.place = 0;
    if (!reader.include_active) return END_OF_FILE;
    resume_including_file();
  }
  int c = reader.buffer[reader.place++];
  ++reader.position;
  if (c == '\n') take_line_feed();
  return c;
}

// The next character, 0..255, or END_OF_FILE once the top-level file has
// ended; the end of an include file passes on into the including file.
inline int read_char() {
  if (reader.place >= reader.fill) return read_char_refilled();
  int c = reader.buffer[reader.place++];
  ++reader.position;
  if (c == '\n') take_line_feed();
  return c;
}

// The loops below take characters straight from the buffer, as read_char
// would take them one by one, while the buffer holds them; at its end they
// go on through read_char, which reads on or passes into the including file.

// Takes the buffer's characters up to the next line feed, which is taken
// too; false when the buffer ran out first.
bool skip_line_in_buffer() {
  const int left = reader.fill - reader.place;
  if (left <= 0) return false;
  const void* feed = std::memchr(reader.buffer + reader.place, '\n', static_cast<size_t>(left));
  const int end = feed != nullptr ? static_cast<int>(static_cast<const unsigned char*>(feed) - reader.buffer) + 1 : reader.fill;
  reader.position += static_cast<uint32_t>(end - reader.place);
  reader.place = end;
  if (feed == nullptr) return false;
  take_line_feed();
  return true;
}

// Takes the blanks at the front of the buffer, stopping at the comment
// character.
void skip_white_in_buffer() {
  const int comment = reader.comment;
  int p = reader.place;
  while (p < reader.fill) {
    const int c = reader.buffer[p];
    if (class_of(c) != WHITE || c == comment) break;
    ++p;
    if (c == '\n') {
      reader.position += static_cast<uint32_t>(p - reader.place);
      reader.place = p;
      take_line_feed();
    }
  }
  reader.position += static_cast<uint32_t>(p - reader.place);
  reader.place = p;
}

// Appends to text, from length on, the word characters at the front of the
// buffer, skipping ignored ones, until another character, the end of the
// buffer or a full token; the new length.
int take_word_in_buffer(char* text, int length) {
  int p = reader.place;
  for (;;) {
    // A run of word characters, copied as they are tested.
    const int room = TOKEN_MAX - length;
    const int limit = reader.fill - p < room ? reader.fill : p + room;
    char* out = text + length;
    int q = p;
    for (; q < limit; ++q) {
      const unsigned char c = reader.buffer[q];
      if (class_of(c) != WORD) break;
      *out++ = static_cast<char>(c);
    }
    length += q - p;
    p = q;
    if (p == limit || class_of(reader.buffer[p]) != IGNORED) break;
    ++p;  // an ignored character inside the word
  }
  reader.position += static_cast<uint32_t>(p - reader.place);
  reader.place = p;
  return length;
}

// Adds count bytes to the string as written (-charset), as far as its room
// goes, which the stored bytes' limit keeps it within.
void keep_written(const unsigned char* bytes, int count) {
  StringConversion& w = reader.string;
  if (count > AS_WRITTEN_SIZE - 1 - w.written_length) count = AS_WRITTEN_SIZE - 1 - w.written_length;
  std::memcpy(w.as_written + w.written_length, bytes, static_cast<size_t>(count));
  w.written_length += count;
}

// The place of the source byte at offset, just read into a string: the
// offset, unless the string began in another file (an include file that
// ended inside it).
uint32_t byte_place(uint32_t offset) {
  return reader.places.in_include == reader.include_active ? offset : SOURCE_NO_PLACE;
}

// Stores byte c as the next character of a string into text at *length,
// and as written; while places are kept, as a byte that no single source
// byte spells (its caller gives a plain one its place).
void store_byte(char* text, int* length, int c) {
  if (reader.places.keep) reader.places.of[*length] = SOURCE_NO_PLACE;
  text[(*length)++] = static_cast<char>(c);
  if (reader.string.keep) {
    const unsigned char b = static_cast<unsigned char>(c);
    keep_written(&b, 1);
  }
}

// Appends to text, from length on, the characters at the front of the
// buffer that a quoted string opened by open keeps as they are, until a
// backslash, the closing quote, a line end, the end of the buffer or a full
// token, and with CONVERT a byte from 0x80 up; the new length.
template <bool CONVERT>
int take_string_in_buffer(char* text, int length, int open) {
  const int room = TOKEN_MAX - length;
  const int limit = reader.fill - reader.place < room ? reader.fill : reader.place + room;
  int p = reader.place;
  // STOP_SCAN characters at a time while none of them is a stop of any
  // string; the rest, and the ones that hold one, one at a time.
  while (p + STOP_SCAN <= limit && !any_string_stop<CONVERT>(reader.buffer + p)) p += STOP_SCAN;
  for (; p < limit; ++p) {
    const int c = reader.buffer[p];
    if (CONVERT && c >= 0x80) break;
    if (STRING_STOPS.stop[c] && (c == '\\' || c == open || c == '\r' || c == '\n')) break;
  }
  std::memcpy(text + length, reader.buffer + reader.place, static_cast<size_t>(p - reader.place));
  if (reader.string.keep) keep_written(reader.buffer + reader.place, p - reader.place);
  if (reader.places.keep)
    for (int i = 0; i < p - reader.place; i++)
      reader.places.of[length + i] = byte_place(reader.position + static_cast<uint32_t>(i));
  length += p - reader.place;
  reader.position += static_cast<uint32_t>(p - reader.place);
  reader.place = p;
  return length;
}

// Gives back c, the character read last, to be read again.
void unread_char(int c) {
  if (c == END_OF_FILE || reader.place == 0) return;
  --reader.place;
  --reader.position;
  if (c == '\n') {
    src_prev_line();
    reader.line_start = reader.prev_line_start;
  }
}

// Reads up to count digits of base (8 or 16) into an 8-bit value; the first
// character that is not a digit is given back.
int read_escape_number(int base, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    int c = read_char();
    if (c == END_OF_FILE) break;
    c = ch_to_upper(c);
    int digit;
    if (c >= '0' && c <= '7')
      digit = c - '0';
    else if (base == 16 && ch_is_xdigit(c))
      digit = ch_is_digit(c) ? c - '0' : c - 'A' + 10;
    else {
      unread_char(c);
      break;
    }
    value = (value * base + digit) & 0xFF;
  }
  return value;
}

// Reads the rest of the character that lead (from 0x80 up) begins in a file
// judged UTF-8, into bytes (room for 4) after it; the bytes it has. A byte
// that cannot follow is given back, and the end of the file ends it too.
int read_character(int lead, unsigned char* bytes) {
  bytes[0] = static_cast<unsigned char>(lead);
  const int want = charset_utf8_lead(bytes[0]);
  int n = 1;
  while (n < want) {
    const int c = read_char();
    if (c == END_OF_FILE) break;
    if (c < 0x80 || c > 0xBF) {
      unread_char(c);
      break;
    }
    bytes[n++] = static_cast<unsigned char>(c);
  }
  return n;
}

// Stores the character that lead begins as the byte of the code page, into
// text at *length. One the page cannot store is noted with its place, for
// the parser to report if the string is used, and a "?" holds its place.
// Bytes that are not a whole character after all (the file changed since it
// was judged) are stored as they are, as far as the string has room.
void take_character(int lead, char* text, int* length) {
  const int32_t offset = static_cast<int32_t>(reader.position - 1);
  const int32_t line_offset = static_cast<int32_t>(reader.line_start);
  unsigned char bytes[4];
  const int n = read_character(lead, bytes);
  uint32_t code_point = 0;
  if (charset_utf8_decode(bytes, n, &code_point) != n) {
    for (int i = 0; i < n && *length < TOKEN_MAX; i++) store_byte(text, length, bytes[i]);
    return;
  }
  StringConversion& w = reader.string;
  int stored = charset_from_unicode(settings().charset, code_point);
  if (stored < 0) {
    if (!w.unstorable) {
      w.unstorable = true;
      w.character = code_point;
      w.classic_line = src_line();
      w.place = src_place(offset, line_offset, n);
      name_keep(w.file, w.place.file);
      w.place.file = w.file;
    }
    stored = '?';
  }
  if (reader.places.keep) reader.places.of[*length] = SOURCE_NO_PLACE;
  text[(*length)++] = static_cast<char>(stored);
  w.converted = true;
  keep_written(bytes, n);
}

// Handles the escape after a backslash, storing into text at *length; false
// when the file ended right after the backslash (the string ends). With
// convert, a character from the upper half after it is that character,
// converted.
bool read_escape(char* text, int* length, bool convert) {
  int c = read_char();
  if (c == END_OF_FILE) {
    store_byte(text, length, '\\');
    return false;
  }
  if (convert && c >= 0x80) {
    take_character(c, text, length);
    return true;
  }
  c = ch_to_upper(c);
  int stored;
  switch (c) {
    case '\n':
      return true;
    case '\r':
      read_char();  // the line feed of a CR LF line end, or whatever follows
      return true;
    case 'A': stored = 7; break;
    case 'B': stored = 8; break;
    case 'F': stored = 12; break;
    case 'L':
    case 'N': stored = 10; break;
    case 'R': stored = 13; break;
    case 'T': stored = 9; break;
    case 'V': stored = 11; break;
    case 'X': stored = read_escape_number(16, 2); break;
    default:
      if (ch_is_digit(c)) {
        // The digit begins the number; an 8 or 9 is given back and gives 0.
        unread_char(c);
        stored = read_escape_number(8, 3);
      } else {
        stored = c;  // quotes, backslash and every other character as is
      }
      break;
  }
  store_byte(text, length, stored);
  return true;
}

// Marks the character read last as the first of an item. A line feed (which
// begins a token of white space after ignored characters) stands on the
// line it ends.
void item_begin() {
  const uint32_t at = reader.position - 1;
  if (at < reader.line_start)
    src_item_begin_at_feed(static_cast<int32_t>(at), static_cast<int32_t>(reader.prev_line_start));
  else
    src_item_begin(static_cast<int32_t>(at), static_cast<int32_t>(reader.line_start));
}

// Tells an observer of the item read last, at the place it was marked.
void tell_item(int kind, const char* text) {
  if (!events_listening()) return;
  const DiagPlace& p = src_item_place();
  const ItemPlace place = {p.file, static_cast<uint32_t>(p.line_offset + p.column - 1), p.line, p.column, p.length};
  events_item(kind, text, place);
}

// Reports a warning of the reader about the item being read: format with
// its one number (or none), then, in the classic shape, tail with the line
// and the file reached.
void reader_warning(const char* format, const char* tail) {
  src_item_end(static_cast<int32_t>(reader.position));
  const auto tail_list = msg_args(src_line(), src_file_name());
  const MsgArgList tail_args = tail_list.list();
  diag_report_list(DIAG_WARNING, diag_with_tail(diag_classic(DIAG_STDOUT), tail, &tail_args), src_item_place(), format,
                   msg_args(TOKEN_LIMIT_SHOWN).list());
}

constexpr char STRING_TAIL[] = "String was on line %d of file %s.\n";

// The place of the character read last, c: on the current line, or for a
// line feed on the line it ends.
DiagPlace place_of_last(int c) {
  if (c != '\n') return src_place(static_cast<int32_t>(reader.position - 1), static_cast<int32_t>(reader.line_start), 1);
  DiagPlace at = src_place(static_cast<int32_t>(reader.position - 1), static_cast<int32_t>(reader.prev_line_start), 1);
  at.line--;
  return at;
}

// Reads a quoted string opened by the byte open into text. Its characters
// are converted while the file being read is (a string may run on from an
// include file into the file that includes it); a string opened by a byte
// of the upper half is read as bytes, so that -charset never moves the end
// of an item.
//
// A string that runs on over a line end is told to the position, and the
// place of its first line end kept: its closing quote there is the fix-it
// of the report of that line end, and of the report under -strict of a
// string left open. Only the first string of a compile left open gets it:
// after that one the quotes may pair otherwise than the writer meant.
void read_string(char* text, int open) {
  int length = 0;
  bool ran_on = false;     // a line end of the string was reported
  DiagPlace close = {};    // where the closing quote mends it, when close_known
  bool close_known = false;
  const bool closable = !reader.closing_offered;
  const char quote[2] = {static_cast<char>(open), '\0'};
  StringConversion& w = reader.string;
  // Kept also for the fix-it of a ^! label not found (escapes.h).
  reader.places.keep = events_listening() || diag_notes_wanted(DIAG_ERROR);
  reader.places.in_include = reader.include_active;
  if (w.keep) {
    w.converted = false;
    w.unstorable = false;
    w.written_length = 0;
  }
  for (;;) {
    const bool convert = reader.convert && open < 0x80;
    length = convert ? take_string_in_buffer<true>(text, length, open) : take_string_in_buffer<false>(text, length, open);
    int c = read_char();
    if (c == END_OF_FILE) {
      src_item_end(static_cast<int32_t>(reader.position));
      if (!ran_on && closable && src_item_in_file_read()) {
        close = src_place(static_cast<int32_t>(reader.position), static_cast<int32_t>(reader.line_start), 0);
        close.length = 0;
        close_known = true;
        reader.closing_offered = true;
      }
      strict_string_unclosed(close_known ? &close : nullptr, open);
      break;
    }
    if (length == TOKEN_MAX) {
      if (diag_notes_wanted(DIAG_WARNING)) {
        const DiagPlace cut = place_of_last(c);
        diag_note(&cut, "the string was cut here: this character is dropped, and what follows is read as source text");
      }
      reader_warning("Quoted string too long (over %d characters).\n", STRING_TAIL);
      // The character just read is dropped whole.
      unsigned char rest[4];
      if (convert && c >= 0x80) read_character(c, rest);
      break;
    }
    if (c == '\\') {
      if (!read_escape(text, &length, convert)) {
        src_item_end(static_cast<int32_t>(reader.position));
        strict_string_unclosed(close_known ? &close : nullptr, open);
        break;
      }
    } else if (c == open) {
      break;
    } else if (c == '\r' || c == '\n') {
      if (!ran_on) {
        ran_on = true;
        src_item_ran_on();
        if (closable && src_item_in_file_read()) {
          close = place_of_last(c);
          close.length = 0;
          close_known = true;
          reader.closing_offered = true;
          diag_fixit(close, quote);
        }
      }
      reader_warning("Quoted string contains newline.\n", STRING_TAIL);
    } else if (convert && c >= 0x80) {
      take_character(c, text, &length);
    } else {
      store_byte(text, &length, c);
      if (reader.places.keep) reader.places.of[length - 1] = byte_place(reader.position - 1);
    }
  }
  text[length] = 0;
  if (w.keep) w.as_written[w.written_length] = 0;
  reader.places.length = length;
}

// What read_token found.
enum TokenFound : unsigned char {
  FOUND_TOKEN,        // a token, in the text
  FOUND_END,          // only ignored characters before the end of the source
  FOUND_INCLUDE_END,  // only ignored characters before the end of the include file
};

// Reads a token beginning with c into text. Ignored characters where it
// begins that run into the end of an include file end there, as at the end
// of the source: the character after them, the including file's, is given
// back to be skipped as usual.
TokenFound read_token(char* text, int c) {
  const bool in_include = reader.include_active;
  while (c != END_OF_FILE && class_of(c) == IGNORED) {
    c = read_char();
    if (in_include && !reader.include_active) {
      unread_char(c);
      return FOUND_INCLUDE_END;
    }
  }
  if (c == END_OF_FILE) return FOUND_END;
  item_begin();
  if (class_of(c) == SEPARATOR) {
    text[0] = static_cast<char>(c);
    text[1] = 0;
    src_item_end(static_cast<int32_t>(reader.position));
    return FOUND_TOKEN;
  }
  CharClass run = class_of(c);
  int length = 0;
  for (;;) {
    text[length++] = static_cast<char>(c);
    if (run == WORD) length = take_word_in_buffer(text, length);
    if (length == TOKEN_MAX) {
      if (diag_notes_wanted(DIAG_WARNING)) {
        const DiagPlace cut = src_place(static_cast<int32_t>(reader.position), static_cast<int32_t>(reader.line_start), 1);
        diag_note(&cut, "the token was cut here: what follows is read as the next item");
      }
      reader_warning("Token too long (over %d characters).\n", "Token was on line %d of file %s.\n");
      break;
    }
    do c = read_char();
    while (c != END_OF_FILE && class_of(c) == IGNORED);
    if (c == END_OF_FILE) break;
    if (class_of(c) != run) {
      unread_char(c);
      break;
    }
  }
  text[length] = 0;
  src_item_end(static_cast<int32_t>(reader.position));
  return FOUND_TOKEN;
}

// Closes whatever an earlier compile left open, such as the including file
// of an include that failed to open, and forgets the including file.
void drop_files() {
  close_handle(reader.handle);
  reader.handle = NO_FILE;
  if (reader.include_active) close_handle(reader.saved.handle);
  reader.include_active = false;
  // Field by field: the copy of a whole record would write its buffers.
  reader.saved.line = 1;
  reader.saved.handle = NO_FILE;
  reader.saved.position = 0;
  reader.saved.line_start = 0;
  reader.saved.rest_count = 0;
  reader.saved.memory_base = nullptr;
  reader.saved.memory_total = 0;
  reader.saved.convert = false;
  reader.saved.copy_used = 0;
  reader.saved.name[0] = 0;
  reader.copy.used = 0;
}

// Copies the file being read, which cannot seek, into what is left of the
// copy area, which it is read from from then on, and has judge judge it;
// true when the file ended in the copy.
bool copy_file(CharsetJudge* judge) {
  CopyArea& area = reader.copy;
  const int start = area.used;
  int end = start;
  bool ended = false;
  while (end < COPY_SIZE) {
    const int room = COPY_SIZE - end < COPY_READ ? COPY_SIZE - end : COPY_READ;
    const int n = read_handle(reader.handle, area.bytes + end, room);
    if (n <= 0) {
      ended = true;
      break;
    }
    end += n;
  }
  charset_judge_feed(judge, area.bytes + start, end - start);
  area.used = end;
  reader.memory_base = reinterpret_cast<const char*>(area.bytes + start);
  reader.memory_total = end - start;
  reader.memory = reader.memory_base;
  reader.memory_left = reader.memory_total;
  return ended;
}

// Warns (-warn) that the file just opened is not UTF-8, at its first byte
// that is not.
void warn_not_utf8(const CharsetJudge& judge) {
  if (!settings().warn) return;
  const char* name = src_file_name();
  const DiagPlace at = {name, judge.bad_line, static_cast<int>(judge.bad_offset - judge.bad_line_start + 1), 1,
                        static_cast<int32_t>(judge.bad_line_start)};
  const char* format = name[0] != '\0' ? "file '%s' is not UTF-8 text; its bytes are stored as they are.\n"
                                       : "standard input is not UTF-8 text; its bytes are stored as they are.\n";
  diag_report_list(DIAG_WARNING,
                   diag_warning_word(diag_classic_at(DIAG_STDERR, name, static_cast<uint16_t>(judge.bad_line))), at,
                   format, msg_args(name).list());
}

// With -charset, judges the file just opened as a whole: its strings are
// converted when it is UTF-8 and read as bytes, with a warning, when it is
// not. A file that seeks is read through once and read again from its
// start; one that cannot is copied (copy_file).
void judge_file() {
  reader.convert = false;
  reader.string.keep = settings().charset != nullptr;
  if (!reader.string.keep) return;
  CharsetJudge judge;
  charset_judge_start(&judge);
  bool whole = true;
  if (reader.handle == IN_MEMORY) {
    charset_judge_feed(&judge, reinterpret_cast<const unsigned char*>(reader.memory_base), reader.memory_total);
  } else if (file_seek(reader.handle, 0, FILE_SEEK_START) == 0) {
    for (;;) {
      const int n = read_handle(reader.handle, reader.buffer, BUFFER_SIZE);
      if (n <= 0) break;
      charset_judge_feed(&judge, reader.buffer, n);
      if (judge.bad) break;
    }
    file_seek(reader.handle, 0, FILE_SEEK_START);
  } else {
    whole = copy_file(&judge);
  }
  // A copy cut by its room may end inside a character.
  if (whole ? charset_judge_end(&judge) : !judge.bad) {
    reader.convert = true;
    return;
  }
  warn_not_utf8(judge);
}

// Reads text of length bytes in memory as the file being read, under name.
void open_memory(const char* name, const char* text, int length) {
  reader.handle = IN_MEMORY;
  reader.memory = text;
  reader.memory_base = text;
  reader.memory_total = length > 0 ? length : 0;
  reader.memory_left = reader.memory_total;
  reader.convert = false;
  read_from_start();
  src_set_place(name, 1);
}

// Opens the include file name where the search finds it (include_path.h),
// clearing the line, position and comment character; the messages show the
// path that was opened.
bool open_include(const char* name) {
  reader.handle = NO_FILE;
  src_set_place(src_file_name(), 1);
  read_from_start();
  forget_memory();
  // A caller that sets where the files are found reads only regular files:
  // a pipe could keep it waiting for ever, a device read its own input.
  const int h = include_path_open(name, reader.saved.name, reader.files != nullptr ? reader.files->base : nullptr,
                                  reader.files != nullptr ? FILE_READ_REGULAR : FILE_READ_ONLY);
  if (h < 0) return false;
  reader.handle = h;
  src_set_place(file_opened_name(), 1);
  return true;
}

// The include file just opened, read from the text that the caller holds
// for it when it holds one.
void take_held_text() {
  const char* text = nullptr;
  int length = 0;
  if (reader.files == nullptr || reader.files->text == nullptr || !reader.files->text(src_file_name(), &text, &length))
    return;
  close_handle(reader.handle);
  open_memory(src_file_name(), text, length);
}

// A word that lies whole in the buffer, ended there by a character that is
// neither a word character nor an ignored one, and shorter than a full
// token: taken at once into record, with its place for the messages and the
// observer, as read_token would take it (which gives the ending character
// back). False, with nothing taken, for anything else, which goes the
// usual way.
bool take_whole_word(TokenRecord* record) {
  const int start = reader.place;
  if (start >= reader.fill) return false;
  const int first = reader.buffer[start];
  if (first == reader.comment || class_of(first) != WORD) return false;
  int p = start + 1;
  while (p < reader.fill && class_of(reader.buffer[p]) == WORD) ++p;
  const int n = p - start;
  if (p == reader.fill || class_of(reader.buffer[p]) == IGNORED || n >= TOKEN_MAX) return false;
  std::memcpy(record->text, reader.buffer + start, static_cast<size_t>(n));
  record->text[n] = 0;
  record->kind = TOKEN_WORD;
  const uint32_t offset = reader.position;  // where the item begins
  reader.place = p;
  reader.position += static_cast<uint32_t>(n);
  src_item_whole(static_cast<int32_t>(offset), static_cast<int32_t>(reader.line_start), static_cast<int32_t>(reader.position));
  tell_item(TOKEN_WORD, record->text);
  return true;
}

// Fills record as the end of the source.
int end_record(TokenRecord* record) {
  record->kind = TOKEN_END;
  record->text[0] = 0;
  return TOKEN_END;
}

}  // namespace

void source_reset() {
  drop_files();
  reader.refused = false;
  reader.closing_offered = false;
  reader.memory = nullptr;
  reader.memory_left = 0;
  reader.memory_base = nullptr;
  reader.memory_total = 0;
  reader.convert = false;
  reader.string.keep = false;
  reader.string.converted = false;
  reader.string.unstorable = false;
  read_from_start();
  src_reset();
}

bool source_open(const char* name) {
  drop_files();
  reader.refused = false;
  if (!open_file(name)) return false;
  // The dependency file names the source as it was found on disk.
  if (name[0] != 0) deps_note_source(file_opened_name());
  judge_file();
  return true;
}

bool source_open_memory(const char* name, const char* text, int length) {
  source_reset();
  open_memory(name, text, length);
  judge_file();
  return true;
}

bool source_include(const char* name) {
  if (reader.include_active) return false;  // one level only; the parser refuses more
  // A source in memory includes nothing, unless the caller set where its
  // files are found.
  if (reader.handle == IN_MEMORY && reader.files == nullptr) return false;
  name_keep(reader.saved.name, src_file_name());
  reader.saved.line = static_cast<uint16_t>(src_line());
  reader.saved.handle = reader.handle;
  reader.saved.position = reader.position;
  reader.saved.line_start = reader.line_start;
  reader.saved.rest_count = reader.fill - reader.place;
  for (int i = 0; i < reader.saved.rest_count; ++i) reader.saved.rest[i] = reader.buffer[reader.place + i];
  reader.saved.memory_base = reader.memory_base;
  reader.saved.memory_total = reader.memory_total;
  reader.saved.convert = reader.convert;
  reader.saved.copy_used = reader.copy.used;
  reader.include_active = true;
  if (name[0] == 0) {
    // Standard input, which a caller that sets where the files are found
    // (and talks on standard input) never gives.
    if (reader.files != nullptr) {
      reader.handle = NO_FILE;
      return false;
    }
    if (!open_file(name)) return false;
    events_include_opened(name, src_file_name());
    judge_file();
    return true;
  }
  // The messages from inside the include file and the dependency file name
  // the path that was opened, however it was found.
  if (!open_include(name)) return false;
  if (!distinct_include(reader.handle)) {
    reader.refused = true;
    return false;
  }
  deps_note_include(file_opened_name());
  take_held_text();
  events_include_opened(name, src_file_name());
  judge_file();
  return true;
}

bool source_include_refused() { return reader.refused; }

const char* source_string_as_written() { return reader.string.converted ? reader.string.as_written : nullptr; }

bool source_string_storable() {
  const StringConversion& w = reader.string;
  if (!w.unstorable) return true;
  char shown[CHARSET_DESCRIBE_SIZE];
  charset_describe(w.character, shown);
  // The nearest text the page has for it, when there is one, mends it.
  char nearest[DIAG_FIXIT_TEXT];
  if (diag_notes_wanted(DIAG_ERROR) && charset_nearest(settings().charset, w.character, nearest, sizeof nearest) > 0) {
    diag_note(nullptr, "write '%s' in its place, which code page %s has", nearest, charset_name(settings().charset));
    diag_fixit(w.place, nearest);
  }
  diag_report_list(DIAG_ERROR, diag_classic_at(DIAG_STDERR, w.file, w.classic_line), w.place,
                   "character %s cannot be stored in code page %s.\n",
                   msg_args(shown, charset_name(settings().charset)).list());
  return false;
}

SourceClass source_class(int c) {
  static_assert(int{SEPARATOR} == SOURCE_SEPARATOR && int{IGNORED} == SOURCE_IGNORED && int{QUOTE} == SOURCE_QUOTE &&
                    int{WHITE} == SOURCE_WHITE && int{WORD} == SOURCE_WORD,
                "the classes told are the reader's own");
  return static_cast<SourceClass>(class_of(c));
}

bool source_identify(FileId* id) { return reader.handle >= 0 && file_identify_handle(reader.handle, id); }

void source_set_files(const SourceFiles* files) { reader.files = files; }

bool source_in_include() { return reader.include_active; }

uint32_t source_string_place(int index) {
  const StringPlaces& p = reader.places;
  return p.keep && index >= 0 && index < p.length ? p.of[index] : SOURCE_NO_PLACE;
}

void source_set_comment(int ch) { reader.comment = ch == 0 ? NO_COMMENT : (ch & 0xFF); }

int token_next(TokenRecord* record) {
  if (reader.handle == NO_FILE) return end_record(record);
  int c;
  for (;;) {
    skip_white_in_buffer();
    if (take_whole_word(record)) return TOKEN_WORD;
    c = read_char();
    if (c == END_OF_FILE) return end_record(record);
    if (c == reader.comment) {
      if (events_listening()) events_comment(src_file_name(), reader.position - 1);
      if (skip_line_in_buffer()) continue;
      do c = read_char();
      while (c != END_OF_FILE && c != '\n');
      if (c == END_OF_FILE) return end_record(record);
      continue;
    }
    if (class_of(c) != WHITE) break;
  }
  if (class_of(c) == QUOTE) {
    record->kind = TOKEN_STRING;
    item_begin();
    read_string(record->text, c);
    src_item_end(static_cast<int32_t>(reader.position));
    tell_item(TOKEN_STRING, record->text);
    return TOKEN_STRING;
  }
  record->kind = TOKEN_WORD;
  switch (read_token(record->text, c)) {
    case FOUND_TOKEN:
      tell_item(TOKEN_WORD, record->text);
      return TOKEN_WORD;
    case FOUND_END: return end_record(record);
    // The skip goes on in the including file; the include has ended, so
    // this call goes no deeper.
    case FOUND_INCLUDE_END: return token_next(record);
  }
  return end_record(record);
}

void source_close() {
  close_handle(reader.handle);
  reader.handle = NO_FILE;
  reader.fill = 0;
  reader.place = 0;
  // A compile that stopped inside an include file leaves its including
  // file waiting: close that too, so that no handle outlives the compile.
  // The place stays saved, so the messages still name the include file.
  if (reader.include_active) {
    close_handle(reader.saved.handle);
    reader.saved.handle = NO_FILE;
  }
}
