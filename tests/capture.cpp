/*
 * Routes the formatter's output through a replaceable writer into two shared strings, and drives
 * the compile modules and tabforge_main in process. A capture empties both strings when it starts,
 * and its end sets the writer to null instead of restoring an earlier one, so captures do not
 * nest. The fixture turns its capture on first, then resets the modules and settings, and opens a
 * source last.
 */
#include "capture.h"

#include <cstring>

#include "compile.h"
#include "driver.h"
#include "e2e.h"
#include "fmt.h"
#include "glyphs.h"
#include "header.h"
#include "image.h"
#include "labels.h"
#include "parser.h"
#include "position.h"
#include "reader.h"
#include "text.h"

std::string g_out;
std::string g_err;

namespace {

// The writer of OutputCapture: handle 2 to g_err, everything else to g_out.
int capture_write(int handle, const void* buffer, int count) {
  (handle == 2 ? g_err : g_out).append(static_cast<const char*>(buffer), static_cast<size_t>(count));
  return count;
}

}  // namespace

OutputCapture::OutputCapture() {
  g_out.clear();
  g_err.clear();
  msg_set_writer(capture_write);
}

OutputCapture::~OutputCapture() { msg_set_writer(nullptr); }

namespace {

// The writer of run_tabforge_main: drops whatever it is given and reports it
// all written.
int discard_output(int, const void*, int count) { return count; }

std::vector<std::string> g_main_args;  // the arguments of the last run

// tabforge_main on "tabforge" and args, kept in g_main_args, with whatever
// writer is set: its exit status.
int run_kept(const std::vector<std::string>& args) {
  g_main_args = args;
  // The insertion can move the strings, so the pointers in argv are taken only after it.
  g_main_args.insert(g_main_args.begin(), "tabforge");
  std::vector<char*> argv;
  for (std::string& a : g_main_args) argv.push_back(a.data());
  // The closing null is not counted in the argc passed below.
  argv.push_back(nullptr);
  return tabforge_main(static_cast<int>(g_main_args.size()), argv.data());
}

}  // namespace

int run_tabforge_main(const std::vector<std::string>& args) {
  msg_set_writer(discard_output);
  int status = run_kept(args);
  // This also ends a capture that was on before the call.
  msg_set_writer(nullptr);
  return status;
}

InRun tabforge(const std::vector<std::string>& args) {
  OutputCapture capture;
  int status = run_kept(args);
  return {status, g_out, g_err};
}

std::string image_bytes() {
  // The length is explicit because image bytes may be zero.
  return std::string(reinterpret_cast<const char*>(image_data()), static_cast<size_t>(image_position()));
}

std::string memory_header_lines() {
  int length = 0;
  const char* lines = compile_memory_header(&length);
  return std::string(lines, static_cast<size_t>(length));
}

bool set_name(char (&field)[sizeof Settings::header_name], const std::string& name) {
  return text_copy_bounded(field, sizeof field, name.c_str());
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A carriage return already there is not noticed: "a\r\n" becomes "a\r\r\n".
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string position_prefix() {
  char prefix[200];
  msg_format(prefix, sizeof prefix, "%s line %d: ", src_file_name(), src_line());
  return prefix;
}

TokenText::TokenText(const std::string& s) {
  // The nonzero fill keeps bytes behind the terminator from passing for another terminator; s must
  // be shorter than buf.
  std::memset(buf, 0x55, sizeof buf);
  std::memcpy(buf, s.data(), s.size());
  buf[s.size()] = 0;
}

void CompileTest::SetUp() {
  capture_.emplace();
  dir_ = make_scratch_dir();
  // A fatal assertion leaves only its own function, so the wrapper is needed to stop here too.
  ASSERT_NO_FATAL_FAILURE(fresh_compile());
}

void CompileTest::TearDown() {
  capture_.reset();
  compile_reset();
  settings_reset();
}

void CompileTest::fresh_compile() {
  // Resetting before the strings are cleared drops anything the reset prints.
  compile_reset();
  g_out.clear();
  g_err.clear();
  settings_reset();
  // Set after settings_reset, which would empty it again.
  settings_edit().config_char = 'a';
  ASSERT_NO_FATAL_FAILURE(open_source("\n"));
}

void CompileTest::open_outputs() {
  Settings& s = settings_edit();
  // Both names must be in the settings before the opens below.
  ASSERT_TRUE(set_name(s.output_name, dir_ + "/" + stem_ + ".ri"));
  ASSERT_TRUE(set_name(s.header_name, dir_ + "/" + stem_ + ".h"));
  s.new_header = true;
  ASSERT_TRUE(header_open());
  ASSERT_TRUE(image_create());
  parser_reset();
}

void CompileTest::open_source(const std::string& content) {
  source_close();
  src_ = dir_ + "/" + stem_ + ".src";
  write_file(src_, content);
  ASSERT_TRUE(source_open(src_.c_str()));
}
