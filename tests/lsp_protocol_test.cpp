// The language server driven as an editor drives it: the program runs with
// its standard input and output on pipes, each case sends a sequence of
// frames and compares every reply with the one the protocol and the
// language's rules call for, worked out by hand. The replies are compared
// as JSON values (member order aside); the frames around them byte for
// byte. The workspace is a scratch directory, written "$ROOT" below.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "capture.h"
#include "e2e.h"
#include "version.h"

// Builds JSON-RPC messages as text, feeds them to the server program in one stream and checks
// every frame that comes back. Small helpers compose requests and expected replies with "$ROOT"
// still in them, and cases() pairs what is sent with what must return. The table test puts the
// scratch path in first and frames after that, since the frame length depends on the final text.
// run_server() then carries the bytes both ways and cuts the output into a Session, whose bodies
// are compared by position. Two further tests skip the table and send documents of 10 MB, looking
// at the diagnostics in the second body.
extern char** environ;

using nlohmann::json;

namespace {

// What the server wrote and how it ended.
struct Session {
  // In the order sent, replies and notifications mixed. Bodies cut before a framing error are
  // kept.
  std::vector<std::string> bodies;  // the bodies of the frames it sent
  // Empty when the whole output split into frames; otherwise it describes the first bad place,
  // where the splitting stopped.
  std::string framing_error;        // what was wrong with the frames, if anything
  // The exit code, or 128 plus the signal number when a signal ended the server, so an abort
  // (signal 6) reads as 134 and does not pass for an ordinary 0 or 1.
  int status;                       // its exit status
};

// The length is in bytes, not characters: a body with "é" counts two for it and a four-byte face
// counts four. The body must be final when it comes here, because replacing "$ROOT" later would
// make the number wrong.
std::string frame(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Runs the server in root and reads all it writes until it ends. The steps
// go to it in order: bytes to write, or, as a client does between messages,
// "AWAIT:n" (wait until n replies have come), "WRITE:name\n" and the bytes
// of the file name under root, and "DELETE:name".
Session run_server(const std::string& root, const std::vector<std::string>& steps) {
  int to_server[2], from_server[2];
  EXPECT_EQ(pipe(to_server), 0);
  EXPECT_EQ(pipe(from_server), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_server[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_server[1], 1);
  posix_spawn_file_actions_addclose(&actions, to_server[1]);
  posix_spawn_file_actions_addclose(&actions, from_server[0]);
  posix_spawn_file_actions_addchdir_np(&actions, root.c_str());
  char* argv[] = {const_cast<char*>(LSP_EXE), nullptr};
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, LSP_EXE, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(to_server[0]);
  close(from_server[1]);
  Session s{{}, "", 0};
  std::mutex lock;
  std::condition_variable arrived;
  bool ended = false;
  std::thread writer([&] {
    for (const std::string& step : steps) {
      if (step.compare(0, 6, "AWAIT:") == 0) {
        const size_t n = std::stoul(step.substr(6));
        std::unique_lock<std::mutex> hold(lock);
        if (!arrived.wait_for(hold, std::chrono::seconds(30), [&] { return ended || s.bodies.size() >= n; })) {
          ADD_FAILURE() << "no reply " << n << " in 30 seconds";
          break;
        }
        continue;
      }
      if (step.compare(0, 6, "WRITE:") == 0) {
        const size_t line = step.find('\n');
        write_file(root + "/" + step.substr(6, line - 6), step.substr(line + 1));
        continue;
      }
      if (step.compare(0, 7, "DELETE:") == 0) {
        EXPECT_EQ(unlink((root + "/" + step.substr(7)).c_str()), 0) << step;
        continue;
      }
      size_t done = 0;
      while (done < step.size()) {
        ssize_t n = write(to_server[1], step.data() + done, step.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
    }
    close(to_server[1]);
  });
  std::string out;
  char buffer[65536];
  for (ssize_t n; (n = read(from_server[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<size_t>(n));
    // The whole frames so far.
    std::lock_guard<std::mutex> hold(lock);
    while (s.framing_error.empty() && !out.empty()) {
      const std::string head = "Content-Length: ";
      size_t end = out.find("\r\n\r\n");
      if (end == std::string::npos) break;
      if (out.compare(0, head.size(), head) != 0) {
        s.framing_error = "bad frame header: " + out.substr(0, 40);
        break;
      }
      size_t length = std::stoul(out.substr(head.size(), end - head.size()));
      if (out.size() < end + 4 + length) break;
      s.bodies.push_back(out.substr(end + 4, length));
      out.erase(0, end + 4 + length);
    }
    arrived.notify_all();
  }
  close(from_server[0]);
  {
    std::lock_guard<std::mutex> hold(lock);
    ended = true;
    if (s.framing_error.empty() && !out.empty()) s.framing_error = "short frame";
  }
  arrived.notify_all();
  writer.join();
  int status = 0;
  waitpid(pid, &status, 0);
  s.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return s;
}

Session run_server(const std::string& root, const std::string& input) {
  return run_server(root, std::vector<std::string>{input});
}

// The version of the tools: the number of lib/version.h's block.
std::string version_number() {
  const std::string block = VERSION_BLOCK;
  return block.substr(8, block.find('\n') - 8);
}

// Replaces every "$ROOT" of text by root, and "$VERSION" by the version.
std::string rooted(std::string text, const std::string& root) {
  for (size_t at; (at = text.find("$ROOT")) != std::string::npos;) text.replace(at, 5, root);
  for (size_t at; (at = text.find("$VERSION")) != std::string::npos;) text.replace(at, 8, version_number());
  return text;
}

const char* const INITIALIZE =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"file://$ROOT","capabilities":{}}})";
const char* const INITIALIZED = R"({"jsonrpc":"2.0","method":"initialized","params":{}})";
const char* const CAPABILITIES = R"({"jsonrpc":"2.0","id":1,"result":{"capabilities":{
  "positionEncoding":"utf-16",
  "textDocumentSync":{"openClose":true,"change":2,"save":{"includeText":false}},
  "hoverProvider":true,"definitionProvider":true,"referencesProvider":true,
  "documentSymbolProvider":true,
  "completionProvider":{"triggerCharacters":["^","/","?","!"]},
  "renameProvider":true,"inlayHintProvider":true,
  "semanticTokensProvider":{"legend":{"tokenTypes":["keyword","type","enumMember","number","string","escape",
    "operator","comment","glyphRow"],"tokenModifiers":["declaration"]},"full":true,"range":true},
  "foldingRangeProvider":true,"documentHighlightProvider":true,"documentLinkProvider":{"resolveProvider":false},
  "workspaceSymbolProvider":true,"codeActionProvider":{"codeActionKinds":["quickfix"]},
  "documentFormattingProvider":true,"documentRangeFormattingProvider":true},
  "serverInfo":{"name":"tabforge-lsp","version":"$VERSION"}}})";
const char* const SHUTDOWN = R"({"jsonrpc":"2.0","id":99,"method":"shutdown"})";
const char* const SHUTDOWN_REPLY = R"({"jsonrpc":"2.0","id":99,"result":null})";
const char* const EXIT = R"({"jsonrpc":"2.0","method":"exit"})";

// The workspace of the cases. main.src, line by line from 0:
//   0 table MAIN
//   1   GREETING "Hi"          GREETING 2-10, the string 11-15
//   2   COUNT 12               COUNT 2-7, 12 at 8-10
//   3   KEYS key "^S^!COUNT`"  KEYS 2-6, the string 11-23, COUNT in it 16-21
//   4 include "part.inc"       the string 8-18
// part.inc:
//   0 table PART
//   1   P_ONE COUNT            P_ONE 2-7, COUNT 8-13
const char* const MAIN_SRC = "table MAIN\n  GREETING \"Hi\"\n  COUNT 12\n  KEYS key \"^S^!COUNT`\"\ninclude \"part.inc\"\n";
// COUNT is defined only in main.src. That is what makes references and rename on COUNT span two
// files.
const char* const PART_INC = "table PART\n  P_ONE COUNT\n";

// The source goes through the JSON library because it holds quotes and line feeds, which must be
// escaped inside the message; dump() adds the surrounding quotes too.
std::string open_main() {
  json text = MAIN_SRC;
  return R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file://$ROOT/main.src","languageId":"tabforge","version":1,"text":)" +
         text.dump() + "}}}";
}

// An empty list is still sent and expected, as it is how the protocol clears the messages an
// editor shows. The version is the one given in didOpen.
const char* const MAIN_CLEAN =
    R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"file://$ROOT/main.src","version":1,"diagnostics":[]}})";

// A request at a place of main.src.
std::string at(int id, const std::string& method, int line, int character, const std::string& more = "") {
  // The text in more lands inside params, after the position object has been closed, so it must be
  // empty or begin with a comma, like ,"newName":"X". The last two braces close params and the
  // message.
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"textDocument/)" + method +
         R"(","params":{"textDocument":{"uri":"file://$ROOT/main.src"},"position":{"line":)" + std::to_string(line) +
         R"(,"character":)" + std::to_string(character) + "}" + more + "}}";
}

// Lines and characters count from 0 and the end is exclusive: range(2, 2, 2, 7) covers the five
// letters of COUNT in columns 2 to 6. An end at character 0 of the next line takes in the line
// feed.
std::string range(int l1, int c1, int l2, int c2) {
  return R"({"start":{"line":)" + std::to_string(l1) + R"(,"character":)" + std::to_string(c1) +
         R"(},"end":{"line":)" + std::to_string(l2) + R"(,"character":)" + std::to_string(c2) + "}}";
}

// The value is put in as JSON text, not as a string to be quoted: "null" becomes a null result,
// and a list must come with its brackets.
std::string result(int id, const std::string& value) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"result":)" + value + "}";
}

// The markdown is plain text and gets escaped here, while where must already be JSON, as range()
// makes it.
std::string hover(const std::string& markdown, const std::string& where) {
  return R"({"contents":{"kind":"markdown","value":)" + json(markdown).dump() + R"(},"range":)" + where + "}";
}

// The id is text so that "null" can be passed. That is the id expected when the message had none
// that could be read, as with a body that is not JSON; "7" becomes the number 7.
std::string error(const std::string& id, int code, const std::string& message) {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"error":{"code":)" + std::to_string(code) + R"(,"message":)" +
         json(message).dump() + "}}";
}

// The file is a path relative to the workspace. "$ROOT" stays in the URI until rooted() is applied
// to the whole expected text.
std::string loc(const std::string& file, const std::string& where) {
  return R"({"uri":"file://$ROOT/)" + file + R"(","range":)" + where + "}";
}

// A completion item that replaces the text at where by its label.
std::string completion(const std::string& label, int kind, const std::string& detail, const std::string& where) {
  return R"({"label":)" + json(label).dump() + R"(,"kind":)" + std::to_string(kind) + R"(,"detail":)" +
         json(detail).dump() + R"(,"textEdit":{"range":)" + where + R"(,"newText":)" + json(label).dump() + "}}";
}

// A whole completion list of items.
std::string completions(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& i : items) list += (list.empty() ? "" : ",") + i;
  return R"({"isIncomplete":false,"items":[)" + list + "]}";
}

// Severity 1 is an error and 2 a warning. This form has no related information, so the cases about
// messages from an include file write their diagnostics out in full.
std::string diagnostic(const std::string& where, int severity, const std::string& message) {
  return R"({"range":)" + where + R"(,"severity":)" + std::to_string(severity) + R"(,"source":"tabforge","message":)" +
         json(message).dump() + "}";
}

// A note of a diagnostic, as its related information: its place in file
// (under $ROOT) and its text.
std::string note(const std::string& file, const std::string& where, const std::string& text) {
  return R"({"location":{"uri":"file://$ROOT/)" + file + R"(","range":)" + where + R"(},"message":)" +
         json(text).dump() + "}";
}

// A diagnostic with its related information, in order.
std::string diagnostic(const std::string& where, int severity, const std::string& message,
                       const std::vector<std::string>& related) {
  std::string list;
  for (const std::string& r : related) list += (list.empty() ? "" : ",") + r;
  std::string d = diagnostic(where, severity, message);
  return d.substr(0, d.size() - 1) + R"(,"relatedInformation":[)" + list + "]}";
}

// The message that restates a label not found, which is its last note.
std::string invalid_value(const std::string& name) {
  return "invalid value '" + name + "': must be number, symbol, or 'key' or string.";
}

// The version is always written. The notification after didClose has none, which is why that case
// spells it out instead of calling this.
std::string published(const std::string& file, int version, const std::vector<std::string>& diagnostics) {
  std::string list;
  // The comma goes before each diagnostic but the first; the list is still empty at that moment.
  // No diagnostics give "[]".
  for (const std::string& d : diagnostics) list += (list.empty() ? "" : ",") + d;
  return R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"file://$ROOT/)" + file +
         R"(","version":)" + std::to_string(version) + R"(,"diagnostics":[)" + list + "]}}";
}

// A source with a glyph, line by line from 0:
//   0 glyph 65 "ab"      the code 6-8
//   1   "XXX "           the line 2-8: rows 14, 9, 6, 0, 9, 15
//   2   "X  X"           bytes E9 60 9F
//   3   " XX "
//   4   "    "
//   5   "X  X"
//   6   "XXXX"
//   7 table T            T at 6-7
//   8   A list8 1 300 .  300 at 12-15, its low byte 44
//   9   B "^/"           the string 4-8, ^/ at 5-7
const char* const GLYPH_SRC =
    "glyph 65 \"ab\"\n  \"XXX \"\n  \"X  X\"\n  \" XX \"\n  \"    \"\n  \"X  X\"\n  \"XXXX\"\ntable T\n"
    "  A list8 1 300 .\n  B \"^/\"\n";

// A source with characters beyond ASCII, line by line from 0:
//   0 table T
//   1   A "é😀" B 1      in bytes: the string 4-12, B at 13; in UTF-16
//                        units: the string 4-9, B at 10
const char* const UNICODE_SRC = "table T\n  A \"\xC3\xA9\xF0\x9F\x98\x80\" B 1\n";

// The warnings of -warn (on unless the settings turn it off) that sources
// of these cases give besides what they show: the label B is a lone binary
// suffix, which reads as the number 0; the first UTF-8 sequence of the
// string of UNICODE_SRC, with its bytes.
const std::string B_IS_A_NUMBER = "label 'B' reads as the number 0, so a value that names it is that number.";
const std::string UTF8_IN_STRING =
    "quoted string holds a UTF-8 sequence of 2 bytes (c3 a9); the target does not use UTF-8; -charset NAME stores "
    "it in the target's code page.";
// The notes of those two warnings, and of a number too wide for 16 bits.
const std::string B_RENAMED = "give it a name that reads as no number, such as 'L_B'";
const std::string UTF8_AS_ESCAPE = "or write the byte of the target's code page for it as an escape, such as \\x82";
const std::string IN_16_BITS = "write a number from -32768 to 65535";

// A source with a mistake of each kind that -warn reports, a string over
// two lines, then an error, line by line from 0:
//   0 table MAIN
//   1   GREETING_FOR_THE_USER "Hi"  the label 2-23, 21 characters
//   2   COUNT 70000                 70000 at 8-13; 70000 - 65536 = 4464
//   3   NOTE "two                   the string from 7, up to the line feed
//   4 lines"                        that it warns of: 5 bytes, to 4:0
//   5   LAST NOPE                   NOPE 7-11: the compile stops here,
//   6   AFTER 99999                 so 99999 gets no warning
const char* const WARN_SRC =
    "table MAIN\n  GREETING_FOR_THE_USER \"Hi\"\n  COUNT 70000\n  NOTE \"two\nlines\"\n  LAST NOPE\n  AFTER 99999\n";

// What WARN_SRC gives: the reader's warning and the error always, the
// others with -warn; each with its notes at its own place. NOPE is one
// letter from NOTE, defined before it.
std::vector<std::string> warn_src_diagnostics(bool warn) {
  std::vector<std::string> d;
  if (warn) {
    d.push_back(diagnostic(range(1, 2, 1, 23), 2,
                           "label 'GREETING_FOR_THE_USER' is longer than 16 characters, cut to 'GREETING_FOR_THE'.",
                           {note("warn.src", range(1, 2, 1, 23),
                                 "write it as 'GREETING_FOR_THE', or give it a shorter name of its own")}));
    d.push_back(diagnostic(range(2, 8, 2, 13), 2, "value '70000' does not fit in 16 bits; 4464 is stored.",
                           {note("warn.src", range(2, 8, 2, 13), IN_16_BITS)}));
  }
  d.push_back(diagnostic(range(3, 7, 4, 0), 2, "Quoted string contains newline."));
  d.push_back(diagnostic(range(5, 7, 5, 11), 1, "label 'NOPE' not found.",
                         {note("warn.src", range(5, 7, 5, 11), "did you mean 'NOTE'?"),
                          note("warn.src", range(5, 7, 5, 11), invalid_value("NOPE"))}));
  return d;
}

// An include with a number too wide for 16 bits (wide.inc, and those beside
// the documents of a case), and its warning, at 1:4-9.
const char* const WIDE_INC = "table W\n  N 70000\n";
const std::string WIDE_WARNING = "value '70000' does not fit in 16 bits; 4464 is stored.";

// A source whose selector names a alone, line by line from 0:
//   0 table T
//   1   A _a 1      A at 2-3
//   2   C 2         2 at 4-5, the last item
const char* const SEL_SRC = "table T\n  A _a 1\n  C 2\n";

// What configuration b gives for SEL_SRC, each message ended by which (the
// configurations that give it, when others are checked too): the selector
// drops A's value, and no selector names b, a warning with no place, which
// stands at the last item. Each has its note; the second one's has no place
// either, and stands where the warning does.
std::vector<std::string> sel_src_diagnostics(const std::string& which) {
  return {diagnostic(range(1, 2, 1, 3), 2,
                     "entry 'A' has no value; its label takes the number of the entry after it." + which,
                     {note("sel.src", range(1, 2, 1, 3),
                           "give it a value in this configuration (the alternative _* stands for every other one), "
                           "or a list with an element")}),
          diagnostic(range(2, 4, 2, 5), 2, "configuration 'b' is named by no skip selector of the source." + which,
                     {note("sel.src", range(2, 4, 2, 5), "the skip selectors name a; check the value of -f")})};
}

// The reply to initialize with the given position encoding.
std::string rooted_capabilities(const std::string& encoding) {
  // Works on a copy, so the shared text keeps "utf-16" for the other cases.
  std::string c = CAPABILITIES;
  // The 6 is the length of "utf-16", which occurs once in the text; the new name may be shorter,
  // like "utf-8". If the mark were gone from CAPABILITIES, find() would give npos and replace()
  // would throw.
  c.replace(c.find("utf-16"), 6, encoding);
  return c;
}

// A request at a place of another document.
std::string at_doc(const std::string& file, int id, const std::string& method, int line, int character,
                   const std::string& more = "") {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"textDocument/)" + method +
         R"(","params":{"textDocument":{"uri":"file://$ROOT/)" + file + R"("},"position":{"line":)" +
         std::to_string(line) + R"(,"character":)" + std::to_string(character) + "}" + more + "}}";
}

// The version is always 1, so the diagnostics published for the opened text are expected with
// version 1. A test that changes the text has to send its own higher version.
std::string open_doc(const std::string& file, const std::string& text) {
  return R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file://$ROOT/)" + file +
         R"(","languageId":"tabforge","version":1,"text":)" + json(text).dump() + "}}}";
}

std::string change(const std::string& file, int version, const std::string& where, const std::string& text) {
  return R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file://$ROOT/)" +
         file + R"(","version":)" + std::to_string(version) + R"(},"contentChanges":[{"range":)" + where +
         R"(,"text":)" + json(text).dump() + "}]}}";
}

// The reply to initialize for a client that offers prepareRename.
std::string prepare_capabilities() {
  std::string c = CAPABILITIES;
  const std::string plain = R"("renameProvider":true)";
  c.replace(c.find(plain), plain.size(), R"("renameProvider":{"prepareProvider":true})");
  return c;
}

// A label used by the alternatives of two configurations, line by line
// from 0: LAB1 is used by a in E2, and by b in E2, KS and the list of L
// (uses that a drops):
//   0 table T
//   1   LAB1 7                     LAB1 2-6
//   2   E2 _a LAB1 _b LAB1         LAB1 8-12 (a), 16-20 (b)
//   3   KS _b key "^!LAB1`" _a 0   LAB1 15-19 (b)
//   4   L list8 1 ?b LAB1 .        LAB1 15-19 (b)
const char* const ALT_SRC = "table T\n  LAB1 7\n  E2 _a LAB1 _b LAB1\n  KS _b key \"^!LAB1`\" _a 0\n  L list8 1 ?b LAB1 .\n";

// Uses of labels that the source does not spell out, line by line from 0:
//   0 table T
//   1   LAB1 1
//   2   LAB2 2
//   3   S key "^!LA\        the string from 8, on to the next line:
//   4 B1`"                   the name split by a line continuation
//   5   E key "^!\x4CAB2`"   the string from 8: its L made by an escape
const char* const HIDDEN_SRC = "table T\n  LAB1 1\n  LAB2 2\n  S key \"^!LA\\\nB1`\"\n  E key \"^!\\x4CAB2`\"\n";

// One case: the messages sent (one that begins with "RAW:" goes out as it
// stands, the others framed; "AWAIT:", "WRITE:" and "DELETE:" are steps of
// the client, see run_server), the replies expected in order, and the exit
// status.
struct Case {
  // Shown with each failure of the case through SCOPED_TRACE; it has no effect on the run.
  const char* name;
  std::vector<std::string> send;
  // Holds published diagnostics as well as replies, each at the position where the server must
  // send it. A notification that is missing or one too many fails the count, not just one
  // comparison.
  std::vector<std::string> expect;
  int status;
};

std::vector<Case> cases() {
  const std::string key_text = "entry 2 of table MAIN, RES_KEYS = 2\n\n```\nsize: 4 bytes\nbytes: 13 00 31 00\n13 00  ^S\n31 00  '1'\n```";
  // The entry X "hi", as its label and its value show it.
  const std::string x_hi = "entry 0 of table T, RES_X = 0\n\n```\nsize: 3 bytes\nbytes: 68 69 00\ntext: \"hi\"\n```";
  // Tables T0 to T64, a line each, T64 (64:6-9) one table too many; then
  // its entry E 1 on line 65 (E 2-3, 1 at 4-5, the last item).
  std::string tables;
  for (int t = 0; t <= 64; t++) tables += "table T" + std::to_string(t) + "\n";
  tables += "  E 1\n";
  return {
      {"initialize, shutdown and exit end with status 0",
       {INITIALIZE, INITIALIZED, SHUTDOWN, EXIT},
       {CAPABILITIES, SHUTDOWN_REPLY},
       0},
      {"exit without shutdown ends with status 1, and so does the end of the input",
       {INITIALIZE, EXIT},
       {CAPABILITIES},
       1},
      {"the end of the input ends the server", {INITIALIZE}, {CAPABILITIES}, 1},
      {"a document is checked when opened; hover shows a label's entry, size, bytes and text",
       {INITIALIZE, open_main(), at(2, "hover", 1, 4), at(3, "hover", 2, 9), SHUTDOWN, EXIT},
       {CAPABILITIES, MAIN_CLEAN,
        result(2, hover("entry 0 of table MAIN, RES_GREETING = 0\n\n```\nsize: 3 bytes\nbytes: 48 69 00\ntext: \"Hi\"\n```",
                        range(1, 2, 1, 10))),
        result(3, hover("value 12 (0x000C)\n\ntakes 1 byte (automatic width)\n\nentry 1 of table MAIN, RES_COUNT = 1",
                        range(2, 8, 2, 10))),
        SHUTDOWN_REPLY},
       0},
      {"hover on a label in a key sequence, and on the key sequence's pairs",
       {INITIALIZE, open_main(), at(2, "hover", 3, 18), at(3, "hover", 3, 12), SHUTDOWN, EXIT},
       {CAPABILITIES, MAIN_CLEAN,
        result(2, hover("entry 1 of table MAIN, RES_COUNT = 1\n\n```\nsize: 1 byte\nbytes: 0C\n```", range(3, 16, 3, 21))),
        result(3, hover(key_text, range(3, 11, 3, 23))), SHUTDOWN_REPLY},
       0},
      {"definition of a label used in a key sequence, and of an include's file name",
       {INITIALIZE, open_main(), at(2, "definition", 3, 18), at(3, "definition", 4, 10), at(4, "definition", 0, 2),
        SHUTDOWN, EXIT},
       {CAPABILITIES, MAIN_CLEAN, result(2, loc("main.src", range(2, 2, 2, 7))),
        result(3, loc("part.inc", range(0, 0, 0, 0))), result(4, "null"), SHUTDOWN_REPLY},
       0},
      {"references reach into the include file",
       {INITIALIZE, open_main(), at(2, "references", 2, 3, R"(,"context":{"includeDeclaration":true})"),
        at(3, "references", 2, 3, R"(,"context":{"includeDeclaration":false})"), SHUTDOWN, EXIT},
       {CAPABILITIES, MAIN_CLEAN,
        result(2, "[" + loc("main.src", range(2, 2, 2, 7)) + "," + loc("main.src", range(3, 16, 3, 21)) + "," +
                      loc("part.inc", range(1, 8, 1, 13)) + "]"),
        result(3, "[" + loc("main.src", range(3, 16, 3, 21)) + "," + loc("part.inc", range(1, 8, 1, 13)) + "]"),
        SHUTDOWN_REPLY},
       0},
      {"the outline: the table and its entries with their numbers",
       {INITIALIZE, open_main(),
        R"({"jsonrpc":"2.0","id":2,"method":"textDocument/documentSymbol","params":{"textDocument":{"uri":"file://$ROOT/main.src"}}})",
        SHUTDOWN, EXIT},
       {CAPABILITIES, MAIN_CLEAN,
        result(2, R"([{"name":"MAIN","detail":"table 0","kind":23,"range":)" + range(0, 0, 3, 23) +
                      R"(,"selectionRange":)" + range(0, 6, 0, 10) + R"(,"children":[)" +
                      R"({"name":"GREETING","detail":"entry 0","kind":8,"range":)" + range(1, 2, 1, 15) +
                      R"(,"selectionRange":)" + range(1, 2, 1, 10) + "}," +
                      R"({"name":"COUNT","detail":"entry 1","kind":8,"range":)" + range(2, 2, 2, 10) +
                      R"(,"selectionRange":)" + range(2, 2, 2, 7) + "}," +
                      R"({"name":"KEYS","detail":"entry 2","kind":8,"range":)" + range(3, 2, 3, 23) +
                      R"(,"selectionRange":)" + range(3, 2, 3, 6) + "}]}]"),
        SHUTDOWN_REPLY},
       0},
      {"completion: a value's keywords and the labels defined before it; caret escapes in a key sequence",
       {INITIALIZE, open_main(), at(2, "completion", 2, 8), at(3, "completion", 3, 13), SHUTDOWN, EXIT},
       {CAPABILITIES, MAIN_CLEAN,
        // The value 12 under the cursor is the word replaced; before its
        // first character nothing of it is typed.
        result(2, completions({completion("key", 14, "keyword", range(2, 8, 2, 10)),
                               completion("list8", 14, "keyword", range(2, 8, 2, 10)),
                               completion("list16", 14, "keyword", range(2, 8, 2, 10)),
                               completion("MAIN", 21, "table 0", range(2, 8, 2, 10)),
                               completion("GREETING", 21, "entry 0 of table 0", range(2, 8, 2, 10)),
                               completion("COUNT", 21, "entry 1 of table 0", range(2, 8, 2, 10))})),
        // After the caret of ^S: the caret is typed again with the escape.
        result(3, completions({completion("^$", 1, "the code page (-c)", range(3, 12, 3, 13)),
                               completion("^%", 1, "the language (-l)", range(3, 12, 3, 13)),
                               completion("^&", 1, "the configuration letter (-f)", range(3, 12, 3, 13)),
                               completion("^/", 1, "a glyph by its alias; the alias itself when none has it",
                                          range(3, 12, 3, 13)),
                               completion("^?", 1, "a glyph by its alias; nothing when none has it", range(3, 12, 3, 13)),
                               completion("^:", 1, "the pair 01 01", range(3, 12, 3, 13)),
                               completion("^=", 1, "the caret itself", range(3, 12, 3, 13)),
                               completion("^!", 1, "a label's number in decimal, up to a backquote",
                                          range(3, 12, 3, 13))})),
        SHUTDOWN_REPLY},
       0},
      {"rename across the include; refused for a name taken, one that is not a label, and at a keyword",
       {INITIALIZE, open_main(), at(2, "rename", 2, 3, R"(,"newName":"NUMBER")"),
        at(3, "rename", 2, 3, R"(,"newName":"GREETING")"), at(4, "rename", 3, 18, R"(,"newName":"count")"),
        at(5, "rename", 4, 2, R"(,"newName":"X")"), SHUTDOWN, EXIT},
       {CAPABILITIES, MAIN_CLEAN,
        result(2, R"({"changes":{"file://$ROOT/main.src":[{"range":)" + range(2, 2, 2, 7) +
                      R"(,"newText":"NUMBER"},{"range":)" + range(3, 16, 3, 21) +
                      R"(,"newText":"NUMBER"}],"file://$ROOT/part.inc":[{"range":)" + range(1, 8, 1, 13) +
                      R"(,"newText":"NUMBER"}]}})"),
        error("3", -32803, "the label 'GREETING' is already defined"),
        error("4", -32803,
              "'count' is not a label: it begins with a capital letter and holds only capitals, digits and _"),
        error("5", -32803, "'include' is a keyword, not a label"), SHUTDOWN_REPLY},
       0},
      {"a change that breaks the source: the label not found, at the value (the message that restates it is a note of "
       "it)",
       {INITIALIZE, open_main(),
        R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file://$ROOT/main.src","version":2},"contentChanges":[{"range":)" +
            range(2, 8, 2, 10) + R"(,"text":"NOPE"}]}})",
        SHUTDOWN, EXIT},
       {CAPABILITIES, MAIN_CLEAN,
        published("main.src", 2,
                  {diagnostic(range(2, 8, 2, 12), 1, "label 'NOPE' not found.",
                              {note("main.src", range(2, 8, 2, 12), invalid_value("NOPE"))})}),
        SHUTDOWN_REPLY},
       0},
      {"every configuration the selectors name is checked; a message of one names it (b stops at NOPE, so only a "
       "reaches the label B, which reads as the number 0)",
       {INITIALIZE, open_doc("two.src", "table T\n  A _a 1\n    _b NOPE\n  B \"x\"\n"), SHUTDOWN, EXIT},
       {CAPABILITIES,
        published("two.src", 1,
                  {diagnostic(range(3, 2, 3, 3), 2, B_IS_A_NUMBER + " (configuration a)",
                              {note("two.src", range(3, 2, 3, 3), B_RENAMED)}),
                   diagnostic(range(2, 7, 2, 11), 1, "label 'NOPE' not found. (configuration b)",
                              {note("two.src", range(2, 7, 2, 11), invalid_value("NOPE"))})}),
        SHUTDOWN_REPLY},
       0},
      {"hover on a label whose entry each configuration gives another value shows each; one they agree on, once",
       {INITIALIZE, open_doc("alt.src", "table T\n  A _a \"x\"\n    _b \"yz\"\n  B 1\n"),
        at_doc("alt.src", 2, "hover", 1, 2), at_doc("alt.src", 3, "hover", 3, 2), SHUTDOWN, EXIT},
       {CAPABILITIES,
        published("alt.src", 1,
                  {diagnostic(range(3, 2, 3, 3), 2, B_IS_A_NUMBER, {note("alt.src", range(3, 2, 3, 3), B_RENAMED)})}),
        result(2, hover("configuration a:\n\nentry 0 of table T, RES_A = 0\n\n```\nsize: 2 bytes\nbytes: 78 00\n"
                        "text: \"x\"\n```\n\nconfiguration b:\n\nentry 0 of table T, RES_A = 0\n\n```\nsize: 3 bytes\n"
                        "bytes: 79 7A 00\ntext: \"yz\"\n```",
                        range(1, 2, 1, 3))),
        result(3, hover("entry 1 of table T, RES_B = 1\n\n```\nsize: 1 byte\nbytes: 01\n```", range(3, 2, 3, 3))),
        SHUTDOWN_REPLY},
       0},
      {"the configurations of the settings, and a code page: ^$ without one is an error",
       {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"file://$ROOT","capabilities":{},"initializationOptions":{"configurations":"c"}}})",
        open_doc("cp.src", "table T\n  A \"^$\"\n"),
        R"({"jsonrpc":"2.0","method":"workspace/didChangeConfiguration","params":{"settings":{"tabforge":{"codePage":"437"}}}})",
        SHUTDOWN, EXIT},
       {CAPABILITIES, published("cp.src", 1, {diagnostic(range(1, 4, 1, 8), 1, "^$ but no -c option.")}),
        published("cp.src", 1, {}), SHUTDOWN_REPLY},
       0},
      {"an include file that is not a regular file (a pipe, standard input) is not opened",
       {INITIALIZE, open_doc("pipe.src", "include \"fifo.inc\"\ninclude \"/dev/stdin\"\n"),
        change("pipe.src", 2, range(0, 0, 1, 0), ""), SHUTDOWN, EXIT},
       {CAPABILITIES,
        // Each place looked in is a note: from the workspace folder, then
        // beside pipe.src, which is the same; an absolute name only as it
        // stands.
        published("pipe.src", 1,
                  {diagnostic(range(0, 8, 0, 18), 1, "Cannot open the source file 'fifo.inc'.",
                              {note("pipe.src", range(0, 8, 0, 18), "looked for '$ROOT/fifo.inc' from the current directory"),
                               note("pipe.src", range(0, 8, 0, 18), "looked for '$ROOT/fifo.inc' beside the including file")})}),
        published("pipe.src", 2,
                  {diagnostic(range(0, 8, 0, 20), 1, "Cannot open the source file '/dev/stdin'.",
                              {note("pipe.src", range(0, 8, 0, 20), "looked for '/dev/stdin' from the current directory")})}),
        SHUTDOWN_REPLY},
       0},
      {"an include inside an include is refused, shown at the include statement of the document",
       {INITIALIZE, open_doc("deep.src", "include \"one.inc\"\n"), SHUTDOWN, EXIT},
       {CAPABILITIES,
        published("deep.src", 1,
                  {R"({"range":)" + range(0, 8, 0, 17) +
                   R"(,"severity":1,"source":"tabforge","message":"one.inc line 1: include files cannot be nested.","relatedInformation":[{"location":{"uri":"file://$ROOT/one.inc","range":)" +
                   range(0, 8, 0, 17) + R"(},"message":"include files cannot be nested."}]})"}),
        SHUTDOWN_REPLY},
       0},
      {"malformed messages get the protocol's error replies and the server goes on; a reply to a request of the "
       "server's (a result or an error) gets none, a message that is neither a request, a notification nor a reply "
       "gets one",
       {INITIALIZE, "RAW:Content-Length: 5\r\n\r\nnope!", "RAW:X-Nothing: 1\r\n\r\n",
        R"([1,2])", R"({"jsonrpc":"2.0","id":7,"method":"no/such"})",
        R"({"jsonrpc":"2.0","id":8,"method":"textDocument/hover","params":{"textDocument":{"uri":"file://$ROOT/none.src"},"position":{"line":0,"character":0}}})",
        open_main(), R"({"jsonrpc":"2.0","id":9,"method":"textDocument/hover","params":{"textDocument":{"uri":"file://$ROOT/main.src"}}})",
        R"({"jsonrpc":"2.0","method":"no/notification"})", R"({"jsonrpc":"2.0","id":7,"result":null})",
        R"({"jsonrpc":"2.0","id":3,"error":{"code":-32601,"message":"unknown method"}})",
        R"({"jsonrpc":"2.0","id":11})", R"({"jsonrpc":"2.0"})", SHUTDOWN, at(10, "hover", 1, 4), EXIT},
       {CAPABILITIES, error("null", -32700, "the message is not JSON"), error("null", -32700, "no Content-Length"),
        error("null", -32600, "the message is not an object"), error("7", -32601, "unknown method no/such"),
        error("8", -32602, "the document is not open"), MAIN_CLEAN, error("9", -32602, "missing or bad position"),
        error("11", -32600, "no method"), error("null", -32600, "no method"), SHUTDOWN_REPLY,
        error("10", -32600, "the server is shutting down")},
       0},
      {"an include open in the editor is read from there, unsaved; its messages show at the include statement",
       {INITIALIZE, open_main(), open_doc("part.inc", "table PART\n  P_ONE NOPE\n"),
        R"({"jsonrpc":"2.0","method":"textDocument/didClose","params":{"textDocument":{"uri":"file://$ROOT/part.inc"}}})",
        SHUTDOWN, EXIT},
       {CAPABILITIES, MAIN_CLEAN,
        published("part.inc", 1,
                  {diagnostic(range(1, 8, 1, 12), 1, "label 'NOPE' not found.",
                              {note("part.inc", range(1, 8, 1, 12), invalid_value("NOPE"))})}),
        published("main.src", 1,
                  {diagnostic(range(4, 8, 4, 18), 1, "part.inc line 2: label 'NOPE' not found.",
                              {note("part.inc", range(1, 8, 1, 12), "label 'NOPE' not found."),
                               note("part.inc", range(1, 8, 1, 12), invalid_value("NOPE"))})}),
        R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"file://$ROOT/part.inc","diagnostics":[]}})",
        MAIN_CLEAN, SHUTDOWN_REPLY},
       0},
      {"hover on a glyph, a table label and a list8 element; the aliases after a ^/ being typed, which is an error "
       "until the alias is there: the compile stops at it, so the table has the one entry before it; the keyword "
       "glyph shows its glyph too",
       {INITIALIZE, open_doc("g.src", GLYPH_SRC), at_doc("g.src", 2, "hover", 1, 3), at_doc("g.src", 3, "hover", 7, 7),
        at_doc("g.src", 4, "hover", 8, 13), at_doc("g.src", 5, "completion", 9, 7), at_doc("g.src", 6, "hover", 0, 2),
        SHUTDOWN, EXIT},
       {CAPABILITIES,
        published("g.src", 1,
                  {diagnostic(range(8, 12, 8, 15), 2, "value '300' does not fit in 8 bits; 44 is stored.",
                              {note("g.src", range(8, 12, 8, 15), "write a number from -128 to 255")}),
                   diagnostic(range(9, 2, 9, 3), 2, B_IS_A_NUMBER, {note("g.src", range(9, 2, 9, 3), B_RENAMED)}),
                   diagnostic(range(9, 4, 9, 8), 1, "missing alias for ^/.")}),
        result(2, hover("glyph 65, alias \"ab\"\n\n```\nXXX.\nX..X\n.XX.\n....\nX..X\nXXXX\nbytes: E9 60 9F\n```",
                        range(1, 2, 1, 8))),
        result(3, hover("table 0, RES_T = 0\n\n1 entry", range(7, 6, 7, 7))),
        result(4, hover("value 300 (0x012C)\n\ntakes 1 byte in list8: 44\n\nentry 0 of table T, RES_A = 0",
                        range(8, 12, 8, 15))),
        result(5, completions({completion("ab", 20, "glyph 65", range(9, 7, 9, 7))})),
        result(6, hover("glyph 65, alias \"ab\"\n\n```\nXXX.\nX..X\n.XX.\n....\nX..X\nXXXX\nbytes: E9 60 9F\n```",
                        range(0, 0, 0, 5))),
        SHUTDOWN_REPLY},
       0},
      {"places count UTF-16 units by default: a letter of two bytes is one, a face of four bytes two; the warnings "
       "of the UTF-8 in the string and of the label B, which reads as a number, in the same units",
       {INITIALIZE, open_doc("u.src", UNICODE_SRC), at_doc("u.src", 2, "hover", 1, 10), SHUTDOWN, EXIT},
       {CAPABILITIES,
        published("u.src", 1,
                  {diagnostic(range(1, 4, 1, 9), 2, UTF8_IN_STRING, {note("u.src", range(1, 4, 1, 9), UTF8_AS_ESCAPE)}),
                   diagnostic(range(1, 10, 1, 11), 2, B_IS_A_NUMBER, {note("u.src", range(1, 10, 1, 11), B_RENAMED)})}),
        result(2, hover("entry 1 of table T, RES_B = 1\n\n```\nsize: 1 byte\nbytes: 01\n```", range(1, 10, 1, 11))),
        SHUTDOWN_REPLY},
       0},
      {"places count bytes when the client offers UTF-8, in the warnings too",
       {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"file://$ROOT","capabilities":{"general":{"positionEncodings":["utf-16","utf-8"]}}}})",
        open_doc("u.src", UNICODE_SRC), at_doc("u.src", 2, "hover", 1, 13), SHUTDOWN, EXIT},
       {rooted_capabilities("utf-8"),
        published("u.src", 1,
                  {diagnostic(range(1, 4, 1, 12), 2, UTF8_IN_STRING, {note("u.src", range(1, 4, 1, 12), UTF8_AS_ESCAPE)}),
                   diagnostic(range(1, 13, 1, 14), 2, B_IS_A_NUMBER, {note("u.src", range(1, 13, 1, 14), B_RENAMED)})}),
        result(2, hover("entry 1 of table T, RES_B = 1\n\n```\nsize: 1 byte\nbytes: 01\n```", range(1, 13, 1, 14))),
        SHUTDOWN_REPLY},
       0},
      {"an include that opens nowhere is reported at its name; a header that does not match, at the label",
       {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"file://$ROOT","capabilities":{},"initializationOptions":{"header":"h.h"}}})",
        open_doc("miss.src", "include \"missing.inc\"\n"), open_doc("hdr.src", "table T\n"), SHUTDOWN, EXIT},
       {CAPABILITIES,
        published("miss.src", 1,
                  {diagnostic(range(0, 8, 0, 21), 1, "Cannot open the source file 'missing.inc'.",
                              {note("miss.src", range(0, 8, 0, 21), "looked for '$ROOT/missing.inc' from the current directory"),
                               note("miss.src", range(0, 8, 0, 21), "looked for '$ROOT/missing.inc' beside the including file")})}),
        published("hdr.src", 1,
                  {diagnostic(range(0, 6, 0, 7), 1, "$ROOT/h.h line 1: header file has X 0 table and label is T 0 table")}),
        SHUTDOWN_REPLY},
       0},
      {"-warn's warnings are warnings (severity 2) at their items, as is the reader's of a string over two lines, "
       "from its quote to the line feed; all before the first error are shown, and the error stops the compile",
       {INITIALIZE, open_doc("warn.src", WARN_SRC), SHUTDOWN, EXIT},
       {CAPABILITIES, published("warn.src", 1, warn_src_diagnostics(true)), SHUTDOWN_REPLY},
       0},
      {"the warn setting off leaves -warn's warnings out, the reader's in; turned on, they are back",
       {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"file://$ROOT","capabilities":{},"initializationOptions":{"warn":false}}})",
        open_doc("warn.src", WARN_SRC),
        R"({"jsonrpc":"2.0","method":"workspace/didChangeConfiguration","params":{"settings":{"tabforge":{"warn":true}}}})",
        SHUTDOWN, EXIT},
       {CAPABILITIES, published("warn.src", 1, warn_src_diagnostics(false)),
        published("warn.src", 1, warn_src_diagnostics(true)), SHUTDOWN_REPLY},
       0},
      {"a warning in an include file shows at the include statement, with its place in the file",
       {INITIALIZE, open_doc("wide.src", "include \"wide.inc\"\n"), SHUTDOWN, EXIT},
       {CAPABILITIES,
        published("wide.src", 1,
                  {R"({"range":)" + range(0, 8, 0, 18) +
                   R"(,"severity":2,"source":"tabforge","message":"wide.inc line 2: value '70000' does not fit in 16 bits; 4464 is stored.","relatedInformation":[{"location":{"uri":"file://$ROOT/wide.inc","range":)" +
                   range(1, 4, 1, 9) + R"(},"message":"value '70000' does not fit in 16 bits; 4464 is stored."},)" +
                   note("wide.inc", range(1, 4, 1, 9), IN_16_BITS) + "]}"}),
        SHUTDOWN_REPLY},
       0},
      {"warnings of one configuration name it: for b the selector drops A's value, and no selector names b; that "
       "warning has no place and stands at the last item",
       {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"file://$ROOT","capabilities":{},"initializationOptions":{"configurations":"ab"}}})",
        open_doc("sel.src", SEL_SRC), SHUTDOWN, EXIT},
       {CAPABILITIES, published("sel.src", 1, sel_src_diagnostics(" (configuration b)")), SHUTDOWN_REPLY},
       0},
      {"a document whose name is on disk only in other letters (main.src) keeps its diagnostics, though the core "
       "names the file that opens by that name",
       {INITIALIZE, open_doc("Main.src", "table T\n  A NOPE\n"), SHUTDOWN, EXIT},
       {CAPABILITIES,
        published("Main.src", 1,
                  {diagnostic(range(1, 4, 1, 8), 1, "label 'NOPE' not found.",
                              {note("Main.src", range(1, 4, 1, 8), invalid_value("NOPE"))})}),
        SHUTDOWN_REPLY},
       0},
      {"a use counts whichever configuration checked reads it: references, definition, hover and highlights from "
       "uses that a drops",
       {INITIALIZE, open_doc("alt.src", ALT_SRC), at_doc("alt.src", 2, "references", 1, 3, R"(,"context":{"includeDeclaration":true})"),
        at_doc("alt.src", 3, "references", 3, 16, R"(,"context":{"includeDeclaration":false})"),
        at_doc("alt.src", 4, "definition", 4, 16), at_doc("alt.src", 5, "hover", 2, 17),
        at_doc("alt.src", 6, "documentHighlight", 3, 16), SHUTDOWN, EXIT},
       {CAPABILITIES, published("alt.src", 1, {}),
        result(2, "[" + loc("alt.src", range(1, 2, 1, 6)) + "," + loc("alt.src", range(2, 8, 2, 12)) + "," +
                      loc("alt.src", range(2, 16, 2, 20)) + "," + loc("alt.src", range(3, 15, 3, 19)) + "," +
                      loc("alt.src", range(4, 15, 4, 19)) + "]"),
        result(3, "[" + loc("alt.src", range(2, 8, 2, 12)) + "," + loc("alt.src", range(2, 16, 2, 20)) + "," +
                      loc("alt.src", range(3, 15, 3, 19)) + "," + loc("alt.src", range(4, 15, 4, 19)) + "]"),
        result(4, loc("alt.src", range(1, 2, 1, 6))),
        result(5, hover("entry 0 of table T, RES_LAB1 = 0\n\n```\nsize: 1 byte\nbytes: 07\n```", range(2, 16, 2, 20))),
        // The definition written, each use read, in the document's order.
        result(6, R"([{"range":)" + range(1, 2, 1, 6) + R"(,"kind":3},{"range":)" + range(2, 8, 2, 12) +
                      R"(,"kind":2},{"range":)" + range(2, 16, 2, 20) + R"(,"kind":2},{"range":)" +
                      range(3, 15, 3, 19) + R"(,"kind":2},{"range":)" + range(4, 15, 4, 19) + R"(,"kind":2}])"),
        SHUTDOWN_REPLY},
       0},
      {"a rename to a name that reads as a number is refused: a value would read the number, not the label",
       {INITIALIZE, open_main(), at(2, "rename", 2, 3, R"(,"newName":"FFH")"), at(3, "rename", 2, 3, R"(,"newName":"B")"),
        at(4, "rename", 2, 3, R"(,"newName":"FFX")"), SHUTDOWN, EXIT},
       {CAPABILITIES, MAIN_CLEAN, error("2", -32803, "'FFH' reads as the number 255 where a value names it"),
        error("3", -32803, "'B' reads as the number 0 where a value names it"),
        result(4, R"({"changes":{"file://$ROOT/main.src":[{"range":)" + range(2, 2, 2, 7) +
                      R"(,"newText":"FFX"},{"range":)" + range(3, 16, 3, 21) +
                      R"(,"newText":"FFX"}],"file://$ROOT/part.inc":[{"range":)" + range(1, 8, 1, 13) +
                      R"(,"newText":"FFX"}]}})"),
        SHUTDOWN_REPLY},
       0},
      {"prepareRename, advertised to a client that offers it: a label's range and name where it is defined and "
       "in a key sequence; a keyword, a number and a string refused with the reason",
       {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"file://$ROOT","capabilities":{"textDocument":{"rename":{"prepareSupport":true}}}}})",
        open_main(), at(2, "prepareRename", 1, 4), at(3, "prepareRename", 3, 18), at(4, "prepareRename", 0, 2),
        at(5, "prepareRename", 2, 9), at(6, "prepareRename", 1, 12), SHUTDOWN, EXIT},
       {prepare_capabilities(), MAIN_CLEAN,
        result(2, R"({"range":)" + range(1, 2, 1, 10) + R"(,"placeholder":"GREETING"})"),
        result(3, R"({"range":)" + range(3, 16, 3, 21) + R"(,"placeholder":"COUNT"})"),
        error("4", -32803, "'table' is a keyword, not a label"),
        error("5", -32803, "'12' is the number 12 here, not a label"),
        error("6", -32803, "there is no label here to rename"), SHUTDOWN_REPLY},
       0},
      {"a use that the source does not spell out (split by a line continuation, made by an escape) refuses the "
       "rename and prepareRename, naming its place; references still show it, as the whole string",
       {INITIALIZE, open_doc("hid.src", HIDDEN_SRC), at_doc("hid.src", 2, "rename", 1, 3, R"(,"newName":"NEW")"),
        at_doc("hid.src", 3, "prepareRename", 2, 3), at_doc("hid.src", 4, "references", 1, 3),
        SHUTDOWN, EXIT},
       {CAPABILITIES, published("hid.src", 1, {}),
        error("2", -32803,
              "'LAB1' cannot be renamed: at hid.src line 4, column 9 the source does not spell it out (an escape "
              "makes it, or a line end splits it); write it out there first"),
        error("3", -32803,
              "'LAB2' cannot be renamed: at hid.src line 6, column 9 the source does not spell it out (an escape "
              "makes it, or a line end splits it); write it out there first"),
        result(4, "[" + loc("hid.src", range(3, 8, 4, 4)) + "]"), SHUTDOWN_REPLY},
       0},
      {"a CR LF document: a change at character 99 of the line '  A 1' (5 characters) goes in before its CR LF, "
       "and one whose range ends there replaces the rest of the line; the value is 12, then C's is 7",
       {INITIALIZE, open_doc("crlf.src", "table T\r\n  A 1\r\n"), change("crlf.src", 2, range(1, 99, 1, 99), "2"),
        at_doc("crlf.src", 2, "hover", 1, 5), change("crlf.src", 3, range(1, 2, 1, 99), "C 7"),
        at_doc("crlf.src", 3, "hover", 1, 4), SHUTDOWN, EXIT},
       {CAPABILITIES, published("crlf.src", 1, {}), published("crlf.src", 2, {}),
        result(2, hover("value 12 (0x000C)\n\ntakes 1 byte (automatic width)\n\nentry 0 of table T, RES_A = 0",
                        range(1, 4, 1, 6))),
        published("crlf.src", 3, {}),
        result(3, hover("value 7 (0x0007)\n\ntakes 1 byte (automatic width)\n\nentry 0 of table T, RES_C = 0",
                        range(1, 4, 1, 5))),
        SHUTDOWN_REPLY},
       0},
      {"a carriage return alone ends a line for the protocol: the error at NOPE is on line 1, and a change at "
       "character 99 of that line goes in before its carriage return",
       {INITIALIZE, open_doc("cr.src", "table T\r  A NOPE\r"), change("cr.src", 2, range(1, 99, 1, 99), "X"), SHUTDOWN,
        EXIT},
       {CAPABILITIES,
        published("cr.src", 1,
                  {diagnostic(range(1, 4, 1, 8), 1, "label 'NOPE' not found.",
                              {note("cr.src", range(1, 4, 1, 8), invalid_value("NOPE"))})}),
        published("cr.src", 2,
                  {diagnostic(range(1, 4, 1, 9), 1, "label 'NOPEX' not found.",
                              {note("cr.src", range(1, 4, 1, 9), invalid_value("NOPEX"))})}),
        SHUTDOWN_REPLY},
       0},
      {"line 0: a hover on the table label of the first line, and a change of characters 6 to 10 of that line "
       "made there (MAIN becomes MENU)",
       {INITIALIZE, open_main(), at(2, "hover", 0, 7), change("main.src", 2, range(0, 6, 0, 10), "MENU"),
        at(3, "hover", 0, 7), SHUTDOWN, EXIT},
       {CAPABILITIES, MAIN_CLEAN, result(2, hover("table 0, RES_MAIN = 0\n\n3 entries", range(0, 6, 0, 10))),
        published("main.src", 2, {}), result(3, hover("table 0, RES_MENU = 0\n\n3 entries", range(0, 6, 0, 10))),
        SHUTDOWN_REPLY},
       0},
      {"a document of one character: the word is refused where a statement must begin, at that character",
       {INITIALIZE, open_doc("x.src", "x"), SHUTDOWN, EXIT},
       {CAPABILITIES,
        published("x.src", 1,
                  {diagnostic(range(0, 0, 0, 1), 1, "got 'x' when expecting keyword.",
                              {note("x.src", range(0, 0, 0, 1), "expected one of: table, menu, glyph, include")})}),
        SHUTDOWN_REPLY},
       0},
      {"where two items touch (X\"hi\"), the place between them is the one that begins there: the quote is the "
       "string's, whose hover is its entry over the string; the letter before it the label's",
       {INITIALIZE, open_doc("touch.src", "table T\n  X\"hi\"\n"), at_doc("touch.src", 2, "hover", 1, 3),
        at_doc("touch.src", 3, "hover", 1, 2), SHUTDOWN, EXIT},
       {CAPABILITIES, published("touch.src", 1, {}), result(2, hover(x_hi, range(1, 3, 1, 7))),
        result(3, hover(x_hi, range(1, 2, 1, 3))),
        SHUTDOWN_REPLY},
       0},
      {"a 65th table is refused when it closes at the end, at the last item; the image holds no directory of it, "
       "so its hover counts 0 entries and its entry is not stored",
       {INITIALIZE, open_doc("t65.src", tables), at_doc("t65.src", 2, "hover", 64, 7),
        at_doc("t65.src", 3, "hover", 65, 2), SHUTDOWN, EXIT},
       {CAPABILITIES, published("t65.src", 1, {diagnostic(range(65, 4, 65, 5), 1, "More than 64 tables.")}),
        result(2, hover("table 64, RES_T64 = 64\n\n0 entries", range(64, 6, 64, 9))),
        result(3, hover("entry 0 of table T64, RES_E = 0\n\n```\nnot stored for configuration a\n```",
                        range(65, 2, 65, 3))),
        SHUTDOWN_REPLY},
       0},
      {"a request before initialize is refused",
       {at(1, "hover", 0, 0), INITIALIZE, SHUTDOWN, EXIT},
       {error("1", -32002, "the server is not initialized"), CAPABILITIES, SHUTDOWN_REPLY},
       0},
  };
}

// The projects of the cases below, each a folder of the workspace root that
// is the workspace folder of its case.
//
// keys: the colleague's project, whose include is spelled for the target
// system: INC\KEYS.INC for the file inc/keys.inc. main.src from line 0:
//   0 table MENU
//   1   M_OPEN "Open"
//   2   M_QUIT "Quit"         M_QUIT 2-8
//   3 include "INC\\KEYS.INC"  the string 8-23
// inc/keys.inc:
//   0 table KEYS              KEYS 6-10
//   1   K_QUIT key "^!M_QUIT`"  K_QUIT 2-8, the string 13-24, M_QUIT in it 16-22
const char* const KEYS_MAIN = "table MENU\n  M_OPEN \"Open\"\n  M_QUIT \"Quit\"\ninclude \"INC\\\\KEYS.INC\"\n";
const char* const KEYS_INC = "table KEYS\n  K_QUIT key \"^!M_QUIT`\"\n";
// disk: main.src includes x.inc, which changes on disk in its case.
//   0 table T
//   1   A 1
//   2 include "x.inc"          the string 8-15
// x.inc: "table X\n  X_ONE A\n"; broken, "table X\n  X_ONE NOPE\n" (NOPE at
// 8-12).
const char* const DISK_MAIN = "table T\n  A 1\ninclude \"x.inc\"\n";
const char* const DISK_INC = "table X\n  X_ONE A\n";
// ren: main.src defines COUNT, part.inc uses it.
//   0 table MAIN
//   1   COUNT 12               COUNT 2-7
//   2 include "part.inc"       the string 8-18
// part.inc:
//   0 table PART
//   1   P_ONE COUNT            COUNT 8-13
const char* const REN_MAIN = "table MAIN\n  COUNT 12\ninclude \"part.inc\"\n";
const char* const REN_INC = "table PART\n  P_ONE COUNT\n";

// initialize with the workspace folder $ROOT/folder, these client
// capabilities and, when not empty, these options.
std::string initialize_in(const std::string& folder, const std::string& capabilities = "{}",
                          const std::string& options = "") {
  return R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"workspaceFolders":[{"uri":"file://$ROOT/)" +
         folder + R"(","name":"w"}],"capabilities":)" + capabilities +
         (options.empty() ? "" : R"(,"initializationOptions":)" + options) + "}}";
}

std::string watched(const std::string& file, int type) {
  return R"({"jsonrpc":"2.0","method":"workspace/didChangeWatchedFiles","params":{"changes":[{"uri":"file://$ROOT/)" +
         file + R"(","type":)" + std::to_string(type) + "}]}}";
}

std::string symbols_of(int id, const std::string& file) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
         R"(,"method":"textDocument/documentSymbol","params":{"textDocument":{"uri":"file://$ROOT/)" + file + R"("}}})";
}

// A diagnostic of an include file, shown at the include statement of the
// document: file line (from 1): message, with its place in the include.
// Its notes follow, each at that place too.
std::string at_include(const std::string& where, int severity, const std::string& include_path, int line,
                       const std::string& inside, const std::string& message,
                       const std::vector<std::string>& notes = {}) {
  const std::string file = include_path.substr(include_path.rfind('/') + 1);
  std::vector<std::string> related = {note(include_path, inside, message)};
  for (const std::string& n : notes) related.push_back(note(include_path, inside, n));
  return diagnostic(where, severity, file + " line " + std::to_string(line) + ": " + message, related);
}

std::string show_message(const std::string& message) {
  return R"({"jsonrpc":"2.0","method":"window/showMessage","params":{"type":1,"message":)" + json(message).dump() +
         "}}";
}

std::vector<Case> workspace_cases() {
  const std::string quit_hover =
      "entry 1 of table MENU, RES_M_QUIT = 1\n\n```\nsize: 5 bytes\nbytes: 51 75 69 74 00\ntext: \"Quit\"\n```";
  std::string many_dirs = "[";
  for (int i = 0; i <= 32; i++) many_dirs += std::string(i > 0 ? "," : "") + "\"d\"";
  many_dirs += "]";
  return {
      {"the colleague's include INC\\KEYS.INC opens inc/keys.inc: no diagnostic; the definition, the hover and the "
       "references name the file found; an error in it shows at the include statement with that file's place",
       {initialize_in("keys"), open_doc("keys/main.src", KEYS_MAIN), at_doc("keys/main.src", 2, "definition", 3, 10),
        at_doc("keys/main.src", 3, "hover", 3, 10),
        at_doc("keys/main.src", 4, "references", 2, 3, R"(,"context":{"includeDeclaration":true})"),
        open_doc("keys/inc/keys.inc", "table KEYS\n  K_QUIT key \"^!M_NOPE`\"\n"), SHUTDOWN, EXIT},
       {CAPABILITIES, published("keys/main.src", 1, {}), result(2, loc("keys/inc/keys.inc", range(0, 0, 0, 0))),
        result(3, hover("include file $ROOT/keys/inc/keys.inc", range(3, 8, 3, 23))),
        result(4, "[" + loc("keys/main.src", range(2, 2, 2, 8)) + "," + loc("keys/inc/keys.inc", range(1, 16, 1, 22)) +
                      "]"),
        // M_NOPE is one letter from M_OPEN, two from M_QUIT; behind ^! no
        // message restates it.
        published("keys/inc/keys.inc", 1,
                  {diagnostic(range(1, 13, 1, 24), 1, "label 'M_NOPE' not found.",
                              {note("keys/inc/keys.inc", range(1, 13, 1, 24), "did you mean 'M_OPEN'?")})}),
        published("keys/main.src", 1,
                  {at_include(range(3, 8, 3, 23), 1, "keys/inc/keys.inc", 2, range(1, 13, 1, 24),
                              "label 'M_NOPE' not found.", {"did you mean 'M_OPEN'?"})}),
        SHUTDOWN_REPLY},
       0},
      {"an include file opened alone is checked in the source that includes it: the label of its includer is "
       "found, its hover and definition are the includer's, its outline has its table by the number it gets there",
       {initialize_in("keys"), open_doc("keys/inc/keys.inc", KEYS_INC), at_doc("keys/inc/keys.inc", 2, "hover", 1, 17),
        at_doc("keys/inc/keys.inc", 3, "definition", 1, 17), symbols_of(4, "keys/inc/keys.inc"), SHUTDOWN, EXIT},
       {CAPABILITIES, published("keys/inc/keys.inc", 1, {}), result(2, hover(quit_hover, range(1, 16, 1, 22))),
        result(3, loc("keys/main.src", range(2, 2, 2, 8))),
        result(4, R"([{"name":"KEYS","detail":"table 1","kind":23,"range":)" + range(0, 0, 1, 24) +
                      R"(,"selectionRange":)" + range(0, 6, 0, 10) + R"(,"children":[)" +
                      R"({"name":"K_QUIT","detail":"entry 0","kind":8,"range":)" + range(1, 2, 1, 24) +
                      R"(,"selectionRange":)" + range(1, 2, 1, 8) + "}]}]"),
        SHUTDOWN_REPLY},
       0},
      {"files changed on disk: the server registers for the watched files when the client offers it, and checks "
       "the document again when an include it read changes, goes and comes back",
       {initialize_in("disk", R"({"workspace":{"didChangeWatchedFiles":{"dynamicRegistration":true}}})"),
        INITIALIZED, open_doc("disk/main.src", DISK_MAIN), "AWAIT:3",
        R"({"jsonrpc":"2.0","id":1,"result":null})", "WRITE:disk/x.inc\ntable X\n  X_ONE NOPE\n",
        watched("disk/x.inc", 2), "AWAIT:4", "DELETE:disk/x.inc", watched("disk/x.inc", 3), "AWAIT:5",
        std::string("WRITE:disk/x.inc\n") + DISK_INC, watched("disk/x.inc", 1), SHUTDOWN, EXIT},
       {CAPABILITIES,
        R"({"jsonrpc":"2.0","id":1,"method":"client/registerCapability","params":{"registrations":[{"id":"workspace/didChangeWatchedFiles","method":"workspace/didChangeWatchedFiles","registerOptions":{"watchers":[{"globPattern":"**/*.[sS][rR][cC]"},{"globPattern":"**/*.[iI][nN][cC]"}]}}]}})",
        published("disk/main.src", 1, {}),
        published("disk/main.src", 1,
                  {at_include(range(2, 8, 2, 15), 1, "disk/x.inc", 2, range(1, 8, 1, 12), "label 'NOPE' not found.",
                              {invalid_value("NOPE")})}),
        published("disk/main.src", 1,
                  {diagnostic(range(2, 8, 2, 15), 1, "Cannot open the source file 'x.inc'.",
                              {note("disk/main.src", range(2, 8, 2, 15),
                                    "looked for '$ROOT/disk/x.inc' from the current directory"),
                               note("disk/main.src", range(2, 8, 2, 15),
                                    "looked for '$ROOT/disk/x.inc' beside the including file")})}),
        published("disk/main.src", 1, {}), SHUTDOWN_REPLY},
       0},
      {"a rename over two open files: each change checks both, and once the second is changed no diagnostic is "
       "left",
       {initialize_in("ren"), open_doc("ren/main.src", REN_MAIN), open_doc("ren/part.inc", REN_INC),
        at_doc("ren/main.src", 2, "rename", 1, 3, R"(,"newName":"NUMBER")"),
        change("ren/main.src", 2, range(1, 2, 1, 7), "NUMBER"), change("ren/part.inc", 2, range(1, 8, 1, 13), "NUMBER"),
        SHUTDOWN, EXIT},
       {CAPABILITIES, published("ren/main.src", 1, {}), published("ren/part.inc", 1, {}),
        published("ren/main.src", 1, {}),
        result(2, R"({"changes":{"file://$ROOT/ren/main.src":[{"range":)" + range(1, 2, 1, 7) +
                      R"(,"newText":"NUMBER"}],"file://$ROOT/ren/part.inc":[{"range":)" + range(1, 8, 1, 13) +
                      R"(,"newText":"NUMBER"}]}})"),
        published("ren/main.src", 2,
                  {at_include(range(2, 8, 2, 18), 1, "ren/part.inc", 2, range(1, 8, 1, 13), "label 'COUNT' not found.",
                              {invalid_value("COUNT")})}),
        published("ren/part.inc", 1,
                  {diagnostic(range(1, 8, 1, 13), 1, "label 'COUNT' not found.",
                              {note("ren/part.inc", range(1, 8, 1, 13), invalid_value("COUNT"))})}),
        published("ren/part.inc", 2, {}), published("ren/main.src", 2, {}), SHUTDOWN_REPLY},
       0},
      {"a header setting that is not a regular file (a pipe, standard input, a directory) is named in a message "
       "and at the first line of each document, and not read; a regular one is read again, and none is none",
       {initialize_in("ren", "{}", R"({"header":"../fifo.h"})"), open_doc("ren/hdr.src", "table T\n"),
        R"({"jsonrpc":"2.0","method":"workspace/didChangeConfiguration","params":{"settings":{"header":"/dev/stdin"}}})",
        R"({"jsonrpc":"2.0","method":"workspace/didChangeConfiguration","params":{"settings":{"header":"$ROOT/keys"}}})",
        R"({"jsonrpc":"2.0","method":"workspace/didChangeConfiguration","params":{"settings":{"header":"../h.h"}}})",
        R"({"jsonrpc":"2.0","method":"workspace/didChangeConfiguration","params":{"settings":{"header":null}}})",
        SHUTDOWN, EXIT},
       {CAPABILITIES,
        show_message("tabforge-lsp: the setting 'header' names '$ROOT/fifo.h', which is not a regular file; it is "
                     "not read."),
        published("ren/hdr.src", 1,
                  {diagnostic(range(0, 0, 0, 7), 1, "header file '$ROOT/fifo.h' is not a regular file; it is not read.")}),
        show_message("tabforge-lsp: the setting 'header' names '/dev/stdin', which is not a regular file; it is not "
                     "read."),
        published("ren/hdr.src", 1,
                  {diagnostic(range(0, 0, 0, 7), 1, "header file '/dev/stdin' is not a regular file; it is not read.")}),
        show_message("tabforge-lsp: the setting 'header' names '$ROOT/keys', which is not a regular file; it is not "
                     "read."),
        published("ren/hdr.src", 1,
                  {diagnostic(range(0, 0, 0, 7), 1, "header file '$ROOT/keys' is not a regular file; it is not read.")}),
        published("ren/hdr.src", 1,
                  {diagnostic(range(0, 6, 0, 7), 1,
                              "$ROOT/h.h line 1: header file has X 0 table and label is T 0 table")}),
        published("ren/hdr.src", 1, {}), SHUTDOWN_REPLY},
       0},
      {"settings of the wrong type or with a letter that is no configuration are named and ignored, the others "
       "apply (a and warn stay, the code page is none); a member of the client's own passes",
       {initialize_in("ren", "{}",
                      R"({"configurations":"a1","codePage":5,"includeDirectories":[1],"warn":"yes","serverPath":"x"})"),
        open_doc("set.src", "table T\n  A 70000\n  S \"^$\"\n"),
        R"({"jsonrpc":"2.0","method":"workspace/didChangeConfiguration","params":{"settings":{"tabforge":{"configurations":["b",7],"includeDirectories":)" +
            many_dirs + "}}}}",
        SHUTDOWN, EXIT},
       {CAPABILITIES,
        show_message("tabforge-lsp: '1' in the setting 'configurations' is not a configuration letter (a to z); it is "
                     "ignored."),
        show_message("tabforge-lsp: the setting 'codePage' must be a text or null; it is ignored."),
        show_message("tabforge-lsp: the setting 'includeDirectories' must be a list of texts; it is ignored."),
        show_message("tabforge-lsp: the setting 'warn' must be true or false; it is ignored."),
        published("set.src", 1,
                  {diagnostic(range(1, 4, 1, 9), 2, "value '70000' does not fit in 16 bits; 4464 is stored.",
                              {note("set.src", range(1, 4, 1, 9), IN_16_BITS)}),
                   diagnostic(range(2, 4, 2, 8), 1, "^$ but no -c option.")}),
        show_message("tabforge-lsp: the setting 'configurations' must be a text of letters or a list of texts; it is "
                     "ignored."),
        show_message("tabforge-lsp: the setting 'includeDirectories' names more than 32 directories, the most a "
                     "compile takes; it is ignored."),
        published("set.src", 1,
                  {diagnostic(range(1, 4, 1, 9), 2, "value '70000' does not fit in 16 bits; 4464 is stored.",
                              {note("set.src", range(1, 4, 1, 9), IN_16_BITS)}),
                   diagnostic(range(2, 4, 2, 8), 1, "^$ but no -c option.")}),
        SHUTDOWN_REPLY},
       0},
      {"configuration letters in capitals are checked as their small letters, in a text (AB: a and b, so b's "
       "warnings name it) and in a list (B: b alone)",
       {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"file://$ROOT","capabilities":{},"initializationOptions":{"configurations":"AB"}}})",
        open_doc("sel.src", SEL_SRC),
        R"({"jsonrpc":"2.0","method":"workspace/didChangeConfiguration","params":{"settings":{"configurations":["B"]}}})",
        SHUTDOWN, EXIT},
       {CAPABILITIES, published("sel.src", 1, sel_src_diagnostics(" (configuration b)")),
        published("sel.src", 1, sel_src_diagnostics("")), SHUTDOWN_REPLY},
       0},
      {"an include found beside the including file: a document in a folder of the workspace (sub/a.src includes "
       "sub/inc.src), and in a folder whose name holds a space, written %20 in its URI; the warning in each include "
       "names the file found",
       {INITIALIZE, open_doc("sub/a.src", "include \"inc.src\"\n"), open_doc("my%20dir/a.src", "include \"inc.inc\"\n"),
        SHUTDOWN, EXIT},
       {CAPABILITIES,
        published("sub/a.src", 1,
                  {at_include(range(0, 8, 0, 17), 2, "sub/inc.src", 2, range(1, 4, 1, 9), WIDE_WARNING,
                              {IN_16_BITS})}),
        published("my%20dir/a.src", 1,
                  {at_include(range(0, 8, 0, 17), 2, "my%20dir/inc.inc", 2, range(1, 4, 1, 9), WIDE_WARNING,
                              {IN_16_BITS})}),
        SHUTDOWN_REPLY},
       0},
  };
}


class LspProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = make_scratch_dir();
    write_file(root_ + "/main.src", MAIN_SRC);
    write_file(root_ + "/part.inc", PART_INC);
    write_file(root_ + "/one.inc", "include \"two.inc\"\n");
    write_file(root_ + "/two.inc", "table T\n");
    write_file(root_ + "/h.h", "#define\tRES_X\t0\t/* table */\r\n");
    write_file(root_ + "/wide.inc", WIDE_INC);
    for (const char* dir : {"/keys", "/keys/inc", "/disk", "/ren", "/sub", "/my dir"})
      ASSERT_EQ(mkdir((root_ + dir).c_str(), 0755), 0);
    write_file(root_ + "/keys/main.src", KEYS_MAIN);
    write_file(root_ + "/keys/inc/keys.inc", KEYS_INC);
    write_file(root_ + "/disk/main.src", DISK_MAIN);
    write_file(root_ + "/disk/x.inc", DISK_INC);
    write_file(root_ + "/ren/main.src", REN_MAIN);
    write_file(root_ + "/ren/part.inc", REN_INC);
    write_file(root_ + "/sub/inc.src", WIDE_INC);
    write_file(root_ + "/my dir/inc.inc", WIDE_INC);
    ASSERT_EQ(mkfifo((root_ + "/fifo.h").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((root_ + "/fifo.inc").c_str(), 0644), 0);
  }
  std::string root_;
};

// Runs the case in the workspace root and compares every reply.
void run_case(const Case& c, const std::string& root_) {
  {
    SCOPED_TRACE(c.name);
    std::vector<std::string> steps;
    for (const std::string& m : c.send) {
      std::string text = rooted(m, root_);
      const bool as_is = text.compare(0, 6, "AWAIT:") == 0 || text.compare(0, 6, "WRITE:") == 0 ||
                         text.compare(0, 7, "DELETE:") == 0;
      steps.push_back(as_is ? text : text.compare(0, 4, "RAW:") == 0 ? text.substr(4) : frame(text));
    }
    Session s = run_server(root_, steps);
    EXPECT_EQ(s.framing_error, "");
    EXPECT_EQ(s.status, c.status);
    ASSERT_EQ(s.bodies.size(), c.expect.size());
    for (size_t i = 0; i < c.expect.size(); i++) {
      json got = json::parse(s.bodies[i], nullptr, false);
      json want = json::parse(rooted(c.expect[i], root_), nullptr, false);
      ASSERT_FALSE(want.is_discarded()) << c.expect[i];
      EXPECT_EQ(got, want) << "reply " << i << "\n got:  " << s.bodies[i] << "\n want: " << want.dump();
    }
  }
}

TEST_F(LspProtocol, RepliesAsTheProtocolAndTheRulesSay) {
  for (const Case& c : cases()) run_case(c, root_);
}

TEST_F(LspProtocol, FilesAreFoundReadAndWatchedAsTheCompileDoes) {
  for (const Case& c : workspace_cases()) run_case(c, root_);
}

// text with the edits of one file of a rename's reply made, last first; its
// lines end at line feeds, and its characters are bytes.
std::string edited(std::string text, const json& edits) {
  auto offset = [&](const json& p) {
    size_t at = 0;
    for (int l = 0; l < p["line"].get<int>(); l++) at = text.find('\n', at) + 1;
    return at + p["character"].get<size_t>();
  };
  std::vector<json> order(edits.begin(), edits.end());
  std::sort(order.begin(), order.end(), [&](const json& x, const json& y) {
    return offset(x["range"]["start"]) > offset(y["range"]["start"]);
  });
  for (const json& e : order) {
    const size_t from = offset(e["range"]["start"]);
    text.replace(from, offset(e["range"]["end"]) - from, e["newText"].get<std::string>());
  }
  return text;
}

// A rename edits the label wherever a configuration checked uses it, and
// exactly its characters inside key sequences: the reply is what the rules
// say, and the renamed source compiles for each configuration to the bytes
// of the old one, its header naming the new label where the old one named
// the old.
TEST_F(LspProtocol, ARenamedSourceCompilesForEveryConfigurationAsBefore) {
  // alt.src is ALT_SRC, renamed from a use that a drops. keys.src: LAB1 beside LAB10 in a key sequence, and after a caret made
  // by an escape (its name is spelled out):
  //   0 table T
  //   1   LAB1 1                     LAB1 2-6
  //   2   LAB10 2
  //   3   KS key "^!LAB10`^!LAB1`"   LAB10 12-17, LAB1 20-24
  //   4   HS key "\x5E!LAB1`"        LAB1 15-19
  struct Renamed {
    const char* file;
    std::string text;
    int line, character;              // where the rename is asked for
    std::vector<std::string> ranges;  // the edits, in order
  };
  const std::vector<Renamed> cases = {
      {"alt.src", ALT_SRC, 4, 16,
       {range(1, 2, 1, 6), range(2, 8, 2, 12), range(2, 16, 2, 20), range(3, 15, 3, 19), range(4, 15, 4, 19)}},
      {"keys.src", "table T\n  LAB1 1\n  LAB10 2\n  KS key \"^!LAB10`^!LAB1`\"\n  HS key \"\\x5E!LAB1`\"\n", 1, 3,
       {range(1, 2, 1, 6), range(3, 20, 3, 24), range(4, 15, 4, 19)}},
  };
  for (const Renamed& c : cases) {
    SCOPED_TRACE(c.file);
    std::string edits;
    for (const std::string& r : c.ranges)
      edits += std::string(edits.empty() ? "" : ",") + R"({"range":)" + r + R"(,"newText":"NEWLAB"})";
    const Case rename{c.file,
                      {INITIALIZE, open_doc(c.file, c.text),
                       at_doc(c.file, 2, "rename", c.line, c.character, R"(,"newName":"NEWLAB")"), SHUTDOWN, EXIT},
                      {CAPABILITIES, published(c.file, 1, {}),
                       result(2, R"({"changes":{"file://$ROOT/)" + std::string(c.file) + R"(":[)" + edits + "]}}"),
                       SHUTDOWN_REPLY},
                      0};
    run_case(rename, root_);
    const std::string renamed = edited(c.text, json::parse("[" + edits + "]"));
    write_file(root_ + "/old.src", c.text);
    write_file(root_ + "/new.src", renamed);
    for (const char* config : {"a", "b"}) {
      SCOPED_TRACE(config);
      for (const char* name : {"old.src", "new.src"}) {
        const RunResult r = run_tabforge({"-f", config, "-new", name}, root_);
        EXPECT_EQ(r.status, 0) << name << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, "");
      }
      EXPECT_EQ(read_file(root_ + "/new.ri"), read_file(root_ + "/old.ri"));
      std::string header = read_file(root_ + "/old.h");
      for (size_t at; (at = header.find("RES_LAB1\t")) != std::string::npos;) header.replace(at, 8, "RES_NEWLAB");
      EXPECT_EQ(read_file(root_ + "/new.h"), header);
    }
  }
}

// A codeAction request for the range where of file, with context.
std::string code_action(const std::string& file, int id, const std::string& where,
                        const std::string& context = R"({"diagnostics":[]})") {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
         R"(,"method":"textDocument/codeAction","params":{"textDocument":{"uri":"file://$ROOT/)" + file +
         R"("},"range":)" + where + R"(,"context":)" + context + "}}";
}

// A quick fix titled title for diagnostic, which puts text at where in
// file, the preferred one or not.
std::string quick_fix(const std::string& title, const std::string& diagnostic, const std::string& file,
                      const std::string& where, const std::string& text, bool preferred) {
  return R"({"title":)" + json(title).dump() + R"(,"kind":"quickfix","diagnostics":[)" + diagnostic +
         R"(],"edit":{"changes":{"file://$ROOT/)" + file + R"(":[{"range":)" + where + R"(,"newText":)" +
         json(text).dump() + "}]}}" + (preferred ? R"(,"isPreferred":true)" : "") + "}";
}

// The quick fixes of a document's diagnostics: the reply is what the rules
// say, and the document with the first fix made compiles with tabforge
// without a message. A fix-it is preferred where its diagnostic has one
// alone; a label not found that no label near it mends is defined, with
// the value 0, as a new entry just before the entry that uses it (a label
// must be defined before its use), on a line of its own when that entry
// begins its line.
TEST_F(LspProtocol, AQuickFixMendsItsMistakeAndTheSourceCompilesAfter) {
  // fix.src in each row, line by line from 0:
  //   label:   0 table T / 1 S_TEMP_MIN 1 / 2 A S_TEMP_MNI   the use 4-14, two letters from S_TEMP_MIN
  //   keyword: 0 tabel T                                     the word 0-5, one letter from table
  //   string:  0 table T / 1 A "abc / 2 C 2                  the quote at 4, its line ends at 8
  //   define:  0 table T / 1 A 1 / 2 C QQQ                   QQQ 4-7, three letters from every label
  //   key:     0 table T / 1 A 1 / 2 KS key "^!S_TMP`"       the string 9-19
  //   line:    0 table T A 1 C QQQ                           C at 12, QQQ 14-17
  const std::string label_use = range(2, 4, 2, 14);
  const std::string label_diag = diagnostic(label_use, 1, "label 'S_TEMP_MNI' not found.",
                                            {note("fix.src", label_use, "did you mean 'S_TEMP_MIN'?"),
                                             note("fix.src", label_use, invalid_value("S_TEMP_MNI"))});
  const std::string keyword_diag =
      diagnostic(range(0, 0, 0, 5), 1, "got 'tabel' when expecting keyword.",
                 {note("fix.src", range(0, 0, 0, 5), "did you mean 'table'?"),
                  note("fix.src", range(0, 0, 0, 5), "expected one of: table, menu, glyph, include")});
  // The string runs to the end of the text: the reader warns at each line
  // end in it, the fix-it comes with the first.
  const std::string string_diag = diagnostic(range(1, 4, 2, 0), 2, "Quoted string contains newline.");
  const std::string string_diag2 = diagnostic(range(1, 4, 3, 0), 2, "Quoted string contains newline.");
  const std::string define_diag = diagnostic(range(2, 4, 2, 7), 1, "label 'QQQ' not found.",
                                             {note("fix.src", range(2, 4, 2, 7), invalid_value("QQQ"))});
  const std::string key_diag = diagnostic(range(2, 9, 2, 19), 1, "label 'S_TMP' not found.");
  const std::string line_diag = diagnostic(range(0, 14, 0, 17), 1, "label 'QQQ' not found.",
                                           {note("fix.src", range(0, 14, 0, 17), invalid_value("QQQ"))});
  const std::string define_fix =
      quick_fix("Define label 'QQQ' in table T", define_diag, "fix.src", range(2, 0, 2, 0), "  QQQ 0\n", false);
  struct Fix {
    const char* name;
    std::string text;
    std::string where;    // the range asked for
    std::string context;  // the request's context
    std::vector<std::string> diagnostics;
    std::vector<std::string> actions;
  };
  const std::string plain = R"({"diagnostics":[]})";
  const std::vector<Fix> fixes = {
      {"a misspelt label", "table T\n  S_TEMP_MIN 1\n  A S_TEMP_MNI\n", range(2, 6, 2, 6), plain, {label_diag},
       {quick_fix("Change 'S_TEMP_MNI' to 'S_TEMP_MIN'", label_diag, "fix.src", label_use, "S_TEMP_MIN", true)}},
      {"a misspelt keyword", "tabel T\n  A 1\n", range(0, 0, 0, 0), plain, {keyword_diag},
       {quick_fix("Change 'tabel' to 'table'", keyword_diag, "fix.src", range(0, 0, 0, 5), "table", true)}},
      {"an unclosed string, closed at the end of its line", "table T\n  A \"abc\n  C 2\n", range(1, 5, 1, 5), plain,
       {string_diag, string_diag2},
       {quick_fix("Insert '\"'", string_diag, "fix.src", range(1, 8, 1, 8), "\"", true)}},
      {"a label not found, defined", "table T\n  A 1\n  C QQQ\n", range(2, 0, 2, 9), plain, {define_diag},
       {define_fix}},
      {"a label not found in a key sequence, defined", "table T\n  A 1\n  KS key \"^!S_TMP`\"\n", range(2, 12, 2, 12),
       plain, {key_diag},
       {quick_fix("Define label 'S_TMP' in table T", key_diag, "fix.src", range(2, 0, 2, 0), "  S_TMP 0\n", false)}},
      {"a label not found in an entry that does not begin its line, defined in front of it", "table T A 1 C QQQ\n",
       range(0, 15, 0, 15), plain, {line_diag},
       {quick_fix("Define label 'QQQ' in table T", line_diag, "fix.src", range(0, 12, 0, 12), "QQQ 0 ", false)}},
      {"the kinds asked for take quickfix", "table T\n  A 1\n  C QQQ\n", range(2, 5, 2, 5),
       R"({"diagnostics":[],"only":["quickfix"]})", {define_diag}, {define_fix}},
      {"the kinds asked for take no quickfix", "table T\n  A 1\n  C QQQ\n", range(2, 5, 2, 5),
       R"({"diagnostics":[],"only":["refactor"]})", {define_diag}, {}},
      {"a range that touches no diagnostic", "table T\n  A 1\n  C QQQ\n", range(0, 0, 1, 3), plain, {define_diag}, {}},
  };
  ASSERT_EQ(mkdir((root_ + "/fixed").c_str(), 0755), 0);
  for (const Fix& f : fixes) {
    SCOPED_TRACE(f.name);
    std::string actions;
    for (const std::string& a : f.actions) actions += (actions.empty() ? "" : ",") + a;
    run_case({f.name,
              {INITIALIZE, open_doc("fix.src", f.text), code_action("fix.src", 2, f.where, f.context), SHUTDOWN, EXIT},
              {CAPABILITIES, published("fix.src", 1, f.diagnostics), result(2, "[" + actions + "]"), SHUTDOWN_REPLY},
              0},
             root_);
    if (f.actions.empty()) continue;
    const json first = json::parse(rooted(f.actions[0], root_));
    write_file(root_ + "/fixed/fix.src",
               edited(f.text, first["edit"]["changes"]["file://" + root_ + "/fix.src"]));
    const RunResult r = run_tabforge({"-f", "a", "-new", "fix.src"}, root_ + "/fixed");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
  }
}

// No new label is offered where it would not mend the mistake: a label
// defined only after its use (the compile, which stopped at the use, did
// not see it; a new one before the use would be a duplicate), a name that
// the entry above took as its value from the next line, having none of its
// own (a note stands at that entry), and a name longer than a label can be.
TEST_F(LspProtocol, NoLabelIsDefinedWhereThatWouldNotMendTheMistake) {
  // later.src: 0 table T / 1 C 1 / 2 A QQQ / 3 QQQ 2     QQQ 4-7
  // value.src: 0 table T / 1 A / 2 C 5                   A at 2, C 2-3
  // long.src:  0 table T / 1 A 1 / 2 C ABCDEFGHIJKLMNOPQ  17 letters at 4-21
  const std::string later = diagnostic(range(2, 4, 2, 7), 1, "label 'QQQ' not found.",
                                       {note("later.src", range(2, 4, 2, 7), invalid_value("QQQ"))});
  const std::string value = diagnostic(
      range(2, 2, 2, 3), 1, "label 'C' not found.",
      {note("value.src", range(1, 2, 1, 3), "entry 'A' on line 2 has no value; 'C' was read as its value"),
       note("value.src", range(2, 2, 2, 3), invalid_value("C"))});
  const std::string long_name =
      diagnostic(range(2, 4, 2, 21), 1, "label 'ABCDEFGHIJKLMNOPQ' not found.",
                 {note("long.src", range(2, 4, 2, 21), invalid_value("ABCDEFGHIJKLMNOPQ"))});
  struct Row {
    const char* file;
    std::string text;
    std::string diagnostic;
  };
  const std::vector<Row> rows = {
      {"later.src", "table T\n  C 1\n  A QQQ\n  QQQ 2\n", later},
      {"value.src", "table T\n  A\n  C 5\n", value},
      {"long.src", "table T\n  A 1\n  C ABCDEFGHIJKLMNOPQ\n", long_name},
  };
  for (const Row& r : rows)
    run_case({r.file,
              {INITIALIZE, open_doc(r.file, r.text), code_action(r.file, 2, range(2, 5, 2, 5)), SHUTDOWN, EXIT},
              {CAPABILITIES, published(r.file, 1, {r.diagnostic}), result(2, "[]"), SHUTDOWN_REPLY},
              0},
             root_);
}

// A fix-it in an include file, shown at the include statement of the
// source, edits the include file; made, the source compiles.
TEST_F(LspProtocol, AQuickFixOfAnIncludeFileEditsThatFile) {
  // part.inc as the editor has it: CUONT 8-13, two letters from COUNT.
  const std::string part = "table PART\n  P_ONE CUONT\n";
  const std::string inside = range(1, 8, 1, 13);
  const std::string shown =
      at_include(range(4, 8, 4, 18), 1, "part.inc", 2, inside, "label 'CUONT' not found.",
                 {"did you mean 'COUNT'?", invalid_value("CUONT")});
  const std::string fix = quick_fix("Change 'CUONT' to 'COUNT'", shown, "part.inc", inside, "COUNT", true);
  run_case({"a fix-it in part.inc",
            {INITIALIZE, open_main(), open_doc("part.inc", part), code_action("main.src", 2, range(4, 10, 4, 10)),
             SHUTDOWN, EXIT},
            {CAPABILITIES, MAIN_CLEAN,
             published("part.inc", 1,
                       {diagnostic(inside, 1, "label 'CUONT' not found.",
                                   {note("part.inc", inside, "did you mean 'COUNT'?"),
                                    note("part.inc", inside, invalid_value("CUONT"))})}),
             published("main.src", 1, {shown}), result(2, "[" + fix + "]"), SHUTDOWN_REPLY},
            0},
           root_);
  const std::string dir = make_scratch_dir() + "/fixed";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  write_file(dir + "/main.src", MAIN_SRC);
  write_file(dir + "/part.inc",
             edited(part, json::parse(rooted(fix, root_))["edit"]["changes"]["file://" + root_ + "/part.inc"]));
  const RunResult r = run_tabforge({"-f", "a", "-new", "main.src"}, dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
}

std::string show_warning(const std::string& message) {
  return R"({"jsonrpc":"2.0","method":"window/showMessage","params":{"type":2,"message":)" + json(message).dump() +
         "}}";
}

// A formatting request of file; with where, of that range.
std::string formatting(const std::string& file, int id, const std::string& where = "") {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"textDocument/)" +
         (where.empty() ? "formatting" : "rangeFormatting") + R"(","params":{"textDocument":{"uri":"file://$ROOT/)" +
         file + R"("},)" + (where.empty() ? "" : R"("range":)" + where + ",") +
         R"("options":{"tabSize":2,"insertSpaces":true}}})";
}

// Formatting lays the document out as tabforge -format does: one edit of
// the statements laid out (all of them, or those a range touches), in the
// client's units; none for a text already laid out; none, and a message
// with the reason, for one that does not compile. The document with the
// edit made compiles with tabforge to the bytes of the one before.
TEST_F(LspProtocol, FormattingLaysOutAsFormatDoesAndProvesIt) {
  // messy.src, line by line from 0: 0 table T / 1 A 1 / 2 LONGER_NAME "x" # note / 3 table U C 2 E2 3
  // Laid out: the values one space after the longest name (2 + 11 + 1 =
  // column 14), the comment one space after the code, two blank lines
  // before a table, one entry to a line.
  const std::string messy = "table T\n A 1\n    LONGER_NAME   \"x\"   # note\ntable U  C 2 E2 3\n";
  const std::string laid_out = "table T\n  A           1\n  LONGER_NAME \"x\" # note\n\n\ntable U\n  C  2\n  E2 3\n";
  // two.src: 0 table T / 1 A 1 / 2 table U C 2 E2 3; a range in table U lays
  // it out alone, one in table T lays out T with the blank lines after it.
  const std::string two = "table T\n A 1\ntable U  C 2 E2 3\n";
  // mid.src: 0 table T / 1 A "é" table U C 2: table U begins at character 8
  // of its line in UTF-16 units, at byte 9; the space before it is T's.
  // -warn tells of the UTF-8 in the string, 4-7 (4-8 in bytes).
  const std::string mid = "table T\n  A \"\xC3\xA9\" table U  C 2\n";
  auto mid_warning = [](const std::string& where) {
    return diagnostic(where, 2,
                      "quoted string holds a UTF-8 sequence of 2 bytes (c3 a9); the target does not use UTF-8; "
                      "-charset NAME stores it in the target's code page.",
                      {note("mid.src", where, UTF8_AS_ESCAPE)});
  };
  const std::string utf8_client =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"file://$ROOT","capabilities":{"general":{"positionEncodings":["utf-8"]}}}})";
  auto edit = [](const std::string& where, const std::string& text) {
    return R"([{"range":)" + where + R"(,"newText":)" + json(text).dump() + "}]";
  };
  struct Row {
    const char* name;
    const char* file;
    std::string text;
    std::string where;       // the range, or empty for the whole document
    bool utf8;               // a client that counts bytes
    std::string reply;       // the edits
    std::string message;     // the reason shown, or empty
    std::vector<std::string> diagnostics = {};
  };
  const std::vector<Row> rows = {
      {"a messy document", "messy.src", messy, "", false, edit(range(0, 0, 4, 0), laid_out), ""},
      {"a range in the second table", "two.src", two, range(2, 3, 2, 3), false,
       edit(range(2, 0, 3, 0), "table U\n  C  2\n  E2 3\n"), ""},
      {"a range in the first table", "two.src", two, range(1, 0, 1, 2), false,
       edit(range(0, 0, 2, 0), "table T\n  A 1\n\n\n"), ""},
      {"a table that begins inside a line, in UTF-16 units", "mid.src", mid, range(1, 10, 1, 10), false,
       edit(range(1, 8, 2, 0), "table U\n  C 2\n"), "", {mid_warning(range(1, 4, 1, 7))}},
      {"a table that begins inside a line, in bytes", "mid.src", mid, range(1, 11, 1, 11), true,
       edit(range(1, 9, 2, 0), "table U\n  C 2\n"), "", {mid_warning(range(1, 4, 1, 8))}},
      {"a document laid out already", "done.src", "table T\n  A 1\n", "", false, "[]", ""},
      {"a document that does not compile", "bad.src", "table T\n  A  NOPE\n", "", false, "[]",
       "Cannot format bad.src: it does not compile (line 2: label 'NOPE' not found).",
       {diagnostic(range(1, 5, 1, 9), 1, "label 'NOPE' not found.",
                   {note("bad.src", range(1, 5, 1, 9), invalid_value("NOPE"))})}},
  };
  const std::string dir = make_scratch_dir();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Case c{r.name,
           {r.utf8 ? utf8_client : INITIALIZE, open_doc(r.file, r.text), formatting(r.file, 2, r.where), SHUTDOWN,
            EXIT},
           {r.utf8 ? rooted_capabilities("utf-8") : CAPABILITIES, published(r.file, 1, r.diagnostics),
            result(2, r.reply), SHUTDOWN_REPLY},
           0};
    // The reason follows the reply.
    if (!r.message.empty()) c.expect.insert(c.expect.begin() + 3, show_warning(r.message));
    run_case(c, root_);
    // The edit made where its characters are bytes.
    const bool bytes = r.utf8 || std::all_of(r.text.begin(), r.text.end(), [](char ch) { return ch > 0; });
    if (r.reply == "[]" || !bytes) continue;
    write_file(dir + "/old.src", r.text);
    write_file(dir + "/new.src", edited(r.text, json::parse(r.reply)));
    for (const char* name : {"old.src", "new.src"}) {
      const RunResult t = run_tabforge({"-f", "a", "-new", name}, dir);
      EXPECT_EQ(t.status, 0) << name << "\n" << t.out << t.err;
    }
    EXPECT_EQ(read_file(dir + "/new.ri"), read_file(dir + "/old.ri"));
    EXPECT_EQ(read_file(dir + "/new.h"), read_file(dir + "/old.h"));
  }
}

// The proof finds and reads include files as the server's compiles do:
// from the workspace folder (not the server's current directory), in the
// include directories of the settings, and an include file open in the
// editor as the editor has it. Here only the editor's text of inc/lab.inc
// defines L_ONE; the disk's does not.
TEST_F(LspProtocol, FormattingReadsIncludeFilesAsTheChecksDo) {
  ASSERT_EQ(mkdir((root_ + "/fmt").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((root_ + "/fmt/inc").c_str(), 0755), 0);
  write_file(root_ + "/fmt/inc/lab.inc", "table L\n");
  const std::string lab = "table L\n  L_ONE 1\n";
  // main.src: 0 include "lab.inc" / 1 table T / 2 A L_ONE
  const std::string main = "include \"lab.inc\"\ntable T\n A   L_ONE\n";
  run_case({"the include of the editor, in an include directory",
            {initialize_in("fmt", "{}", R"({"includeDirectories":["inc"]})"), open_doc("fmt/inc/lab.inc", lab),
             open_doc("fmt/main.src", main), formatting("fmt/main.src", 2), SHUTDOWN, EXIT},
            {CAPABILITIES, published("fmt/inc/lab.inc", 1, {}), published("fmt/main.src", 1, {}),
             published("fmt/inc/lab.inc", 1, {}),
             result(2, R"([{"range":)" + range(0, 0, 3, 0) + R"(,"newText":)" +
                           json("include \"lab.inc\"\n\n\ntable T\n  A L_ONE\n").dump() + "}]"),
             SHUTDOWN_REPLY},
            0},
           root_);
}

// After a malformed frame the server gets back in step at the next header:
// the frame is reported once (an error with the id null), and the five
// requests behind it and the shutdown are all answered.
TEST_F(LspProtocol, AfterAMalformedFrameTheRequestsBehindItAreAnswered) {
  const std::string lost = rooted(at(50, "hover", 2, 9), root_);  // a request in a frame that is dropped
  struct Bad {
    const char* name;
    std::string bytes;
    std::vector<std::string> replies;  // the errors it gets
  };
  const auto parse_error = [](const std::string& m) { return error("null", -32700, m); };
  const std::vector<Bad> bad = {
      {"a header ended by bare line feeds", "Content-Length: " + std::to_string(lost.size()) + "\n\n" + lost,
       {parse_error("header line not ended by CR LF")}},
      {"a header line ended by a carriage return alone", "Content-Length: 2\rX-A: 1\r\n\r\n{}",
       {parse_error("header line not ended by CR LF")}},
      {"a header without Content-Length, then a body", "Content-Type: x\r\n\r\n" + lost,
       {parse_error("no Content-Length")}},
      {"a Content-Length three bytes too long",
       "Content-Length: " + std::to_string(lost.size() + 3) + "\r\n\r\n" + lost,
       {parse_error("Content-Length runs past the next frame's header")}},
      {"a Content-Length two bytes too short: the body cut, the rest dropped",
       "Content-Length: " + std::to_string(lost.size() - 2) + "\r\n\r\n" + lost,
       {parse_error("the message is not JSON"), parse_error("no Content-Length")}},
      {"a Content-Length that is no number", "Content-Length: 1x\r\n\r\n" + lost, {parse_error("bad Content-Length")}},
      {"a Content-Length far past the limit", "Content-Length: 99999999999\r\n\r\n" + lost,
       {parse_error("message too long")}},
      {"a header with no end in sight, past the 8192 bytes a header may have",
       std::string(8192 + 100, 'h') + "\r\n\r\n" + lost,
       {parse_error("header too long")}},
      {"only a body", lost, {parse_error("no Content-Length")}},
  };
  for (const Bad& b : bad) {
    Case c{b.name, {INITIALIZE, open_main(), "RAW:" + b.bytes}, {CAPABILITIES, MAIN_CLEAN}, 0};
    c.expect.insert(c.expect.end(), b.replies.begin(), b.replies.end());
    for (int id = 2; id <= 6; id++) {
      c.send.push_back(at(id, "hover", 2, 9));
      c.expect.push_back(
          result(id, hover("value 12 (0x000C)\n\ntakes 1 byte (automatic width)\n\nentry 1 of table MAIN, RES_COUNT = 1",
                           range(2, 8, 2, 10))));
    }
    c.send.insert(c.send.end(), {SHUTDOWN, EXIT});
    c.expect.push_back(SHUTDOWN_REPLY);
    run_case(c, root_);
  }
}

// A hostile document: 10 MB of one letter and binary bytes. The first token
// is cut at the reader's limit and reported, then refused as a keyword; the
// server answers and ends as usual.
TEST_F(LspProtocol, AHostileDocumentGetsDiagnostics) {
  // 10 << 20 is 10485760 bytes, without a blank or a line feed until the next line puts some in.
  std::string text(10 << 20, 'x');
  for (int i = 0; i < 32; i++) text[static_cast<size_t>(1000 + i)] = static_cast<char>(i);
  Session s = run_server(root_, frame(rooted(INITIALIZE, root_)) + frame(rooted(open_doc("big.src", text), root_)) +
                                    frame(SHUTDOWN) + frame(EXIT));
  EXPECT_EQ(s.status, 0);
  // The reply to initialize, the diagnostics and the reply to shutdown, which puts the diagnostics
  // at index 1. The test must stop here if the count differs, because that index is used next.
  ASSERT_EQ(s.bodies.size(), 3u);
  json d = json::parse(s.bodies[1]);
  // If the message had no such members, these lookups would give null, whose size is 0, and the
  // test would stop here before it reads the elements.
  ASSERT_EQ(d["params"]["diagnostics"].size(), 2u);
  // The warning comes before the error. The limit is 766, and the token is cut with one character
  // more, so its range and the text quoted below both have 767.
  EXPECT_EQ(d["params"]["diagnostics"][0]["message"], "Token too long (over 766 characters).");
  EXPECT_EQ(d["params"]["diagnostics"][0]["severity"], 2);
  EXPECT_EQ(d["params"]["diagnostics"][0]["range"], json::parse(range(0, 0, 0, 767)));
  EXPECT_EQ(d["params"]["diagnostics"][1]["message"], "got '" + std::string(767, 'x') + "' when expecting keyword.");
  EXPECT_EQ(d["params"]["diagnostics"][1]["range"], json::parse(range(0, 0, 0, 767)));
}

// A hostile document: a quoted string that never closes, of 10 MB of line
// feeds. The reader warns of every line feed, each time of the string from
// its quote to that line feed; the server keeps the first 1000 and has the
// core drop the rest unmade, so the check stays quick; then the string, read
// to the end, is refused where a table must begin.
TEST_F(LspProtocol, AStringOfTenMillionLineFeedsGetsItsFirstWarningsAndItsError) {
  const int feeds = 10 << 20;
  std::string text = "\"" + std::string(static_cast<size_t>(feeds), '\n');
  auto start = std::chrono::steady_clock::now();
  Session s = run_server(root_, frame(rooted(INITIALIZE, root_)) + frame(rooted(open_doc("feeds.src", text), root_)) +
                                    frame(SHUTDOWN) + frame(EXIT));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 30.0);
  EXPECT_EQ(s.status, 0);
  ASSERT_EQ(s.bodies.size(), 3u);
  const json d = json::parse(s.bodies[1])["params"]["diagnostics"];
  ASSERT_EQ(d.size(), 1001u);
  for (int k = 0; k < 1000; k++) {
    SCOPED_TRACE(k);
    EXPECT_EQ(d[k], json::parse(diagnostic(range(0, 0, k + 1, 0), 2, "Quoted string contains newline.")));
  }
  EXPECT_EQ(d[1000], json::parse(rooted(diagnostic(range(0, 0, feeds, 0), 1,
                                                   "Unexpected quoted string '', expecting 'table' or 'menu'.",
                                                   {note("feeds.src", range(0, 0, feeds, 0),
                                                         "expected one of: table, menu, glyph, include")}),
                                        root_)));
}

// The version in lib/version.h's block is the one the server reports (see
// CAPABILITIES) and the VS Code extension's.
TEST(LspVersion, TheExtensionHasTheVersionOfTheTools) {
  EXPECT_EQ(std::string(VERSION_BLOCK).compare(0, 8, "Version "), 0);
  std::ifstream f(std::string(TESTS_DIR) + "/../editors/vscode/package.json");
  json package = json::parse(f, nullptr, false);
  ASSERT_TRUE(package.is_object());
  EXPECT_EQ(package["version"], version_number());
}

// The VS Code extension takes a file by its first line as the language
// begins one: a statement keyword and its first word, or an include's
// file name; not an assembler include, nor a word that merely begins so.
TEST(LspVersion, TheExtensionKnowsASourceByItsFirstLine) {
  std::ifstream f(std::string(TESTS_DIR) + "/../editors/vscode/package.json");
  json package = json::parse(f, nullptr, false);
  ASSERT_TRUE(package.is_object());
  const std::regex first_line(package["contributes"]["languages"][0]["firstLine"].get<std::string>(),
                              std::regex::ECMAScript);
  const std::pair<const char*, bool> lines[] = {
      {"table MENU", true},      {"  menu -", true},          {"glyph 16 \"ar\"", true}, {"include \"keys.inc\"", true},
      {"include 'keys.inc'", true}, {"%define KEY 1", false},  {"; keys", false},         {"tables of keys", false},
      {"table", false},          {"# a comment", false},
  };
  for (const auto& [line, taken] : lines) EXPECT_EQ(std::regex_search(line, first_line), taken) << line;
}

// --help and --version alone print what the other programs print for
// theirs; any other argument, or more than one, the usage text and status
// 1, without serving.
TEST(LspCommandLine, HelpVersionAndOtherArguments) {
  const std::string dir = make_scratch_dir();
  const std::string help = crlf(
      "Language server for tabforge resource sources\n"
      "usage: tabforge-lsp\n"
      "  (no argument)          serve an editor on standard input and output\n"
      "  --help                 this list\n"
      "  --version              the version\n" +
      std::string(VERSION_BLOCK));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {{"--help"}, 0, help},
      {{"--version"}, 0, crlf(VERSION_BLOCK)},
      {{"--stdio"}, 1, help},
      {{"-help"}, 1, help},
      {{"--help", "--version"}, 1, help},
      {{""}, 1, help},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RunResult r = run_program(LSP_EXE, c.args, dir, "Content-Length: 2\r\n\r\n{}");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
