// Shared pieces of the in-process tests: the formatter's output taken into
// strings, runs of tabforge_main, what a compile built in memory, the name
// fields of the settings, and the set-up of the modules of a compile.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings.h"
#include "token.h"

// What reached standard output (handle 1) while a capture was on.
extern std::string g_out;
// What reached standard error (handle 2) while a capture was on.
extern std::string g_err;

// Empties g_out and g_err and sends the formatter's output there for its
// lifetime; the real writer is back after it.
class OutputCapture {
 public:
  OutputCapture();
  ~OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;
};

// Runs tabforge_main in this process on "tabforge" and args, its output
// dropped; the settings point into a copy of the arguments that lasts until
// the next run. Its exit status.
int run_tabforge_main(const std::vector<std::string>& args);

// One in-process run of tabforge, its outputs taken.
struct InRun {
  int status;       // what tabforge_main returned
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs tabforge_main as run_tabforge_main does, with an OutputCapture on
// for the run in place of dropping the output: its status and outputs.
InRun tabforge(const std::vector<std::string>& args);

// The image built so far, as the resource file would hold it.
std::string image_bytes();
// The header lines of the last compile in memory.
std::string memory_header_lines();

// Fills a name field of the settings with name when it fits with its
// terminator; false, the field untouched, when it does not.
bool set_name(char (&field)[sizeof Settings::header_name], const std::string& name);

// text as the formatter writes it: every line feed after a carriage return.
std::string crlf(const std::string& text);

// The source position as the messages show it when no source is open.
std::string position_prefix();

// A text in a buffer as large as the token record, filled behind its
// terminator, as the tokenizer hands it to the statement handlers.
struct TokenText {
  char buf[TOKEN_RECORD_SIZE];  // the text, its terminator and the fill
  explicit TokenText(const std::string& s);
};

// Base of the fixtures that drive the modules of a compile in process. Its
// set-up captures the output, makes a scratch directory and starts a fresh
// compile there; its tear-down resets the compile, empties the settings and
// gives the writer back.
class CompileTest : public ::testing::Test {
 protected:
  explicit CompileTest(const char* stem) : stem_(stem) {}
  void SetUp() override;
  void TearDown() override;

  // Starts a fresh compile, also for the next case of a table: every
  // module reset through compile_reset, the output taken so far dropped,
  // the settings emptied but for configuration 'a', and <stem>.src (one
  // empty line) opened.
  void fresh_compile();

  // Names <stem>.ri and <stem>.h, the header written afresh, opens both and
  // resets the parser.
  void open_outputs();
  // (Re)opens the source file with content; its rest is what the skip
  // selectors read and its position is what the messages name.
  void open_source(const std::string& content);
  // The "name line 1: " prefix of a message at the first line of the source.
  std::string at() const { return src_ + " line 1: "; }

  std::string dir_;                       // scratch directory of the test
  std::string src_;                       // the source file
  const char* stem_;                      // name of the files without extension
  std::optional<OutputCapture> capture_;  // on from set-up to tear-down
};
