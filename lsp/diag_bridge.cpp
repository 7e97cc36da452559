// The compile's messages, as written, taken apart into positioned
// diagnostics.
#include "diag_bridge.h"

#include <cctype>
#include <cstring>

#include "fmt.h"

namespace {

struct BridgeState {
  std::vector<CompileDiag>* out = nullptr;  // where the diagnostics go
  DiagWhereFn where = nullptr;              // the compile's place
  MsgWriteFn saved = nullptr;               // the writer before the bridge
  std::string partial;                      // a message handed over in pieces, so far
};

BridgeState B;

// The message's lines, without their line ends.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t eol = text.find('\n', at);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(at, eol - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = eol + 1;
  }
  return lines;
}

// Finds "<file> line <n>: " at the start of line.
bool take_prefix(const std::string& line, std::string* file, int* number, std::string* rest) {
  for (size_t at = line.find(" line "); at != std::string::npos; at = line.find(" line ", at + 1)) {
    size_t i = at + 6;
    int n = 0;
    size_t digits = i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && n < 1000000)
      n = n * 10 + (line[i++] - '0');
    if (i == digits || line.compare(i, 2, ": ") != 0) continue;
    *file = line.substr(0, at);
    *number = n;
    *rest = line.substr(i + 2);
    return true;
  }
  return false;
}

// Finds "<what> was on line <n> of file <file>." (the reader's notes).
bool take_note(const std::string& line, std::string* file, int* number) {
  size_t at = line.find(" was on line ");
  if (at == std::string::npos) return false;
  size_t i = at + 13;
  int n = 0;
  size_t digits = i;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && n < 1000000)
    n = n * 10 + (line[i++] - '0');
  if (i == digits || line.compare(i, 9, " of file ") != 0) return false;
  std::string name = line.substr(i + 9);
  if (!name.empty() && name.back() == '.') name.pop_back();
  *file = name;
  *number = n;
  return true;
}

// Most diagnostics kept of one compile: a hostile source can make the
// reader warn once for every line feed of a string that never closes.
constexpr size_t DIAG_MAX = 1000;

// One whole message, as the compile wrote it.
void take_message(const std::string& text) {
  if (B.out->size() >= DIAG_MAX) return;
  std::vector<std::string> lines = split_lines(text);
  if (lines.empty()) return;
  CompileDiag d{false, "", 0, 0, 0, "", "", 0, 0, 0};
  size_t next = 1;
  if (!take_prefix(lines[0], &d.file, &d.line, &d.text)) {
    d.text = lines[0];
    // The reader's reports give the place on their second line; they do
    // not stop the compile.
    if (lines.size() > 1 && take_note(lines[1], &d.file, &d.line)) {
      d.warning = true;
      next = 2;
    }
  }
  for (; next < lines.size(); next++)
    if (!lines[next].empty()) d.text += " " + lines[next];
  if (d.text.compare(0, 9, "WARNING: ") == 0) {
    d.warning = true;
    d.text.erase(0, 9);
  }
  std::string file;
  int line = 0, column = 0, length = 0;
  B.where(&file, &line, &column, &length);
  d.at_file = file;
  d.at_line = line;
  d.at_column = column;
  d.at_length = length;
  if (d.file.empty()) {
    // A message without a place (an include that does not open) is about
    // the item the compile was at.
    d.file = file;
    d.line = line;
  }
  if (d.file == file && d.line == line) {
    d.column = column;
    d.length = length;
  }
  B.out->push_back(d);
}

int capture(int, const void* buffer, int count) {
  // Longer messages come in pieces of 511 characters; a piece that does not
  // end a line is followed by the rest of its message.
  B.partial.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
  if (!B.partial.empty() && B.partial.back() == '\n') {
    take_message(B.partial);
    B.partial.clear();
  } else if (B.partial.size() > 65536) {
    B.partial.clear();
  }
  return count;
}

}  // namespace

void diag_bridge_begin(std::vector<CompileDiag>* out, DiagWhereFn where) {
  B.out = out;
  B.where = where;
  B.partial.clear();
  B.saved = msg_set_writer(capture);
}

void diag_bridge_end() {
  if (!B.partial.empty()) take_message(B.partial);
  B.partial.clear();
  msg_set_writer(B.saved);
  B.out = nullptr;
}
