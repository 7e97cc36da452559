// The language server driven as an editor drives it: the program runs with
// its standard input and output on pipes, each case sends a sequence of
// frames and compares every reply with the one the protocol and the
// language's rules call for, worked out by hand. The replies are compared
// as JSON values (member order aside); the frames around them byte for
// byte. The workspace is a scratch directory, written "$ROOT" below.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e.h"

extern char** environ;

using nlohmann::json;

namespace {

// What the server wrote and how it ended.
struct Session {
  std::vector<std::string> bodies;  // the bodies of the frames it sent
  std::string framing_error;        // what was wrong with the frames, if anything
  int status;                       // its exit status
};

std::string frame(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Runs the server in root on input and reads all it writes until it ends.
Session run_server(const std::string& root, const std::string& input) {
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
  std::thread writer([&] {
    size_t done = 0;
    while (done < input.size()) {
      ssize_t n = write(to_server[1], input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(to_server[1]);
  });
  std::string out;
  char buffer[65536];
  for (ssize_t n; (n = read(from_server[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  close(from_server[0]);
  writer.join();
  int status = 0;
  waitpid(pid, &status, 0);
  Session s{{}, "", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
  while (!out.empty()) {
    const std::string head = "Content-Length: ";
    size_t end = out.find("\r\n\r\n");
    if (out.compare(0, head.size(), head) != 0 || end == std::string::npos) {
      s.framing_error = "bad frame header: " + out.substr(0, 40);
      break;
    }
    size_t length = std::stoul(out.substr(head.size(), end - head.size()));
    if (out.size() < end + 4 + length) {
      s.framing_error = "short frame";
      break;
    }
    s.bodies.push_back(out.substr(end + 4, length));
    out.erase(0, end + 4 + length);
  }
  return s;
}

// Replaces every "$ROOT" of text by root.
std::string rooted(std::string text, const std::string& root) {
  for (size_t at; (at = text.find("$ROOT")) != std::string::npos;) text.replace(at, 5, root);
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
  "renameProvider":true},
  "serverInfo":{"name":"tabforge-lsp","version":"2.4.0"}}})";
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
const char* const PART_INC = "table PART\n  P_ONE COUNT\n";

std::string open_main() {
  json text = MAIN_SRC;
  return R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file://$ROOT/main.src","languageId":"tabforge","version":1,"text":)" +
         text.dump() + "}}}";
}

const char* const MAIN_CLEAN =
    R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"file://$ROOT/main.src","version":1,"diagnostics":[]}})";

// A request at a place of main.src.
std::string at(int id, const std::string& method, int line, int character, const std::string& more = "") {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"textDocument/)" + method +
         R"(","params":{"textDocument":{"uri":"file://$ROOT/main.src"},"position":{"line":)" + std::to_string(line) +
         R"(,"character":)" + std::to_string(character) + "}" + more + "}}";
}

std::string range(int l1, int c1, int l2, int c2) {
  return R"({"start":{"line":)" + std::to_string(l1) + R"(,"character":)" + std::to_string(c1) +
         R"(},"end":{"line":)" + std::to_string(l2) + R"(,"character":)" + std::to_string(c2) + "}}";
}

std::string result(int id, const std::string& value) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"result":)" + value + "}";
}

std::string hover(const std::string& markdown, const std::string& where) {
  return R"({"contents":{"kind":"markdown","value":)" + json(markdown).dump() + R"(},"range":)" + where + "}";
}

std::string error(const std::string& id, int code, const std::string& message) {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"error":{"code":)" + std::to_string(code) + R"(,"message":)" +
         json(message).dump() + "}}";
}

std::string loc(const std::string& file, const std::string& where) {
  return R"({"uri":"file://$ROOT/)" + file + R"(","range":)" + where + "}";
}

std::string completion(const std::string& label, int kind, const std::string& detail, const std::string& insert = "") {
  std::string s = R"({"label":)" + json(label).dump() + R"(,"kind":)" + std::to_string(kind) + R"(,"detail":)" +
                  json(detail).dump();
  if (!insert.empty()) s += R"(,"insertText":)" + json(insert).dump();
  return s + "}";
}

std::string diagnostic(const std::string& where, int severity, const std::string& message) {
  return R"({"range":)" + where + R"(,"severity":)" + std::to_string(severity) + R"(,"source":"tabforge","message":)" +
         json(message).dump() + "}";
}

std::string published(const std::string& file, int version, const std::vector<std::string>& diagnostics) {
  std::string list;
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
    "quoted string holds a UTF-8 sequence of 2 bytes (c3 a9); the target does not use UTF-8.";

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
// others with -warn.
std::vector<std::string> warn_src_diagnostics(bool warn) {
  std::vector<std::string> d;
  if (warn) {
    d.push_back(diagnostic(range(1, 2, 1, 23), 2,
                           "label 'GREETING_FOR_THE_USER' is longer than 16 characters, cut to 'GREETING_FOR_THE'."));
    d.push_back(diagnostic(range(2, 8, 2, 13), 2, "value '70000' does not fit in 16 bits; 4464 is stored."));
  }
  d.push_back(diagnostic(range(3, 7, 4, 0), 2, "Quoted string contains newline."));
  d.push_back(diagnostic(range(5, 7, 5, 11), 1, "label 'NOPE' not found."));
  return d;
}

// The reply to initialize with the given position encoding.
std::string rooted_capabilities(const std::string& encoding) {
  std::string c = CAPABILITIES;
  c.replace(c.find("utf-16"), 6, encoding);
  return c;
}

// A request at a place of another document.
std::string at_doc(const std::string& file, int id, const std::string& method, int line, int character) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"textDocument/)" + method +
         R"(","params":{"textDocument":{"uri":"file://$ROOT/)" + file + R"("},"position":{"line":)" +
         std::to_string(line) + R"(,"character":)" + std::to_string(character) + "}}}";
}

std::string open_doc(const std::string& file, const std::string& text) {
  return R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file://$ROOT/)" + file +
         R"(","languageId":"tabforge","version":1,"text":)" + json(text).dump() + "}}}";
}

// One case: the messages sent (a message that begins with "Content-Length"
// or "RAW:" goes out as it stands, the others framed), the replies expected
// in order, and the exit status.
struct Case {
  const char* name;
  std::vector<std::string> send;
  std::vector<std::string> expect;
  int status;
};

std::vector<Case> cases() {
  const std::string key_text = "entry 2 of table MAIN\n\n```\nsize: 4 bytes\nbytes: 13 00 31 00\n13 00  ^S\n31 00  '1'\n```";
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
        result(3, hover("value 12 (0x000C)\n\ntakes 1 byte (automatic width)", range(2, 8, 2, 10))), SHUTDOWN_REPLY},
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
        result(2, "[" + completion("key", 14, "keyword") + "," + completion("list8", 14, "keyword") + "," +
                      completion("list16", 14, "keyword") + "," + completion("MAIN", 21, "table 0") + "," +
                      completion("GREETING", 21, "entry 0 of table 0") + "," +
                      completion("COUNT", 21, "entry 1 of table 0") + "]"),
        result(3, "[" + completion("^$", 1, "the code page (-c)", "$") + "," +
                      completion("^%", 1, "the language (-l)", "%") + "," +
                      completion("^&", 1, "the configuration letter (-f)", "&") + "," +
                      completion("^/", 1, "a glyph by its alias; the alias itself when none has it", "/") + "," +
                      completion("^?", 1, "a glyph by its alias; nothing when none has it", "?") + "," +
                      completion("^:", 1, "the pair 01 01", ":") + "," +
                      completion("^=", 1, "the caret itself", "=") + "," +
                      completion("^!", 1, "a label's number in decimal, up to a backquote", "!") + "]"),
        SHUTDOWN_REPLY},
       0},
      {"rename across the include; refused for a name taken or not a label",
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
        error("5", -32803, "there is no label here to rename"), SHUTDOWN_REPLY},
       0},
      {"a change that breaks the source: the label not found, at the value (the message that restates it is a note of "
       "it)",
       {INITIALIZE, open_main(),
        R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file://$ROOT/main.src","version":2},"contentChanges":[{"range":)" +
            range(2, 8, 2, 10) + R"(,"text":"NOPE"}]}})",
        SHUTDOWN, EXIT},
       {CAPABILITIES, MAIN_CLEAN,
        published("main.src", 2,
                  {diagnostic(range(2, 8, 2, 12), 1, "label 'NOPE' not found.")}),
        SHUTDOWN_REPLY},
       0},
      {"every configuration the selectors name is checked; a message of one names it (b stops at NOPE, so only a "
       "reaches the label B, which reads as the number 0)",
       {INITIALIZE, open_doc("two.src", "table T\n  A _a 1\n    _b NOPE\n  B \"x\"\n"), SHUTDOWN, EXIT},
       {CAPABILITIES,
        published("two.src", 1,
                  {diagnostic(range(3, 2, 3, 3), 2, B_IS_A_NUMBER + " (configuration a)"),
                   diagnostic(range(2, 7, 2, 11), 1, "label 'NOPE' not found. (configuration b)")}),
        SHUTDOWN_REPLY},
       0},
      {"hover on a label whose entry each configuration gives another value shows each; one they agree on, once",
       {INITIALIZE, open_doc("alt.src", "table T\n  A _a \"x\"\n    _b \"yz\"\n  B 1\n"),
        at_doc("alt.src", 2, "hover", 1, 2), at_doc("alt.src", 3, "hover", 3, 2), SHUTDOWN, EXIT},
       {CAPABILITIES, published("alt.src", 1, {diagnostic(range(3, 2, 3, 3), 2, B_IS_A_NUMBER)}),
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
      {"an include inside an include is refused, shown at the include statement of the document",
       {INITIALIZE, open_doc("deep.src", "include \"one.inc\"\n"), SHUTDOWN, EXIT},
       {CAPABILITIES,
        published("deep.src", 1,
                  {R"({"range":)" + range(0, 8, 0, 17) +
                   R"(,"severity":1,"source":"tabforge","message":"one.inc line 1: include files cannot be nested.","relatedInformation":[{"location":{"uri":"file://$ROOT/one.inc","range":)" +
                   range(0, 8, 0, 17) + R"(},"message":"include files cannot be nested."}]})"}),
        SHUTDOWN_REPLY},
       0},
      {"malformed messages get the protocol's error replies and the server goes on",
       {INITIALIZE, "RAW:Content-Length: 5\r\n\r\nnope!", "RAW:X-Nothing: 1\r\n\r\n",
        R"([1,2])", R"({"jsonrpc":"2.0","id":7,"method":"no/such"})",
        R"({"jsonrpc":"2.0","id":8,"method":"textDocument/hover","params":{"textDocument":{"uri":"file://$ROOT/none.src"},"position":{"line":0,"character":0}}})",
        open_main(), R"({"jsonrpc":"2.0","id":9,"method":"textDocument/hover","params":{"textDocument":{"uri":"file://$ROOT/main.src"}}})",
        R"({"jsonrpc":"2.0","method":"no/notification"})", SHUTDOWN, at(10, "hover", 1, 4), EXIT},
       {CAPABILITIES, error("null", -32700, "the message is not JSON"), error("null", -32700, "no Content-Length"),
        error("null", -32600, "the message is not an object"), error("7", -32601, "unknown method no/such"),
        error("8", -32602, "the document is not open"), MAIN_CLEAN, error("9", -32602, "missing or bad position"),
        SHUTDOWN_REPLY, error("10", -32600, "the server is shutting down")},
       0},
      {"an include open in the editor is read from there, unsaved; its messages show at the include statement",
       {INITIALIZE, open_main(), open_doc("part.inc", "table PART\n  P_ONE NOPE\n"),
        R"({"jsonrpc":"2.0","method":"textDocument/didClose","params":{"textDocument":{"uri":"file://$ROOT/part.inc"}}})",
        SHUTDOWN, EXIT},
       {CAPABILITIES, MAIN_CLEAN,
        published("part.inc", 1,
                  {diagnostic(range(1, 8, 1, 12), 1, "label 'NOPE' not found.")}),
        published("main.src", 1,
                  {R"({"range":)" + range(4, 8, 4, 18) +
                       R"(,"severity":1,"source":"tabforge","message":"part.inc line 2: label 'NOPE' not found.","relatedInformation":[{"location":{"uri":"file://$ROOT/part.inc","range":)" +
                       range(1, 8, 1, 12) + R"(},"message":"label 'NOPE' not found."}]})"}),
        R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"file://$ROOT/part.inc","diagnostics":[]}})",
        MAIN_CLEAN, SHUTDOWN_REPLY},
       0},
      {"hover on a glyph, a table label and a list8 element; the aliases after a ^/ being typed, which is an error "
       "until the alias is there: the compile stops at it, so the table has the one entry before it",
       {INITIALIZE, open_doc("g.src", GLYPH_SRC), at_doc("g.src", 2, "hover", 1, 3), at_doc("g.src", 3, "hover", 7, 7),
        at_doc("g.src", 4, "hover", 8, 13), at_doc("g.src", 5, "completion", 9, 7), SHUTDOWN, EXIT},
       {CAPABILITIES,
        published("g.src", 1,
                  {diagnostic(range(8, 12, 8, 15), 2, "value '300' does not fit in 8 bits; 44 is stored."),
                   diagnostic(range(9, 2, 9, 3), 2, B_IS_A_NUMBER),
                   diagnostic(range(9, 4, 9, 8), 1, "missing alias for ^/.")}),
        result(2, hover("glyph 65, alias \"ab\"\n\n```\nXXX.\nX..X\n.XX.\n....\nX..X\nXXXX\nbytes: E9 60 9F\n```",
                        range(1, 2, 1, 8))),
        result(3, hover("table 0, RES_T = 0\n\n1 entry", range(7, 6, 7, 7))),
        result(4, hover("value 300 (0x012C)\n\ntakes 1 byte in list8: 44", range(8, 12, 8, 15))),
        result(5, "[" + completion("ab", 20, "glyph 65") + "]"), SHUTDOWN_REPLY},
       0},
      {"places count UTF-16 units by default: a letter of two bytes is one, a face of four bytes two; the warnings "
       "of the UTF-8 in the string and of the label B, which reads as a number, in the same units",
       {INITIALIZE, open_doc("u.src", UNICODE_SRC), at_doc("u.src", 2, "hover", 1, 10), SHUTDOWN, EXIT},
       {CAPABILITIES,
        published("u.src", 1,
                  {diagnostic(range(1, 4, 1, 9), 2, UTF8_IN_STRING), diagnostic(range(1, 10, 1, 11), 2, B_IS_A_NUMBER)}),
        result(2, hover("entry 1 of table T, RES_B = 1\n\n```\nsize: 1 byte\nbytes: 01\n```", range(1, 10, 1, 11))),
        SHUTDOWN_REPLY},
       0},
      {"places count bytes when the client offers UTF-8, in the warnings too",
       {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"file://$ROOT","capabilities":{"general":{"positionEncodings":["utf-16","utf-8"]}}}})",
        open_doc("u.src", UNICODE_SRC), at_doc("u.src", 2, "hover", 1, 13), SHUTDOWN, EXIT},
       {rooted_capabilities("utf-8"),
        published("u.src", 1,
                  {diagnostic(range(1, 4, 1, 12), 2, UTF8_IN_STRING), diagnostic(range(1, 13, 1, 14), 2, B_IS_A_NUMBER)}),
        result(2, hover("entry 1 of table T, RES_B = 1\n\n```\nsize: 1 byte\nbytes: 01\n```", range(1, 13, 1, 14))),
        SHUTDOWN_REPLY},
       0},
      {"an include that opens nowhere is reported at its name; a header that does not match, at the label",
       {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"file://$ROOT","capabilities":{},"initializationOptions":{"header":"h.h"}}})",
        open_doc("miss.src", "include \"missing.inc\"\n"), open_doc("hdr.src", "table T\n"), SHUTDOWN, EXIT},
       {CAPABILITIES,
        published("miss.src", 1, {diagnostic(range(0, 8, 0, 21), 1, "Cannot open the source file 'missing.inc'.")}),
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
                   range(1, 4, 1, 9) + R"(},"message":"value '70000' does not fit in 16 bits; 4464 is stored."}]})"}),
        SHUTDOWN_REPLY},
       0},
      {"warnings of one configuration name it: for b the selector drops A's value, and no selector names b; that "
       "warning has no place and stands at the last item",
       {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"file://$ROOT","capabilities":{},"initializationOptions":{"configurations":"ab"}}})",
        open_doc("sel.src", "table T\n  A _a 1\n  C 2\n"), SHUTDOWN, EXIT},
       {CAPABILITIES,
        published("sel.src", 1,
                  {diagnostic(range(1, 2, 1, 3), 2,
                              "entry 'A' has no value; its label takes the number of the entry after it. "
                              "(configuration b)"),
                   diagnostic(range(2, 4, 2, 5), 2,
                              "configuration 'b' is named by no skip selector of the source. (configuration b)")}),
        SHUTDOWN_REPLY},
       0},
      {"a document whose name is on disk only in other letters (main.src) keeps its diagnostics, though the core "
       "names the file that opens by that name",
       {INITIALIZE, open_doc("Main.src", "table T\n  A NOPE\n"), SHUTDOWN, EXIT},
       {CAPABILITIES,
        published("Main.src", 1,
                  {diagnostic(range(1, 4, 1, 8), 1, "label 'NOPE' not found.")}),
        SHUTDOWN_REPLY},
       0},
      {"a request before initialize is refused",
       {at(1, "hover", 0, 0), INITIALIZE, SHUTDOWN, EXIT},
       {error("1", -32002, "the server is not initialized"), CAPABILITIES, SHUTDOWN_REPLY},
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
    write_file(root_ + "/wide.inc", "table W\n  N 70000\n");
  }
  std::string root_;
};

TEST_F(LspProtocol, RepliesAsTheProtocolAndTheRulesSay) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    std::string input;
    for (const std::string& m : c.send) {
      std::string text = rooted(m, root_);
      input += text.compare(0, 4, "RAW:") == 0 ? text.substr(4) : frame(text);
    }
    Session s = run_server(root_, input);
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

// A hostile document: 10 MB of one letter and binary bytes. The first token
// is cut at the reader's limit and reported, then refused as a keyword; the
// server answers and ends as usual.
TEST_F(LspProtocol, AHostileDocumentGetsDiagnostics) {
  std::string text(10 << 20, 'x');
  for (int i = 0; i < 32; i++) text[static_cast<size_t>(1000 + i)] = static_cast<char>(i);
  Session s = run_server(root_, frame(rooted(INITIALIZE, root_)) + frame(rooted(open_doc("big.src", text), root_)) +
                                    frame(SHUTDOWN) + frame(EXIT));
  EXPECT_EQ(s.status, 0);
  ASSERT_EQ(s.bodies.size(), 3u);
  json d = json::parse(s.bodies[1]);
  ASSERT_EQ(d["params"]["diagnostics"].size(), 2u);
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
  EXPECT_EQ(d[1000], json::parse(diagnostic(range(0, 0, feeds, 0), 1,
                                            "Unexpected quoted string '', expecting 'table' or 'menu'.")));
}

}  // namespace
