// The compile pipeline: the reset of every module of a compile, the token
// loop that feeds the reader's items to the parser, and the two ways a
// compile runs: from the source file to the output files with the summary
// line, or from text in memory to an image and header lines in memory.
#include "compile.h"

#include "build_options.h"
#include "diag.h"
#include "file.h"
#include "fmt.h"
#include "glyphs.h"
#include "header.h"
#include "image.h"
#include "labels.h"
#include "parser.h"
#include "reader.h"
#include "settings.h"
#include "token.h"
#include "warn.h"

namespace {

// What a compile owns beyond the modules' own state.
struct CompileState {
  TokenRecord record;                      // the token record of the compile
  char header_memory[HEADER_MEMORY_SIZE];  // header lines of compile_memory
};

CompileState pipeline;

// The token loop of a compile once the source, the header file and the
// image are open, then the closes and the image write; true when the
// source was read to its end and the image written.
bool compile_tokens() {
  source_set_comment('#');

  int result = PARSE_GO_ON;
  while (result == PARSE_GO_ON) {
    char* text = pipeline.record.text;
    switch (token_next(&pipeline.record)) {
      case TOKEN_END: result = PARSE_END; break;
      case TOKEN_STRING: result = parse_string(text); break;
      case TOKEN_WORD: result = parse_token(text); break;
      default: result = PARSE_ERROR; break;
    }
  }
  if (result == PARSE_END) {
    warn_compile_end();
    header_warn_rest();
  }

  source_close();
  header_close();
  if (!image_write()) return false;
  return result == PARSE_END;
}

void print_summary() {
  msg_print("%d tables, largest has %d entries, %d entries, %d labels, %d bytes\n", image_open_table(),
            image_largest(), image_total(), label_count(), image_position());
}

}  // namespace

void compile_reset() {
  source_reset();
  parser_reset();
  label_reset();
  header_reset();
  glyph_reset();
  image_reset();
  image_set_memory(false);
  header_set_memory(nullptr, 0);
  buildopt_reset();
  warn_reset();
  diag_reset();
}

bool compile_source() {
  compile_reset();
  if (!source_open(settings().source_name)) {
    diag_error("Cannot open the source file '%s'.\n", settings().source_name);
    return false;
  }
  // Nothing is created before the outputs are known to be other files.
  FileId source;
  if (!buildopt_start(source_identify(&source) ? &source : nullptr)) {
    source_close();
    return false;
  }
  if (!header_open()) return false;
  if (!image_create()) {
    // The header file is closed here, as every other path closes it.
    // Without -ifchanged it keeps what was written; with it, the close ends
    // the header's replacement, and the failed compile then drops it, so
    // the old header file stays as it was.
    header_close();
    return false;
  }
  if (!compile_tokens()) return false;
  if (!buildopt_finish()) return false;
  if (!settings().quiet) print_summary();
  return true;
}

bool compile_memory(const char* name, const char* text, int length) {
  compile_reset();
  source_open_memory(name, text, length);
  image_set_memory(true);
  header_set_memory(pipeline.header_memory, sizeof pipeline.header_memory);
  bool done = header_open() && image_create() && compile_tokens();
  // The image and the header lines stay for the caller; the files are
  // back for the next compile.
  image_set_memory(false);
  header_set_memory(nullptr, 0);
  return done;
}

const char* compile_memory_header(int* length) {
  *length = header_memory_length();
  return pipeline.header_memory;
}
