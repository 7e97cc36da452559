// The colours of the gnu shape: -diagnostics-color always against the
// escape sequences of each part, written out by hand, with the defaults and
// with TABFORGE_COLORS; auto on a pseudo-terminal that the test makes,
// through a pipe, and with NO_COLOR; never, the default, and the json
// shape without any. The built tabforge runs in a scratch directory.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e.h"

namespace {

constexpr char SOURCE[] = "table T\n  S_TEMP_MIN 70000\n  X S_TEMP_MNI\n";

// The arguments of a compile of t.src with a warning and an error.
std::vector<std::string> args(const std::string& color) {
  std::vector<std::string> a = {"-diagnostics", "gnu", "-warn", "-q", "-f", "a", "-new", "t.src"};
  if (!color.empty()) a.insert(a.begin(), {"-diagnostics-color", color});
  return a;
}

// text between the escape sequences that begin and end the colour sgr, or
// as it stands for sgr "".
std::string in(const std::string& sgr, const std::string& text) {
  return sgr.empty() ? text : "\x1b[" + sgr + "m" + text + "\x1b[m";
}

// What the compile of SOURCE prints, in the colours given for each part.
struct Colors {
  std::string error, warning, note, caret, locus;
};

std::string expected(const Colors& c) {
  return in(c.locus, "t.src:2:14:") + " " + in(c.warning, "warning:") +
         " value '70000' does not fit in 16 bits; 4464 is stored.\n"
         "    2 |   S_TEMP_MIN 70000\n"
         "      |              " +
         in(c.caret, "^~~~~") + "\n" + in(c.locus, "t.src:2:14:") + " " + in(c.note, "note:") +
         " write a number from -32768 to 65535\n" + in(c.locus, "t.src:3:5:") + " " + in(c.error, "error:") +
         " label 'S_TEMP_MNI' not found.\n"
         "    3 |   X S_TEMP_MNI\n"
         "      |     " +
         in(c.caret, "^~~~~~~~~~") + "\n" + in(c.locus, "t.src:3:5:") + " " + in(c.note, "note:") +
         " did you mean 'S_TEMP_MIN'?\n" + in(c.locus, "t.src:3:5:") + " " + in(c.note, "note:") +
         " invalid value 'S_TEMP_MNI': must be number, symbol, or 'key' or string.\n";
}

const Colors DEFAULTS = {"01;31", "01;35", "01;36", "01;32", "01"};
const Colors NONE = {"", "", "", "", ""};

// Sets an environment variable for the runs of the test, and takes it away
// at its end.
class Environment {
 public:
  Environment(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  ~Environment() { unsetenv(name_); }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  const char* name_;
};

// Runs the built tabforge with args in dir with all three standard streams
// on a pseudo-terminal (its output not changed: no carriage returns
// added), NO_COLOR set to no_color unless it is nullptr; what it printed.
std::string run_on_terminal(const std::vector<std::string>& args, const std::string& dir, const char* no_color) {
  termios raw{};
  cfmakeraw(&raw);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (no_color != nullptr) setenv("NO_COLOR", no_color, 1);
    std::vector<char*> argv;
    static char name[] = "tabforge";
    argv.push_back(name);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TABFORGE_EXE, argv.data());
    _exit(127);
  }
  EXPECT_GT(pid, 0);
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // the child has closed the terminal: EIO
    out.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << out;
  return out;
}

TEST(DiagnosticColors, AlwaysColoursEachPart) {
  unsetenv("TABFORGE_COLORS");
  const std::string dir = make_scratch_dir();
  write_file(dir + "/t.src", SOURCE);
  RunResult r = run_tabforge(args("always"), dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, expected(DEFAULTS));
  // A message without a position: its locus is the program's name.
  r = run_tabforge({"-diagnostics", "gnu", "-diagnostics-color", "ALWAYS", "-f", "a", "no.src"}, dir);
  EXPECT_EQ(r.err, in("01", "tabforge:") + " " + in("01;31", "error:") + " Cannot open the source file 'no.src'.\n");
  // The json shape has no colours.
  r = run_tabforge({"-diagnostics", "json", "-diagnostics-color", "always", "-f", "a", "no.src"}, dir);
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
}

// TABFORGE_COLORS sets a part's colour, or none with an empty value; a
// value of other characters than digits and ";", and a name of no part,
// are passed over; set but empty, it leaves every part uncoloured.
TEST(DiagnosticColors, TabforgeColorsOverrides) {
  const std::string dir = make_scratch_dir();
  write_file(dir + "/t.src", SOURCE);
  {
    Environment e("TABFORGE_COLORS", "error=01;33:caret=:locus=4:bogus=1:note=9x:warning");
    EXPECT_EQ(run_tabforge(args("always"), dir).err, expected({"01;33", "01;35", "01;36", "", "4"}));
  }
  {
    Environment e("TABFORGE_COLORS", "");
    EXPECT_EQ(run_tabforge(args("always"), dir).err, expected(NONE));
  }
}

// auto colours only on a terminal, and not when NO_COLOR has a value;
// never and the default colour nothing, on a terminal too.
TEST(DiagnosticColors, AutoOnlyOnATerminal) {
  unsetenv("TABFORGE_COLORS");
  unsetenv("NO_COLOR");
  const std::string dir = make_scratch_dir();
  write_file(dir + "/t.src", SOURCE);
  EXPECT_EQ(run_on_terminal(args("auto"), dir, nullptr), expected(DEFAULTS));
  EXPECT_EQ(run_on_terminal(args("auto"), dir, ""), expected(DEFAULTS));  // set, but without a value
  EXPECT_EQ(run_on_terminal(args("auto"), dir, "1"), expected(NONE));
  EXPECT_EQ(run_on_terminal(args("always"), dir, "1"), expected(DEFAULTS));
  EXPECT_EQ(run_on_terminal(args("never"), dir, nullptr), expected(NONE));
  EXPECT_EQ(run_on_terminal(args(""), dir, nullptr), expected(NONE));
  EXPECT_EQ(run_tabforge(args("auto"), dir).err, expected(NONE));  // a pipe
}

TEST(DiagnosticColors, UnknownChoiceIsRefused) {
  const std::string dir = make_scratch_dir();
  RunResult r = run_tabforge({"-diagnostics-color", "sometimes", "-f", "a", "t.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Unknown diagnostics colour choice 'sometimes' (auto, always or never).\r\n");
  r = run_tabforge({"-f", "a", "t.src", "-diagnostics-color"}, dir);
  EXPECT_EQ(r.err, "Missing value for -diagnostics-color option.\r\n");
}

}  // namespace
