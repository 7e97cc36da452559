// The proof of a layout: the compiles of the original and of the laid-out
// text, configuration by configuration, and the comparison of what they
// build and say.
#include "canon_proof.h"

#include <cstdint>
#include <cstring>

#include "canon_items.h"
#include "compile.h"
#include "diag.h"
#include "fmt.h"
#include "header.h"
#include "image.h"
#include "reader.h"
#include "resformat.h"
#include "settings.h"
#include "text.h"
#include "warn.h"

namespace {

constexpr int LOG_SIZE = 64 * 1024;  // bytes of messages kept word for word; the rest by digest
constexpr int ERROR_TEXT_SIZE = 200;  // bytes of the first error kept for the reason
constexpr char STAND_IN[] = "x";      // the code page and the language when none is given
constexpr int LETTERS = 26;           // the configurations a to z
constexpr int ENTRY_SIZE = 8192 + 2;  // a message's severity, its longest text and its terminator

// The messages of a compile: severity byte, text and a zero byte each, as
// long as they fit, then a digest of the rest.
struct MessageLog {
  char text[LOG_SIZE];  // the messages kept
  int length;           // bytes of text in use
  bool full;            // a message did not fit: it and all after it are in rest
  uint64_t rest;        // digest of the messages after the full log
  int count;            // messages in all
};

// What the compile of the original built for one configuration.
struct Baseline {
  bool compiled;                            // it compiled
  unsigned char image[RESFILE_MAX_SIZE];    // its resource image
  int image_length;                         // bytes of image
  char header[HEADER_MEMORY_SIZE];          // its header lines
  int header_length;                        // bytes of header
  MessageLog log;                           // its messages
  bool error;                               // it reported an error
  int error_line;                           // the line of its first error, 0 for none
  char error_text[ERROR_TEXT_SIZE];         // the text of its first error
};

struct ProofState {
  CproofSource source;         // the original
  Baseline original;           // what it built for the configuration being compared
  uint32_t named;              // bit c - 'a' for each configuration the selectors named
  bool comparing;              // the messages go against original.log
  int cursor;                  // while comparing: the next kept message
  bool differs;                // while comparing: a message was not the one kept
  uint64_t rest;               // while comparing: the digest past the kept messages
  int count;                   // while comparing: messages in all
  char entry[ENTRY_SIZE];      // the message being taken, as the log holds it
  Settings saved;              // the settings of the caller
  MsgWriteFn writer;           // the writer of the caller's messages
};

ProofState proof = {};

uint64_t digest(uint64_t h, const char* bytes, int n) {
  for (int i = 0; i < n; i++) h = (h ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
  return h;
}

constexpr uint64_t DIGEST_START = 14695981039346656037ull;

// A message as the log holds it: severity byte, text, zero byte; its length.
int entry_of(const Diagnostic& d, char* entry, int size) {
  entry[0] = d.severity == DIAG_ERROR ? 'E' : 'W';
  int n = 1;
  for (const char* p = d.text; *p != '\0' && n < size - 1; p++) entry[n++] = *p;
  entry[n++] = '\0';
  return n;
}

void record(const Diagnostic& d, const char* entry, int n) {
  Baseline& b = proof.original;
  MessageLog& log = b.log;
  log.count++;
  if (!log.full && n <= LOG_SIZE - log.length) {
    std::memcpy(log.text + log.length, entry, static_cast<size_t>(n));
    log.length += n;
  } else {
    log.full = true;
    log.rest = digest(log.rest, entry, n);
  }
  if (d.severity == DIAG_ERROR && !b.error) {
    b.error = true;
    b.error_line = d.file != nullptr ? d.line : 0;
    text_copy_cut(b.error_text, sizeof b.error_text, d.text);
  }
}

void compare(const char* entry, int n) {
  const MessageLog& log = proof.original.log;
  proof.count++;
  if (proof.differs) return;
  if (proof.cursor < log.length) {
    if (n > log.length - proof.cursor || std::memcmp(log.text + proof.cursor, entry, static_cast<size_t>(n)) != 0) {
      proof.differs = true;
      return;
    }
    proof.cursor += n;
  } else if (log.full) {
    proof.rest = digest(proof.rest, entry, n);
  } else {
    proof.differs = true;
  }
}

// The sink of the proof's compiles.
void on_diagnostic(const Diagnostic& d) {
  const int n = entry_of(d, proof.entry, ENTRY_SIZE);
  if (proof.comparing)
    compare(proof.entry, n);
  else
    record(d, proof.entry, n);
}

// Where the proof's compiles find their include files when the caller
// names no way of its own: as a compile does,
// from the current directory (then beside the text and in the -i
// directories), read from disk; only regular files, since each is read
// once for every compile of the proof.
const SourceFiles INCLUDES = {nullptr, nullptr};

// A writer that drops what the compiles print.
int discard(int, const void*, int count) { return count; }

void enter() {
  proof.saved = settings();
  proof.writer = msg_set_writer(discard);
  diag_set_sink(on_diagnostic);
  source_set_files(proof.source.files != nullptr ? proof.source.files : &INCLUDES);
}

void leave() {
  citem_stop();
  source_set_files(nullptr);
  diag_set_sink(nullptr);
  msg_set_writer(proof.writer);
  settings_edit() = proof.saved;
}

// Compiles text for configuration config with the settings of the proof.
bool compile_for(const char* text, int length, char config) {
  settings_reset();
  Settings& s = settings_edit();
  s.config_char = config;
  s.new_header = true;
  s.warn = true;
  s.strict = true;
  s.glyph_check = true;
  s.quiet = true;
  // The include files are looked for where the caller's compiles look.
  for (int i = 0; i < proof.saved.include_dir_count; i++) s.include_dirs[i] = proof.saved.include_dirs[i];
  s.include_dir_count = proof.saved.include_dir_count;
  s.code_page = proof.source.code_page != nullptr ? proof.source.code_page : STAND_IN;
  s.language = proof.source.language != nullptr ? proof.source.language : STAND_IN;
  s.charset = proof.source.charset;
  return compile_memory(proof.source.name, text, length);
}

// Compiles the original for config into the baseline.
void read_original(char config) {
  Baseline& b = proof.original;
  b.log.length = 0;
  b.log.full = false;
  b.log.rest = DIGEST_START;
  b.log.count = 0;
  b.error = false;
  b.error_line = 0;
  b.error_text[0] = '\0';
  proof.comparing = false;
  b.compiled = compile_for(proof.source.text, proof.source.length, config);
  b.image_length = image_position() < RESFILE_MAX_SIZE ? image_position() : RESFILE_MAX_SIZE;
  std::memcpy(b.image, image_data(), static_cast<size_t>(b.image_length));
  int length = 0;
  const char* lines = compile_memory_header(&length);
  b.header_length = length < HEADER_MEMORY_SIZE ? length : HEADER_MEMORY_SIZE;
  std::memcpy(b.header, lines, static_cast<size_t>(b.header_length));
  proof.named |= warn_named_configurations();
}

// True when the laid-out text compiles for config as the original did.
bool same_for(const char* text, int length, char config) {
  const Baseline& b = proof.original;
  proof.comparing = true;
  proof.cursor = 0;
  proof.differs = false;
  proof.rest = DIGEST_START;
  proof.count = 0;
  const bool compiled = compile_for(text, length, config);
  proof.comparing = false;
  int header_length = 0;
  const char* header = compile_memory_header(&header_length);
  return compiled == b.compiled && image_position() == b.image_length &&
         std::memcmp(image_data(), b.image, static_cast<size_t>(b.image_length)) == 0 &&
         header_length == b.header_length && std::memcmp(header, b.header, static_cast<size_t>(header_length)) == 0 &&
         !proof.differs && proof.cursor == b.log.length && proof.count == b.log.count && proof.rest == b.log.rest;
}

// The reason of an original that does not compile for config.
void not_compiling(char config, char* reason, int size) {
  const Baseline& b = proof.original;
  char which[32] = "";
  if (proof.named != 0) msg_format(which, sizeof which, " for configuration %c", config);
  // The message's own full stop goes; the reason has one after it.
  char text[ERROR_TEXT_SIZE];
  text_copy_cut(text, sizeof text, b.error_text);
  const size_t n = std::strlen(text);
  if (n > 0 && text[n - 1] == '.') text[n - 1] = '\0';
  if (!b.error)
    msg_format(reason, static_cast<size_t>(size), "it does not compile%s", which);
  else if (b.error_line > 0)
    msg_format(reason, static_cast<size_t>(size), "it does not compile%s (line %l: %s)", which, b.error_line, text);
  else
    msg_format(reason, static_cast<size_t>(size), "it does not compile%s (%s)", which, text);
}

// The next configuration of the proof after those in done, or 0.
char next_config(uint32_t done) {
  for (int c = 0; c < LETTERS; c++)
    if ((proof.named & (1u << c)) != 0 && (done & (1u << c)) == 0) return static_cast<char>('a' + c);
  return 0;
}

}  // namespace

bool cproof_read(const CproofSource& source, char* reason, int size) {
  proof.source = source;
  proof.named = 0;
  enter();
  citem_collect();
  read_original('a');
  leave();
  if (!proof.original.compiled) {
    not_compiling('a', reason, size);
    return false;
  }
  if (citem_overflowed()) {
    msg_format(reason, static_cast<size_t>(size), "it has more than %l items", CITEM_MAX);
    return false;
  }
  return true;
}

bool cproof_compare(const char* text, int length, char* reason, int size) {
  // A text that is the original needs no compile of its own, but the
  // original must still compile for every configuration.
  const bool identical = length == proof.source.length &&
                         (length == 0 || std::memcmp(text, proof.source.text, static_cast<size_t>(length)) == 0);
  enter();
  // Configuration a: its original was compiled by cproof_read.
  citem_check();
  bool same = identical || same_for(text, length, 'a');
  citem_stop();
  const bool same_items = identical || citem_same();
  uint32_t done = 1u;
  char config = 'a';
  while (same) {
    config = next_config(done);
    if (config == 0) break;
    done |= 1u << (config - 'a');
    read_original(config);
    if (!proof.original.compiled) {
      leave();
      not_compiling(config, reason, size);
      return false;
    }
    same = identical || same_for(text, length, config);
  }
  leave();
  if (!same) {
    msg_format(reason, static_cast<size_t>(size), "the layout would change what configuration %c compiles", config);
    return false;
  }
  if (!same_items) {
    text_copy_cut(reason, static_cast<size_t>(size), "the layout would change a token or a string");
    return false;
  }
  return true;
}
