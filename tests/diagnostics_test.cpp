// The diagnostics of tabforge in their three shapes, the built program run
// in a scratch directory: each source of a table with its classic output
// (as without -diagnostics), the FILE:LINE:COL shape with its source line
// and caret line, and the JSON lines read back by a JSON parser; the names
// and texts that JSON must escape; and the sink that takes the diagnostics
// in process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "capture.h"
#include "diag.h"
#include "e2e.h"

namespace {

// A note of a diagnostic: at a place of its own, with its excerpt, or
// (here) at the diagnostic's, without one.
struct Note {
  // The text comes first so that a bare {"..."} in the case table makes a complete note: here
  // keeps its default of true, and the note takes its place from the diagnostic that owns it.
  std::string text;
  // While this is true, gnu() and check_json() take file, line and column from the Expected and
  // never look at the fields below. A note with a place of its own must set it to false, as
  // note_at does.
  bool here = true;
  const char* file = nullptr;  // nullptr for no place
  int line = 0, column = 0;
  // A shown of "-" means that no excerpt is printed. An empty string is something else: gnu_item
  // would then print the margin with an empty source line and a caret line.
  std::string shown = "-", caret = "";
};

// A note at a place of its own, in file, with its excerpt.
Note note_at(const char* file, int line, int column, const std::string& text, const std::string& shown,
             const std::string& caret) {
  // The values are given by position, so their order must follow the order of Note's fields. The
  // false is what makes gnu() and check_json() use the place given here.
  return Note{text, false, file, line, column, shown, caret};
}

// A fix-it in the diagnostic's file: the columns from column to before end
// on line become text.
struct Fixit {
  // Columns count bytes from 1, and end is the first column left alone. {1, 1, 6, "table"}
  // replaces the five bytes of 'tabel' in columns 1 to 5; {1, 13, 13, "\""} has end equal to
  // column, so it replaces nothing and inserts a quote before column 13.
  int line, column, end;
  // The replacement as it would stand in the source, without escapes. gnu() adds the backslashes
  // of the printed form, and check_json() compares it as it is, because the JSON parser has undone
  // the escapes by then.
  std::string text;
};

// One diagnostic as the new shapes show it.
struct Expected {
  // This is both the word printed in the gnu line and the value of "severity" in the JSON, so one
  // spelling has to serve the two shapes.
  const char* severity;  // "error" or "warning"
  // With nullptr the gnu line begins with the program's name and the JSON holds null for file,
  // line and column. The line, column, shown and caret of such a case are then not compared with
  // anything.
  const char* file;      // nullptr for none
  // The column is the byte in the source line, not the place on the screen. After a leading tab
  // the item is at column 2, while its caret stands behind eight spaces.
  int line, column;
  // Where the classic message is broken over two lines, as in "Unexpected quoted string\r\n'hi'",
  // the new shapes have a space at the break, so this text cannot be copied from classic_err
  // unchanged.
  std::string text;   // one line, no line end
  // Tabs are written here as the spaces that they are shown as, and a carriage return inside the
  // line as one space, so this can differ from the bytes of the file.
  std::string shown;  // the source line as the excerpt shows it; "-" for no excerpt
  std::string caret;  // the caret line's part behind "| "
  // The order counts: gnu() prints the notes in this order and check_json() compares them index by
  // index. The empty default lets a case without notes leave them off.
  std::vector<Note> notes = {};
  std::vector<Fixit> fixits = {};
};

// The line of a diagnostic or note, then its excerpt with a margin of four
// digits (none for shown "-").
std::string gnu_item(const char* file, int line, int column, const char* word, const std::string& text,
                     const std::string& shown, const std::string& caret) {
  // Without a file there is nothing to quote, so the function ends here and shown and caret are
  // not used. The result is a single line such as "tabforge: error: Missing value for -h option."
  if (file == nullptr) return std::string("tabforge: ") + word + ": " + text + "\n";
  std::string s =
      std::string(file) + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + word + ": " + text + "\n";
  // This must come before the margin is built, since a "-" is a mark and not a source line. A
  // header with a line missing is such a case: it has a position, t.h:1:1, but no line to show.
  if (shown == "-") return s;
  std::string number = std::to_string(line);
  return s + " " + std::string(4 - number.size(), ' ') + number + " | " + shown + "\n" + "      | " + caret + "\n";
}

// The FILE:LINE:COL shape of one diagnostic: its line and excerpt, with
// fixits its fix-it lines, then each note.
std::string gnu(const Expected& e, bool fixits = false) {
  // The order of the parts is part of what is tested: the message with its excerpt, then the
  // fix-it lines, then the notes with their own excerpts.
  std::string s = gnu_item(e.file, e.line, e.column, e.severity, e.text, e.shown, e.caret);
  // Without the flag the loop runs over an empty vector, so the same Expected serves the run with
  // -diagnostics-parseable-fixits and the run without it.
  for (const Fixit& f : fixits ? e.fixits : std::vector<Fixit>{}) {
    // For {1, 1, 6, "table"} in t.src this gives fix-it:"t.src":{1:1-1:6}:"table". Both ends name
    // the same line, because a Fixit cannot span lines. A diagnostic with fix-its must have a
    // file, as e.file is appended here without a test for nullptr.
    s += std::string("fix-it:\"") + e.file + "\":{" + std::to_string(f.line) + ":" + std::to_string(f.column) + "-" +
         std::to_string(f.line) + ":" + std::to_string(f.end) + "}:\"";
    // Only the quote and the backslash get a backslash before them. The closing quote that an open
    // string lacks is therefore printed as "\"" between its own quotes.
    for (char c : f.text) s += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    s += "\"\n";
  }
  for (const Note& n : e.notes) {
    // A note at the diagnostic's place repeats the position but passes "-", so the excerpt that
    // was just printed above it is not printed a second time.
    if (n.here)
      s += gnu_item(e.file, e.line, e.column, "note", n.text, "-", "");
    else
      s += gnu_item(n.file, n.line, n.column, "note", n.text, n.shown, n.caret);
  }
  return s;
}

// The JSON object of one diagnostic against what it must hold.
void check_json(const nlohmann::json& o, const Expected& e) {
  // Five members are always there: file, line, column, severity and message. "notes" and "fixits"
  // must be missing, not empty arrays, when there are none, so a warning with one fix-it and no
  // note has six members. A failed ASSERT returns from this function only; the caller goes on with
  // its next line.
  ASSERT_EQ(o.size(), 5u + (e.notes.empty() ? 0 : 1) + (e.fixits.empty() ? 0 : 1)) << o.dump();
  // Shared by the diagnostic and its notes, which write their places in the same way.
  auto place = [](const nlohmann::json& j, const char* file, int line, int column) {
    // All three must be null together. A line or column of 0 in the JSON would fail here, although
    // the Expected itself holds 0 for them.
    if (file == nullptr) {
      EXPECT_TRUE(j["file"].is_null());
      EXPECT_TRUE(j["line"].is_null());
      EXPECT_TRUE(j["column"].is_null());
    } else {
      EXPECT_EQ(j["file"], file);
      EXPECT_EQ(j["line"], line);
      EXPECT_EQ(j["column"], column);
    }
  };
  place(o, e.file, e.line, e.column);
  EXPECT_EQ(o["severity"], e.severity);
  // The object has been through the parser, so its escapes are undone and the message can be
  // compared with the plain text. JsonEscapesEveryByte is the test that looks at the escaped form.
  EXPECT_EQ(o["message"], e.text);
  if (!e.notes.empty()) {
    // The sizes are asserted before the loop, so that o["notes"][i] stays inside the array.
    ASSERT_EQ(o["notes"].size(), e.notes.size()) << o.dump();
    for (size_t i = 0; i < e.notes.size(); i++) {
      const Note& n = e.notes[i];
      const nlohmann::json& j = o["notes"][i];
      // A note holds the same five members as a diagnostic and no lists of its own, so its
      // fix-its, if it had any, would show up here as a sixth.
      EXPECT_EQ(j.size(), 5u);
      if (n.here)
        place(j, e.file, e.line, e.column);
      else
        place(j, n.file, n.line, n.column);
      EXPECT_EQ(j["severity"], "note");
      EXPECT_EQ(j["message"], n.text);
    }
  }
  if (!e.fixits.empty()) {
    ASSERT_EQ(o["fixits"].size(), e.fixits.size()) << o.dump();
    for (size_t i = 0; i < e.fixits.size(); i++) {
      const Fixit& f = e.fixits[i];
      const nlohmann::json& j = o["fixits"][i];
      // The whole object is compared at once, so a member too many fails as well as a wrong value.
      // "end_line" is given f.line again, because the range stays on one line, and "end_column" is
      // the column behind the last byte replaced.
      EXPECT_EQ(j, nlohmann::json({{"file", e.file}, {"line", f.line}, {"column", f.column}, {"end_line", f.line},
                                   {"end_column", f.end}, {"text", f.text}}));
    }
  }
}

// One source, the run's arguments, what the classic shape prints, what
// standard output holds under the new shapes, and the diagnostics.
struct Case {
  // Goes into SCOPED_TRACE, so a failure in the long loop over the cases names the case it belongs
  // to.
  const char* what;
  // Name, content; the first is the source, unless it is read from standard input.
  std::vector<std::pair<std::string, std::string>> files;
  // These carry no option for the shape; the classic run takes them as they are, and with_shape()
  // puts the option in front for the others.
  std::vector<std::string> args;
  // One value for all four runs: the shape of the messages must not change whether the compile
  // succeeds.
  int status;
  // The classic shape prints some messages on standard output and others on standard error, so the
  // two are kept apart and a message on the wrong stream fails. Its lines end in "\r\n", where
  // those of the new shapes end in "\n".
  std::string classic_out, classic_err;
  // What is left once the diagnostics have moved to standard error: the summary line for a compile
  // that succeeds without -q, and nothing for the failing cases.
  std::string new_out;  // standard output with -diagnostics gnu or json
  // In the order in which they are reported. The same list is turned into the gnu text and
  // compared with the JSON lines, so the two shapes must agree on order and content.
  std::vector<Expected> diags;
  std::string input = "";  // standard input of each run
};

// The note of the keywords that may begin a statement.
constexpr char STATEMENT_WORDS[] = "expected one of: table, menu, glyph, include";

// Two cases end in this summary, the alias without a glyph and the line end in a string. Both hold
// it in classic_out and again in new_out, because the summary stays on standard output in every
// shape.
const char SUMMARY_ONE_STRING[] = "1 tables, largest has 3 entries, 3 entries, 2 labels, 143 bytes\r\n";

// Sources of many lines: the line of the n-th item is worked out below each.
std::string lines_of(int count, const std::string& line) {
  std::string s;
  for (int i = 0; i < count; i++) s += line;
  return s;
}

// Three tables of 200 entry labels each: the 513th label, the 113th of the
// third table, stands on line 403 + 113.
std::string many_labels() {
  std::string s;
  for (int t = 0; t < 3; t++) {
    s += "table -\n";
    // The number runs on over the tables, from E0 to E599. Starting again at E0 in the second
    // table would give a duplicate label long before the 513th.
    for (int e = 0; e < 200; e++) s += "  E" + std::to_string(200 * t + e) + " 1\n";
  }
  return s;
}

// Each entry is filled in by position, in the order of Case's fields, and its classic text and its
// diagnostics describe the same run. A change to a message therefore has to be made in both places
// of the case.
std::vector<Case> cases() {
  // The usual arguments. With -new no header has to exist beforehand; the cases about reading and
  // checking t.h leave it out and spell their own arguments.
  const std::vector<std::string> a = {"-f", "a", "-new", "t.src"};
  // 24 strings of 701 bytes come to 16824 bytes where 23 come to 16123, and the error is expected
  // at the 24th. In the excerpt the string takes 702 columns, its 700 letters and two quotes,
  // hence a caret and 701 tildes.
  const std::string x700(700, 'x');
  const std::string q800(800, 'q');
  // The part of q800 that is kept and quoted in the message. The caret and 766 tildes cover these
  // 767 columns, and the note points at column 768, where reading goes on with the rest.
  const std::string q767(767, 'q');
  // The opening quote is at column 11 and the letters fill columns 12 to 781. 767 of them are
  // kept, up to column 778; the one at 779 is dropped, and the two left at 780 and 781 are read as
  // source text, which is why the error speaks of a label 'xx'.
  const std::string x770(770, 'x');
  // A header name of 4095 characters whose directory part leaves no room
  // for the name of a temporary file beside it.
  const std::string far_header = "." + std::string(4091, '/') + "t.h";
  // A run of slashes counts as one in a path, so the long name still leads to the t.h that the
  // case writes in the scratch directory: the header can be read and compared, and only its
  // replacement fails.
  const std::string cannot_replace = "Cannot replace output file '" + far_header + "'.";
  // Positions and fix-its count bytes, while shown and caret count columns of the excerpt. In the
  // line with key "^!Greeting`" the quote is byte 9, so the item and its caret begin there, but
  // the name begins behind ^! at byte 12 and ends before byte 20, which gives the fix-it {3, 12,
  // 20, "GREETING"}.
  return {
      {"string too long: underlined up to the character dropped (classic: standard output)",
       {{"t.src", "table T A \"" + x770 + "\"\n"}}, a, 1,
       "Quoted string too long (over 766 characters).\r\nString was on line 1 of file t.src.\r\n",
       "t.src line 1: label 'xx' has invalid characters.\r\n", "",
       {{"warning", "t.src", 1, 11, "Quoted string too long (over 766 characters).", "table T A \"" + x770 + "\"",
         "          ^" + std::string(768, '~'),
         // The quote and 767 characters kept end at column 778.
         {note_at("t.src", 1, 779, "the string was cut here: this character is dropped, and what follows is read as "
                  "source text", "table T A \"" + x770 + "\"", std::string(778, ' ') + "^")}},
        {"error", "t.src", 1, 780, "label 'xx' has invalid characters.", "table T A \"" + x770 + "\"",
         std::string(779, ' ') + "^~"}}},
      {"token too long, then the rest of it (classic: standard output)",
       {{"t.src", q800 + "\n"}}, a, 1,
       "Token too long (over 766 characters).\r\nToken was on line 1 of file t.src.\r\n"
       "t.src line 1: got '" + q767 + "' when expecting keyword.\r\n",
       "", "",
       {{"warning", "t.src", 1, 1, "Token too long (over 766 characters).", q800, "^" + std::string(766, '~'),
         {note_at("t.src", 1, 768, "the token was cut here: what follows is read as the next item", q800,
                  std::string(767, ' ') + "^")}},
        {"error", "t.src", 1, 1, "got '" + q767 + "' when expecting keyword.", q800, "^" + std::string(766, '~'),
         {{STATEMENT_WORDS}}}}},
      {"the 66th table, at its name, and again as the resource file is written",
       {{"t.src", lines_of(66, "table - - 1\n")}}, a, 1, "",
       "t.src line 66: More than 64 tables.\r\nt.src line 66: More than 64 tables.\r\n", "",
       {{"error", "t.src", 66, 7, "More than 64 tables.", "table - - 1", "      ^"},
        {"error", "t.src", 66, 7, "More than 64 tables.", "table - - 1", "      ^"}}},
      {"the 257th entry of a table, at its value",
       {{"t.src", "table -\n" + lines_of(257, "  - 1\n")}}, a, 1, "",
       "t.src line 258: More than 256 entries in a table.\r\n", "",
       {{"error", "t.src", 258, 5, "More than 256 entries in a table.", "  - 1", "    ^"}}},
      {"the 513th label",
       {{"t.src", many_labels()}}, a, 1, "", "t.src line 516: too many labels.\r\n", "",
       {{"error", "t.src", 516, 3, "too many labels.", "  E512 1", "  ^~~~"}}},
      {"a string past the size of the resource file: the 24th of 701 bytes",
       {{"t.src", "table -\n" + lines_of(24, "  - \"" + x700 + "\"\n")}}, a, 1, "",
       "t.src line 25: Output file too big.\r\n", "",
       {{"error", "t.src", 25, 5, "Output file too big.", "  - \"" + x700 + "\"", "    ^" + std::string(701, '~')}}},
      {"no header file to check: no position",
       {{"t.src", "table T\n"}}, {"-f", "a", "t.src"}, 1, "", "Cannot open header file 't.h'.\r\n", "",
       {{"error", nullptr, 0, 0, "Cannot open header file 't.h'.", "-", ""}}},
      {"a dependency file that cannot be created: no position",
       {{"t.src", "table T\n"}}, {"-f", "a", "-new", "-deps", "no/such/t.d", "t.src"}, 1, "",
       "Cannot create dependency file 'no/such/t.d'.\r\n", "",
       {{"error", nullptr, 0, 0, "Cannot create dependency file 'no/such/t.d'.", "-", ""}}},
      {"-dump of a file that does not load: no position",
       {}, {"-dump", "t.src"}, 1, "", "Unable to load resource file t.ri\r\n", "",
       {{"error", nullptr, 0, 0, "Unable to load resource file t.ri", "-", ""}}},
      {"-dump with -new: no position",
       {}, {"-dump", "-new", "t.src"}, 1, "", "You may not supply both -dump and -new.\r\n", "",
       {{"error", nullptr, 0, 0, "You may not supply both -dump and -new.", "-", ""}}},
      {"string where a statement begins, at the first byte of the file",
       {{"t.src", "\"hi\"\n"}}, a, 1, "",
       "t.src line 1: Unexpected quoted string\r\n'hi', expecting 'table' or 'menu'.\r\n", "",
       {{"error", "t.src", 1, 1, "Unexpected quoted string 'hi', expecting 'table' or 'menu'.", "\"hi\"", "^~~~",
         {{STATEMENT_WORDS}}}}},
      {"a source found by letter case: the new shapes name the file on disk",
       {{"t.src", "\"hi\"\n"}}, {"-f", "a", "-new", "T.SRC"}, 1, "",
       "T.SRC line 1: Unexpected quoted string\r\n'hi', expecting 'table' or 'menu'.\r\n", "",
       {{"error", "t.src", 1, 1, "Unexpected quoted string 'hi', expecting 'table' or 'menu'.", "\"hi\"", "^~~~",
         {{STATEMENT_WORDS}}}}},
      {"an include file found through -i: the path opened",
       {{"t.src", "include \"x.inc\"\n"}, {"inc/x.inc", "\n \"s\"\n"}}, {"-i", "inc", "-f", "a", "-new", "t.src"}, 1,
       "", "inc/x.inc line 2: Unexpected quoted string\r\n's', expecting 'table' or 'menu'.\r\n", "",
       {{"error", "inc/x.inc", 2, 2, "Unexpected quoted string 's', expecting 'table' or 'menu'.", " \"s\"",
         " ^~~", {{STATEMENT_WORDS}}}}},
      {"token where a keyword must stand (classic: standard output)",
       {{"t.src", "tabel MAIN\n"}}, a, 1, "t.src line 1: got 'tabel' when expecting keyword.\r\n", "", "",
       {{"error", "t.src", 1, 1, "got 'tabel' when expecting keyword.", "tabel MAIN", "^~~~~",
         {{"did you mean 'table'?"}, {STATEMENT_WORDS}}, {{1, 1, 6, "table"}}}}},
      {"string as a table name",
       {{"t.src", "table \"x\"\n"}}, a, 1, "",
       "t.src line 1: Unexpected quoted string\r\n'x', expecting table name.\r\n", "",
       {{"error", "t.src", 1, 7, "Unexpected quoted string 'x', expecting table name.", "table \"x\"",
         "      ^~~"}}},
      {"a tab before the item: byte column 2, shown at the eighth column",
       {{"t.src", "table T\n\t\"s\"\n"}}, a, 1, "",
       "t.src line 2: Unexpected quoted string\r\n's', expecting entry name.\r\n", "",
       {{"error", "t.src", 2, 2, "Unexpected quoted string 's', expecting entry name.", "        \"s\"",
         "        ^~~", {{"expected an entry label or one of: table, menu, glyph, include"}}}}},
      {"a tab inside the line: columns after it",
       {{"t.src", "table T A\tzork\n"}}, a, 1, "",
       "t.src line 1: label 'zork' not found.\r\n"
       "t.src line 1: invalid value 'zork':\r\nmust be number, symbol, or 'key' or string.\r\n",
       "",
       {{"error", "t.src", 1, 11, "label 'zork' not found.", "table T A       zork", "                ^~~~",
         {{"invalid value 'zork': must be number, symbol, or 'key' or string."}}}}},
      {"carriage returns: the line shown without its return, the line counted by line feeds",
       {{"t.src", "table T\r\n  A\r\n  zork\r\n"}}, a, 1, "",
       "t.src line 3: label 'zork' not found.\r\n"
       "t.src line 3: invalid value 'zork':\r\nmust be number, symbol, or 'key' or string.\r\n",
       "",
       {{"error", "t.src", 3, 3, "label 'zork' not found.", "  zork", "  ^~~~",
         {note_at("t.src", 2, 3, "entry 'A' on line 2 has no value; 'zork' was read as its value", "  A", "  ^"),
          {"invalid value 'zork': must be number, symbol, or 'key' or string."}}}}},
      {"a carriage return inside a line is a space of the excerpt",
       {{"t.src", "table T\rA zork\n"}}, a, 1, "",
       "t.src line 1: label 'zork' not found.\r\n"
       "t.src line 1: invalid value 'zork':\r\nmust be number, symbol, or 'key' or string.\r\n",
       "",
       {{"error", "t.src", 1, 11, "label 'zork' not found.", "table T A zork", "          ^~~~",
         {{"invalid value 'zork': must be number, symbol, or 'key' or string."}}}}},
      {"a byte 0x80 that begins no UTF-8 sequence, before the item: one column",
       {{"t.src", "table T A \"\x80\" B zork\n"}}, a, 1, "",
       "t.src line 1: label 'zork' not found.\r\n"
       "t.src line 1: invalid value 'zork':\r\nmust be number, symbol, or 'key' or string.\r\n",
       "",
       {{"error", "t.src", 1, 17, "label 'zork' not found.", "table T A \"\x80\" B zork", "                ^~~~",
         {{"invalid value 'zork': must be number, symbol, or 'key' or string."}}}}},
      {"token after key",
       {{"t.src", "table T A key B\n"}}, a, 1, "", "t.src line 1: got 'B' when expecting quoted key sequence.\r\n",
       "",
       {{"error", "t.src", 1, 15, "got 'B' when expecting quoted key sequence.", "table T A key B",
         "              ^"}}},
      {"string in a list8",
       {{"t.src", "table T A list8 1 \"s\" .\n"}}, a, 1, "",
       "t.src line 1: Unexpected quoted string\r\n's', expecting list8 value.\r\n", "",
       {{"error", "t.src", 1, 19, "Unexpected quoted string 's', expecting list8 value.",
         "table T A list8 1 \"s\" .", "                  ^~~"}}},
      {"string in a list16",
       {{"t.src", "table T A list16 \"s\"\n"}}, a, 1, "",
       "t.src line 1: Unexpected quoted string\r\n's', expecting list16 value.\r\n", "",
       {{"error", "t.src", 1, 18, "Unexpected quoted string 's', expecting list16 value.", "table T A list16 \"s\"",
         "                 ^~~"}}},
      {"string in a dropped list",
       {{"t.src", "table T A _b list8 \"s\" .\n"}}, a, 1, "",
       "t.src line 1: Unexpected quoted string\r\n's', expecting list value.\r\n", "",
       {{"error", "t.src", 1, 20, "Unexpected quoted string 's', expecting list value.",
         "table T A _b list8 \"s\" .", "                   ^~~"}}},
      {"token after include",
       {{"t.src", "include x\n"}}, a, 1, "", "t.src line 1: got 'x' when expecting include string.\r\n", "",
       {{"error", "t.src", 1, 9, "got 'x' when expecting include string.", "include x", "        ^"}}},
      {"include file that does not open: at its name",
       {{"t.src", "include \"no.inc\"\n"}}, a, 1, "", "Cannot open the source file 'no.inc'.\r\n", "",
       {{"error", "t.src", 1, 9, "Cannot open the source file 'no.inc'.", "include \"no.inc\"",
         "        ^~~~~~~~", {{"looked for 'no.inc' from the current directory"}}}}},
      {"inside an include file: its name and its line",
       {{"t.src", "table T\ninclude \"a.inc\"\n"}, {"a.inc", "\n  include \"b.inc\"\n"}, {"b.inc", ""}}, a, 1, "",
       "a.inc line 2: include files cannot be nested.\r\n", "",
       {{"error", "a.inc", 2, 11, "include files cannot be nested.", "  include \"b.inc\"", "          ^~~~~~~"}}},
      {"selector character",
       {{"t.src", "table T A _aB 1\n"}}, {"-f", "b", "-new", "t.src"}, 1, "",
       "t.src line 1: invalid skip selector character 'B'.\r\n", "",
       {{"error", "t.src", 1, 11, "invalid skip selector character 'B'.", "table T A _aB 1", "          ^~~"}}},
      {"^$ without -c",
       {{"t.src", "table T A \"x^$\"\n"}}, a, 1, "", "t.src line 1: ^$ but no -c option.\r\n", "",
       {{"error", "t.src", 1, 11, "^$ but no -c option.", "table T A \"x^$\"", "          ^~~~~"}}},
      {"^% without -l",
       {{"t.src", "table T A \"^%\"\n"}}, a, 1, "", "t.src line 1: ^% but no -l option.\r\n", "",
       {{"error", "t.src", 1, 11, "^% but no -l option.", "table T A \"^%\"", "          ^~~~"}}},
      {"^/ without two characters",
       {{"t.src", "table T A \"^/x\"\n"}}, a, 1, "", "t.src line 1: missing alias for ^/.\r\n", "",
       {{"error", "t.src", 1, 11, "missing alias for ^/.", "table T A \"^/x\"", "          ^~~~~"}}},
      {"^? without two characters",
       {{"t.src", "table T A \"^?\"\n"}}, a, 1, "", "t.src line 1: missing aliase for ^?.\r\n", "",
       {{"error", "t.src", 1, 11, "missing aliase for ^?.", "table T A \"^?\"", "          ^~~~"}}},
      {"string as a glyph code",
       {{"t.src", "glyph \"x\"\n"}}, a, 1, "", "t.src line 1: got string when expecting number.\r\n", "",
       {{"error", "t.src", 1, 7, "got string when expecting number.", "glyph \"x\"", "      ^~~"}}},
      {"glyph code neither number nor label",
       {{"t.src", "glyph zz\n"}}, a, 1, "",
       "t.src line 1: label 'zz' not found.\r\nt.src line 1: invalid value 'zz':\r\nmust be number or symbol.\r\n",
       "",
       {{"error", "t.src", 1, 7, "label 'zz' not found.", "glyph zz", "      ^~",
         {{"invalid value 'zz': must be number or symbol."}}}}},
      {"glyph code of 256 or more: a warning",
       {{"t.src", "glyph 300 \"\" \"    \" \"    \" \"    \" \"    \" \"    \" \"    \"\n"}}, a, 0,
       "0 tables, largest has 0 entries, 0 entries, 0 labels, 134 bytes\r\n",
       "t.src line 1: WARNING: value '300' is >= 256, 44 used.\r\n",
       "0 tables, largest has 0 entries, 0 entries, 0 labels, 134 bytes\r\n",
       {{"warning", "t.src", 1, 7, "value '300' is >= 256, 44 used.",
         "glyph 300 \"\" \"    \" \"    \" \"    \" \"    \" \"    \" \"    \"", "      ^~~"}}},
      {"token where a glyph line must stand",
       {{"t.src", "glyph 65 \"\" x\n"}}, a, 1, "", "t.src line 1: got 'x' when expecting glyph abbrev or line.\r\n", "",
       {{"error", "t.src", 1, 13, "got 'x' when expecting glyph abbrev or line.", "glyph 65 \"\" x",
         "            ^"}}},
      {"glyph alias of three characters",
       {{"t.src", "glyph 65 \"abc\"\n"}}, a, 1, "", "t.src line 1: glyph abbrev 'abc' is not 2 characters long.\r\n",
       "",
       {{"error", "t.src", 1, 10, "glyph abbrev 'abc' is not 2 characters long.", "glyph 65 \"abc\"",
         "         ^~~~~"}}},
      {"glyph line of two characters",
       {{"t.src", "glyph 65 \"\" \"ab\"\n"}}, a, 1, "", "t.src line 1: glyph line 'ab' is not 4 characters long.\r\n",
       "",
       {{"error", "t.src", 1, 13, "glyph line 'ab' is not 4 characters long.", "glyph 65 \"\" \"ab\"",
         "            ^~~~"}}},
      {"list element neither number nor label",
       {{"t.src", "table T A list8 zz .\n"}}, a, 1, "",
       "t.src line 1: label 'zz' not found.\r\nt.src line 1: invalid value 'zz':\r\nMust be number or label.\r\n",
       "",
       {{"error", "t.src", 1, 17, "label 'zz' not found.", "table T A list8 zz .", "                ^~",
         {{"invalid value 'zz': Must be number or label."}}}}},
      {"selector with nothing to drop at the last byte of the file: at the selector",
       {{"t.src", "table T A list8 ?b"}}, a, 1, "", "t.src line 1: missing data.\r\n", "",
       {{"error", "t.src", 1, 17, "missing data.", "table T A list8 ?b", "                ^~"}}},
      {"-gc: an alias without a glyph (classic: standard output)",
       {{"t.src", "table T A \"^/xy\"\n"}}, {"-gc", "-f", "a", "-new", "t.src"}, 0,
       std::string("alias xy encountered, but no glyph\r\n") + SUMMARY_ONE_STRING, "", SUMMARY_ONE_STRING,
       {{"warning", "t.src", 1, 11, "alias xy encountered, but no glyph", "table T A \"^/xy\"", "          ^~~~~~"}}},
      {"a token of white space after an ignored character begins with a line feed: on the line that it ends, "
       "where the caret stands behind the line's last character; the classic prefix names the line reached",
       {{"t.src", "table T\n  A 1 \x01\n"}}, a, 1, "", "t.src line 3: label '\r\n' has invalid characters.\r\n", "",
       {{"error", "t.src", 2, 8, "label ' ' has invalid characters.", "  A 1  ", "       ^"}}},
      {"label with invalid characters",
       {{"t.src", "table T a_B 1\n"}}, a, 1, "", "t.src line 1: label 'a_B' has invalid characters.\r\n", "",
       {{"error", "t.src", 1, 9, "label 'a_B' has invalid characters.", "table T a_B 1", "        ^~~"}}},
      {"duplicate label",
       {{"t.src", "table T T 1\n"}}, a, 1, "", "t.src line 1: duplicate label 'T'.\r\n", "",
       {{"error", "t.src", 1, 9, "duplicate label 'T'.", "table T T 1", "        ^"}}},
      {"line end in a string: underlined to the end of its line (classic: standard output)",
       {{"t.src", "table T A \"x\ny\"\n"}}, a, 0,
       std::string("Quoted string contains newline.\r\nString was on line 2 of file t.src.\r\n") + SUMMARY_ONE_STRING,
       "", SUMMARY_ONE_STRING,
       {{"warning", "t.src", 1, 11, "Quoted string contains newline.", "table T A \"x", "          ^~", {},
         {{1, 13, 13, "\""}}}}},
      {"-strict: string open at the end of the file",
       {{"t.src", "table T A \"x"}}, {"-strict", "-f", "a", "-new", "t.src"}, 1, "",
       "t.src line 1: quoted string not closed at the end of the file.\r\n", "",
       {{"warning", "t.src", 1, 11, "quoted string not closed at the end of the file.", "table T A \"x",
         "          ^~", {}, {{1, 13, 13, "\""}}}}},
      {"header line that is misformatted: the header's line, column 1",
       {{"t.src", "table T\n"}, {"t.h", "\ngarbage\n"}}, {"-f", "a", "t.src"}, 1, "",
       "t.h line 2: header file is misformatted, use -new to rebuild.\r\n", "",
       {{"error", "t.h", 2, 1, "header file is misformatted, use -new to rebuild.", "garbage", "^"}}},
      {"header line that differs, tabs shown at every eighth column",
       {{"t.src", "table T\n"}, {"t.h", "#define\tRES_X\t0\t/* table */\n"}}, {"-f", "a", "t.src"}, 1, "",
       "t.h line 1: header file has X 0 table and label is T 0 table\r\n", "",
       {{"error", "t.h", 1, 1, "header file has X 0 table and label is T 0 table", "#define RES_X   0       /* table */",
         "^"}}},
      {"header with a line missing: no line to show",
       {{"t.src", "table T\n"}, {"t.h", ""}}, {"-f", "a", "t.src"}, 1, "",
       "t.h line 1: header file is misformatted, use -new to rebuild.\r\n", "",
       {{"error", "t.h", 1, 1, "header file is misformatted, use -new to rebuild.", "-", ""}}},
      {"-ifchanged: a header that cannot be replaced (its old lines and one more): no position",
       {{"t.src", "table T A 1\n"},
        {"t.h", "#define\tRES_T\t0\t/* table */\r\n#define\tRES_A\t0\t/* entry */\r\nextra\r\n"}},
       {"-ifchanged", "-f", "a", "-new", "-h", far_header, "t.src"}, 1, "", cannot_replace + "\r\n", "",
       {{"error", nullptr, 0, 0, cannot_replace, "-", ""}}},
      // The source is standard input; the include file's excerpt has read
      // its line and more, which the source's warning after it must not show,
      // nor the line of a file that has the name the source is shown by.
      {"a source read from standard input: no excerpt, also right after the excerpt of an include file",
       {{"inc.src", "table U\n  A \"x\ny\"\n"}, {"<stdin>", lines_of(3, "not the source\n")}},
       {"-q", "-f", "a", "-new", "-"}, 0,
       "Quoted string contains newline.\r\nString was on line 3 of file inc.src.\r\n"
       "Quoted string contains newline.\r\nString was on line 4 of file .\r\n",
       "", "",
       {{"warning", "inc.src", 2, 5, "Quoted string contains newline.", "  A \"x", "    ^~", {}, {{2, 7, 7, "\""}}},
        {"warning", "<stdin>", 3, 5, "Quoted string contains newline.", "-", ""}},
       "include \"inc.src\"\ntable T\n  B \"p\nq\"\n"},
      {"source that does not open: no position",
       {}, {"-f", "a", "no.src"}, 1, "", "Cannot open the source file 'no.src'.\r\n", "",
       {{"error", nullptr, 0, 0, "Cannot open the source file 'no.src'.", "-", ""}}},
      {"command-line check: no position",
       {{"t.src", ""}}, {"-new", "t.src"}, 1, "", "You must use -f to specify a system to compile for.\r\n", "",
       {{"error", nullptr, 0, 0, "You must use -f to specify a system to compile for.", "-", ""}}},
      {"missing value: no position",
       {}, {"-f", "a", "-h"}, 1, "", "Missing value for -h option.\r\n", "",
       {{"error", nullptr, 0, 0, "Missing value for -h option.", "-", ""}}},
      // The mistakes of a new user, each with what says how to mend it.
      {"a label not found: the nearest label defined so far as a note and a fix-it, the invalid value after it a "
       "note",
       {{"t.src", "table T\n  S_TEMP_MIN 5\n  S_TEMP_MAX 9\n  X S_TEMP_MNI\n"}}, a, 1, "",
       "t.src line 4: label 'S_TEMP_MNI' not found.\r\n"
       "t.src line 4: invalid value 'S_TEMP_MNI':\r\nmust be number, symbol, or 'key' or string.\r\n",
       "",
       // MIN is one swap away, MAX two letters.
       {{"error", "t.src", 4, 5, "label 'S_TEMP_MNI' not found.", "  X S_TEMP_MNI", "    ^~~~~~~~~~",
         {{"did you mean 'S_TEMP_MIN'?"}, {"invalid value 'S_TEMP_MNI': must be number, symbol, or 'key' or string."}},
         {{4, 5, 15, "S_TEMP_MIN"}}}}},
      {"a label in a key sequence written in other letters: the label as a note, and as a fix-it of its bytes in the "
       "string",
       {{"t.src", "table T\n  GREETING \"hi\"\n  X key \"^!Greeting`\"\n"}}, a, 1, "",
       "t.src line 3: label 'Greeting' not found.\r\n", "",
       {{"error", "t.src", 3, 9, "label 'Greeting' not found.", "  X key \"^!Greeting`\"", "        ^~~~~~~~~~~~~",
         {{"did you mean 'GREETING'?"}}, {{3, 12, 20, "GREETING"}}}}},
      {"a label in a key sequence after an escape of the reader: the label as a note, no fix-it",
       {{"t.src", "table T\n  GREETING \"hi\"\n  X key \"\\x41^!Greeting`\"\n"}}, a, 1, "",
       "t.src line 3: label 'Greeting' not found.\r\n", "",
       {{"error", "t.src", 3, 9, "label 'Greeting' not found.", "  X key \"\\x41^!Greeting`\"",
         "        ^~~~~~~~~~~~~~~~~", {{"did you mean 'GREETING'?"}}}}},
      {"an entry without its value: the entry above, which took the token of the line below",
       {{"t.src", "table T\n  A\n  B 5\n"}}, a, 1, "", "t.src line 3: label '5' has invalid characters.\r\n", "",
       {{"error", "t.src", 3, 5, "label '5' has invalid characters.", "  B 5", "    ^",
         {note_at("t.src", 2, 3, "entry 'A' on line 2 has no value; 'B' was read as its value", "  A", "  ^")}}}},
      {"a statement keyword misspelt where an entry label may stand: the keyword as a note and a fix-it",
       {{"t.src", "table T\n  A 1\nTable U\n"}}, a, 1, "", "t.src line 3: label 'Table' has invalid characters.\r\n", "",
       {{"error", "t.src", 3, 1, "label 'Table' has invalid characters.", "Table U", "^~~~~",
         {{"did you mean 'table'?"}}, {{3, 1, 6, "table"}}}}},
      {"a value keyword misspelt: the keyword, not a label",
       {{"t.src", "table T\n  LIST 1\n  A lst8 1 .\n"}}, a, 1, "",
       "t.src line 3: label 'lst8' not found.\r\n"
       "t.src line 3: invalid value 'lst8':\r\nmust be number, symbol, or 'key' or string.\r\n",
       "",
       {{"error", "t.src", 3, 5, "label 'lst8' not found.", "  A lst8 1 .", "    ^~~~",
         {{"did you mean 'list8'?"}, {"invalid value 'lst8': must be number, symbol, or 'key' or string."}},
         {{3, 5, 9, "list8"}}}}},
      {"an include file not found: each place looked in, in order",
       {{"src/t.src", "include \"x.inc\"\n"}}, {"-i", "inc", "-i", "lib", "-f", "a", "-new", "src/t.src"}, 1, "",
       "Cannot open the source file 'x.inc'.\r\n", "",
       {{"error", "src/t.src", 1, 9, "Cannot open the source file 'x.inc'.", "include \"x.inc\"", "        ^~~~~~~",
         {{"looked for 'x.inc' from the current directory"},
          {"looked for 'src/x.inc' beside the including file"},
          {"looked for 'inc/x.inc' in a directory of -i"},
          {"looked for 'lib/x.inc' in a directory of -i"}}}}},
      {"a quote left open: the closing quote at its line end as a fix-it, the error where the string ended with a "
       "note at its quote",
       {{"t.src", "table T\n  A \"abc\n  B \"def\"\n"}}, a, 1,
       "Quoted string contains newline.\r\nString was on line 3 of file t.src.\r\n",
       "t.src line 3: label 'def' has invalid characters.\r\n", "",
       {{"warning", "t.src", 2, 5, "Quoted string contains newline.", "  A \"abc", "    ^~~~", {}, {{2, 9, 9, "\""}}},
        {"error", "t.src", 3, 6, "label 'def' has invalid characters.", "  B \"def\"", "     ^~~",
         {note_at("t.src", 2, 5, "the quoted string before it began here and ran on over the end of its line",
                  "  A \"abc", "    ^")}}}},
      {"-charset: a character that the code page lacks, the nearest that it has as a fix-it",
       {{"t.src", "table T\n  A \"a\xe2\x80\x94" "b\"\n"}}, {"-charset", "437", "-f", "a", "-new", "t.src"}, 1, "",
       "t.src line 2: character U+2014 '\xe2\x80\x94' cannot be stored in code page 437.\r\n", "",
       // The dash is three bytes at column 7, shown in one column.
       {{"error", "t.src", 2, 7, "character U+2014 '\xe2\x80\x94' cannot be stored in code page 437.",
         "  A \"a\xe2\x80\x94" "b\"", "      ^", {{"write '-' in its place, which code page 437 has"}},
         {{2, 7, 10, "-"}}}}},
      {"-warn: what to write instead of each, and the cut label as a fix-it",
       {{"t.src", "table T\n  A_VERY_LONG_LABEL_NAME 1\n  FADEH 2\n  C 70000\n  E B\n  F _b 1\n  G \"\xc3\xa9\"\n"
                  "  L list8 300 .\n"}},
       {"-q", "-warn", "-f", "a", "-new", "t.src"}, 0, "",
       "t.src line 2: WARNING: label 'A_VERY_LONG_LABEL_NAME' is longer than 16 characters, cut to "
       "'A_VERY_LONG_LABE'.\r\n"
       "t.src line 3: WARNING: label 'FADEH' reads as the number 64222, so a value that names it is that number.\r\n"
       "t.src line 4: WARNING: value '70000' does not fit in 16 bits; 4464 is stored.\r\n"
       "t.src line 5: WARNING: value 'B' has no digit; it reads as the number 0.\r\n"
       "t.src line 6: WARNING: entry 'F' has no value; its label takes the number of the entry after it.\r\n"
       "t.src line 7: WARNING: quoted string holds a UTF-8 sequence of 2 bytes (c3 a9); the target does not use "
       "UTF-8; -charset NAME stores it in the target's code page.\r\n"
       "t.src line 8: WARNING: value '300' does not fit in 8 bits; 44 is stored.\r\n"
       "WARNING: configuration 'a' is named by no skip selector of the source.\r\n",
       "",
       {{"warning", "t.src", 2, 3, "label 'A_VERY_LONG_LABEL_NAME' is longer than 16 characters, cut to "
         "'A_VERY_LONG_LABE'.", "  A_VERY_LONG_LABEL_NAME 1", "  ^" + std::string(21, '~'),
         {{"write it as 'A_VERY_LONG_LABE', or give it a shorter name of its own"}}, {{2, 3, 25, "A_VERY_LONG_LABE"}}},
        {"warning", "t.src", 3, 3, "label 'FADEH' reads as the number 64222, so a value that names it is that number.",
         "  FADEH 2", "  ^~~~~", {{"give it a name that reads as no number, such as 'L_FADEH'"}}},
        {"warning", "t.src", 4, 5, "value '70000' does not fit in 16 bits; 4464 is stored.", "  C 70000", "    ^~~~~",
         {{"write a number from -32768 to 65535"}}},
        {"warning", "t.src", 5, 5, "value 'B' has no digit; it reads as the number 0.", "  E B", "    ^",
         {{"write 0 for the number 0; no label can have a name that reads as a number"}}},
        {"warning", "t.src", 6, 3, "entry 'F' has no value; its label takes the number of the entry after it.",
         "  F _b 1", "  ^",
         {{"give it a value in this configuration (the alternative _* stands for every other one), or a list with "
           "an element"}}},
        {"warning", "t.src", 7, 5,
         "quoted string holds a UTF-8 sequence of 2 bytes (c3 a9); the target does not use UTF-8; -charset NAME "
         "stores it in the target's code page.",
         "  G \"\xc3\xa9\"", "    ^~~",
         {{"or write the byte of the target's code page for it as an escape, such as \\x82"}}},
        {"warning", "t.src", 8, 11, "value '300' does not fit in 8 bits; 44 is stored.", "  L list8 300 .",
         "          ^~~", {{"write a number from -128 to 255"}}},
        {"warning", nullptr, 0, 0, "configuration 'a' is named by no skip selector of the source.", "-", "",
         {{"the skip selectors name b; check the value of -f"}}}}},
  };
}

// The shape's options, in front of the case's arguments.
std::vector<std::string> with_shape(const char* shape, const std::vector<std::string>& args) {
  // The shape goes in front because some cases end in an option without its value. Behind {"-f",
  // "a", "-h"} the word -diagnostics would stand where the value of -h belongs, and the case would
  // no longer test a missing value.
  std::vector<std::string> all = {"-diagnostics", shape};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// Called again before each run of a case. It puts back the listed files with their first content,
// but removes nothing: a file that a run made and the case does not list is still there for the
// next run.
void write_files(const std::string& dir, const Case& c) {
  for (const auto& [name, content] : c.files) {
    // Splits at the last slash, so "inc/x.inc" first makes the directory inc. A name without a
    // slash goes straight into dir.
    const size_t slash = name.rfind('/');
    // The result is not looked at, because from the second call on the directory exists already.
    // Only one level is made here, so a case may name a file in a directory but not in a directory
    // below that.
    if (slash != std::string::npos) mkdir((dir + "/" + name.substr(0, slash)).c_str(), 0755);
    write_file(dir + "/" + name, content);
  }
}

// Runs the program four times for each case, in the classic shape, as gnu, as gnu with fix-it
// lines and as JSON, from the same files, arguments and standard input, so that the shapes can
// differ in form only.
TEST(Diagnostics, EveryShapeOfEachMessage) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    // A new directory for each case, so that no header or include file of an earlier case can be
    // found by a later one. The four runs of one case share it.
    const std::string dir = make_scratch_dir();
    write_files(dir, c);
    // Both streams are compared whole, which fixes the classic output byte for byte, including
    // which stream each message goes to.
    RunResult classic = run_tabforge(c.args, dir, c.input);
    EXPECT_EQ(classic.status, c.status);
    EXPECT_EQ(classic.out, c.classic_out);
    EXPECT_EQ(classic.err, c.classic_err);

    // The run before may have written over a listed file, such as the t.h of a case with -new or
    // -ifchanged. Without this the next shape would start from different input and could report
    // something else.
    write_files(dir, c);
    RunResult g = run_tabforge(with_shape("gnu", c.args), dir, c.input);
    // All diagnostics are joined and compared with the whole of standard error, so a missing
    // message, one too many or two in the wrong order all fail.
    std::string expected;
    for (const Expected& e : c.diags) expected += gnu(e);
    EXPECT_EQ(g.status, c.status);
    EXPECT_EQ(g.out, c.new_out);
    EXPECT_EQ(g.err, expected);

    write_files(dir, c);
    std::vector<std::string> with_fixits = with_shape("gnu", c.args);
    // Put in front for the same reason as the shape: behind the case's arguments it could be taken
    // as the value of a last option.
    with_fixits.insert(with_fixits.begin(), "-diagnostics-parseable-fixits");
    RunResult f = run_tabforge(with_fixits, dir, c.input);
    // The string is used again, so the text of the run before has to go. This time gnu() adds the
    // fix-it lines; for a case without fix-its the result is the same as before.
    expected.clear();
    for (const Expected& e : c.diags) expected += gnu(e, true);
    EXPECT_EQ(f.status, c.status);
    EXPECT_EQ(f.err, expected);

    write_files(dir, c);
    RunResult j = run_tabforge(with_shape("json", c.args), dir, c.input);
    EXPECT_EQ(j.status, c.status);
    EXPECT_EQ(j.out, c.new_out);
    // Where the next unread line of the JSON output begins. There is no array around the objects:
    // each is one line ended by "\n", and one line is taken for each diagnostic expected.
    size_t at = 0;
    for (const Expected& e : c.diags) {
      size_t end = j.err.find('\n', at);
      // Too few lines end the test here. Going on with npos would make at wrap to 0, and the next
      // round would read the first line again. Being an ASSERT in the test's own body, it also
      // skips the cases that follow.
      ASSERT_NE(end, std::string::npos) << j.err;
      nlohmann::json o = nlohmann::json::parse(j.err.substr(at, end - at));
      at = end + 1;
      check_json(o, e);
    }
    // After the last expected line nothing may be left over. For a case with no diagnostics at is
    // still 0, so this asks for an empty standard error.
    EXPECT_EQ(at, j.err.size()) << "lines beyond the expected ones: " << j.err.substr(at);
  }
}

// The usage text after a command-line error stays on standard output, word
// for word; only the message before it changes its shape and stream.
TEST(Diagnostics, UnknownOptionKeepsTheUsageText) {
  const std::string dir = make_scratch_dir();
  RunResult classic = run_tabforge({"-x", "t.src"}, dir);
  RunResult g = run_tabforge({"-diagnostics", "gnu", "-x", "t.src"}, dir);
  // The classic run prints this message and the usage text on the same stream, so the usage is
  // found by cutting the message off its front rather than by writing the text out here.
  const std::string first = "Unknown option '-x'.\r\n";
  // rfind with position 0 looks only at the start of the string, which makes it a test for a
  // prefix. It is an ASSERT because the substr below relies on the output being at least this
  // long.
  ASSERT_EQ(classic.out.rfind(first, 0), 0u);
  EXPECT_EQ(g.status, 1);
  EXPECT_EQ(g.out, classic.out.substr(first.size()));
  EXPECT_EQ(g.err, "tabforge: error: Unknown option '-x'.\n");
  // The shape is accepted in capitals too. The line is compared as text and not parsed, which
  // fixes what check_json cannot see: the order of the members and that there are no spaces
  // between them.
  RunResult j = run_tabforge({"-diagnostics", "JSON", "-x", "t.src"}, dir);
  EXPECT_EQ(j.err, "{\"file\":null,\"line\":null,\"column\":null,\"severity\":\"error\",\"message\":"
                   "\"Unknown option '-x'.\"}\n");
}

// The verbose trace and the summary line stay on standard output, as
// without -diagnostics; only the warning moves, to standard error.
TEST(Diagnostics, TraceAndSummaryStayOnStandardOutput) {
  const std::string dir = make_scratch_dir();
  write_file(dir + "/t.src", "table T A 1\nglyph 300 \"\" \"    \" \"    \" \"    \" \"    \" \"    \" \"    \"\n");
  RunResult classic = run_tabforge({"-v", "-f", "a", "-new", "t.src"}, dir);
  ASSERT_EQ(classic.status, 0);
  EXPECT_EQ(classic.err, "t.src line 2: WARNING: value '300' is >= 256, 44 used.\r\n");
  // Makes sure that -v did print its trace on standard output. Without this line the comparisons
  // below could pass with no trace at all.
  ASSERT_NE(classic.out.find("value num 300\r\n"), std::string::npos);
  const std::pair<const char*, const char*> shapes[] = {
      {"gnu", "t.src:2:7: warning: value '300' is >= 256, 44 used.\n"},
      {"json", "{\"file\":\"t.src\",\"line\":2,\"column\":7,\"severity\":\"warning\",\"message\":"
               "\"value '300' is >= 256, 44 used.\"}\n"}};
  for (const auto& [shape, first] : shapes) {
    RunResult r = run_tabforge({"-diagnostics", shape, "-v", "-f", "a", "-new", "t.src"}, dir);
    EXPECT_EQ(r.status, 0) << shape;
    // The classic run sends this warning to standard error as well, so its standard output holds
    // the trace and the summary alone and can be compared whole.
    EXPECT_EQ(r.out, classic.out) << shape;
    // Only the start of standard error is compared, over the length of the expected line; what may
    // follow it is not looked at.
    EXPECT_EQ(r.err.substr(0, std::string(first).size()), first) << shape;
  }
}

// The two messages come in the classic form, with "\r\n" and no program name in front, since
// neither command line settles on another shape. Standard output must stay empty, so no usage text
// is printed here.
TEST(Diagnostics, UnknownShapeIsRefused) {
  const std::string dir = make_scratch_dir();
  RunResult r = run_tabforge({"-diagnostics", "xml", "-f", "a", "t.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Unknown diagnostics shape 'xml' (classic, gnu or json).\r\n");
  // The option stands last on purpose. Anywhere else the next argument would be taken as its
  // value, and the message would be the one about an unknown shape.
  r = run_tabforge({"-f", "a", "t.src", "-diagnostics"}, dir);
  EXPECT_EQ(r.err, "Missing value for -diagnostics option.\r\n");
}

// A name and a message with a quote, a backslash, control bytes, a byte
// that begins no UTF-8 sequence and a UTF-8 sequence: escaped so that a
// JSON parser reads them back, the UTF-8 as it is, the lone byte as the
// character of its value.
TEST(Diagnostics, JsonEscapesEveryByte) {
  const std::string dir = make_scratch_dir();
  // The literal is split because a hex escape takes in every hex digit that follows it: "\x01d"
  // and "\xe9f" would each be read as one escape. The lone e9 is followed by an f, which continues
  // no UTF-8 sequence, while c3 a9 is a whole one.
  const std::string name = "q\"b\\c\x01" "d\xe9" "f\xc3\xa9.src";
  write_file(dir + "/" + name, "\"\t\x7f\x1f\xff\"\n");
  // The header and the resource file are named outright, so their names do not depend on the odd
  // name of the source.
  RunResult r = run_tabforge({"-diagnostics", "json", "-f", "a", "-new", "-h", "t.h", "-o", "t.ri", name}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "{\"file\":\"q\\\"b\\\\c\\u0001d\\u00e9f\xc3\xa9.src\",\"line\":1,\"column\":1,\"severity\":\"error\","
            "\"message\":\"Unexpected quoted string '\\t\\u007f\\u001f\\u00ff', expecting 'table' or 'menu'.\","
            "\"notes\":[{\"file\":\"q\\\"b\\\\c\\u0001d\\u00e9f\xc3\xa9.src\",\"line\":1,\"column\":1,\"severity\":\"note\","
            "\"message\":\"expected one of: table, menu, glyph, include\"}]}\n");
  nlohmann::json o = nlohmann::json::parse(r.err);
  // The lone byte e9 comes back as c3 a9, the UTF-8 of U+00E9, so after parsing it looks the same
  // as the sequence that was whole from the start. In the message below, ff becomes c3 bf in the
  // same way.
  EXPECT_EQ(o["file"], "q\"b\\c\x01" "d\xc3\xa9" "f\xc3\xa9.src");
  EXPECT_EQ(o["message"], "Unexpected quoted string '\t\x7f\x1f\xc3\xbf', expecting 'table' or 'menu'.");
}

// The line number margin grows past four digits; a long line is shown
// whole with the caret under the item at its end.
TEST(Diagnostics, LongLinesAndLineNumbers) {
  const std::string dir = make_scratch_dir();
  const std::string pad(3000, ' ');
  write_file(dir + "/t.src", "table T\n" + std::string(12344, '\n') + pad + "\"s\"\n");
  RunResult r = run_tabforge({"-diagnostics", "gnu", "-f", "a", "-new", "t.src"}, dir);
  // Written out by hand because gnu_item has a margin of four digits. With five, the bar moves one
  // column to the right in the source line and in the caret line alike, so the two still stand
  // under each other.
  EXPECT_EQ(r.err, "t.src:12346:3001: error: Unexpected quoted string 's', expecting entry name.\n"
                   " 12346 | " + pad + "\"s\"\n"
                   "       | " + pad + "^~~\n"
                   "t.src:12346:3001: note: expected an entry label or one of: table, menu, glyph, include\n");
}

// A UTF-8 character before the item takes one column of the excerpt.
TEST(Diagnostics, CaretAfterUtf8) {
  const std::string dir = make_scratch_dir();
  // The two bytes of the character are columns 12 and 13, which puts zork at byte column 18. On
  // the screen the character takes one column, so the caret has 16 spaces before it and stands in
  // the 17th.
  write_file(dir + "/t.src", "table T A \"\xc3\xa9\" B zork\n");
  RunResult r = run_tabforge({"-diagnostics", "gnu", "-f", "a", "-new", "t.src"}, dir);
  const std::string shown = "    1 | table T A \"\xc3\xa9\" B zork\n      |                 ^~~~\n";
  EXPECT_EQ(r.err, "t.src:1:18: error: label 'zork' not found.\n" + shown +
                       "t.src:1:18: note: invalid value 'zork': must be number, symbol, or 'key' or string.\n");
}

// --- The sink --------------------------------------------------------------

std::vector<Diagnostic> g_taken;
// The strings are copied while the sink runs, so the tests do not depend on how long the pointers
// in a Diagnostic stay good. From g_taken they read the numbers, the severity and whether file is
// null; the texts they read from here.
std::vector<std::string> g_files, g_texts;
// Each diagnostic's notes and fix-its, one line each: "FILE:LINE:COL+LENGTH TEXT".
std::vector<std::vector<std::string>> g_notes, g_fixits;

std::string record(const char* file, int line, int column, int length, const char* text) {
  return std::string(file != nullptr ? file : "<none>") + ":" + std::to_string(line) + ":" + std::to_string(column) +
         "+" + std::to_string(length) + " " + text;
}

// Adds one element to each of the five vectors for every call, so the same index finds the same
// diagnostic in all of them.
void take(const Diagnostic& d) {
  g_taken.push_back(d);
  g_files.push_back(d.file != nullptr ? d.file : "<none>");
  g_texts.push_back(d.text);
  // An empty list is added even when there are no notes, which keeps the indexes in step and lets
  // a test compare g_notes[i] with an empty vector.
  g_notes.emplace_back();
  for (int i = 0; i < d.note_count; i++) {
    const DiagNote& n = d.notes[i];
    g_notes.back().push_back(record(n.file, n.line, n.column, n.length, n.text));
  }
  g_fixits.emplace_back();
  for (int i = 0; i < d.fixit_count; i++) {
    const DiagFixit& f = d.fixits[i];
    g_fixits.back().push_back(record(f.file, f.line, f.column, f.length, f.text));
  }
}

// The vectors are shared by all tests of the sink, so a test has to empty them before its run or
// it would count diagnostics of an earlier one. All five are cleared together to keep their
// indexes in step.
void take_none() {
  g_taken.clear();
  g_files.clear();
  g_texts.clear();
  g_notes.clear();
  g_fixits.clear();
}

// With a sink set, it receives each diagnostic with its item's length, its
// notes and fix-its, and nothing of it is printed; without one, printing is
// back. The value that names no label is one error, the message that
// restates it its note.
TEST(DiagnosticsSink, TakesEveryDiagnosticInsteadOfPrinting) {
  const std::string dir = make_scratch_dir();
  const std::string src = dir + "/t.src";
  write_file(src, "table T\n  A  \"x\ny\"\n  B zork\n");
  take_none();
  // The sink stays set in this process after the run, so each test takes it away again with
  // nullptr; otherwise the next test's diagnostics would still come to take.
  diag_set_sink(take);
  const InRun with_sink = tabforge({"-f", "a", "-new", "-h", dir + "/t.h", "-o", dir + "/t.ri", src});
  diag_set_sink(nullptr);
  EXPECT_EQ(with_sink.status, 1);
  EXPECT_EQ(with_sink.out, "");
  EXPECT_EQ(with_sink.err, "");
  // An ASSERT, because the lines below read index 0 and 1. The count also shows that the message
  // about the invalid value did not arrive as a third diagnostic.
  ASSERT_EQ(g_taken.size(), 2u);
  EXPECT_EQ(g_taken[0].severity, DIAG_WARNING);
  EXPECT_EQ(g_files[0], src);
  EXPECT_EQ(g_taken[0].line, 2);
  EXPECT_EQ(g_taken[0].column, 6);
  EXPECT_EQ(g_taken[0].length, 3);  // the quote, x and the line feed, read when it is reported
  EXPECT_EQ(g_texts[0], "Quoted string contains newline.");
  EXPECT_EQ(g_notes[0], std::vector<std::string>{});
  // The closing quote put before the line feed, at column 8.
  EXPECT_EQ(g_fixits[0], std::vector<std::string>{src + ":2:8+0 \""});
  EXPECT_EQ(g_taken[1].severity, DIAG_ERROR);
  EXPECT_EQ(g_taken[1].line, 4);
  EXPECT_EQ(g_taken[1].column, 5);
  // Here the length is that of the whole value, zork. The note carries the same place and the same
  // length of 4.
  EXPECT_EQ(g_taken[1].length, 4);
  EXPECT_EQ(g_texts[1], "label 'zork' not found.");
  EXPECT_EQ(g_notes[1],
            std::vector<std::string>{src + ":4:5+4 invalid value 'zork': must be number, symbol, or 'key' or string."});
  EXPECT_EQ(g_fixits[1], std::vector<std::string>{});

  // -x is an unknown option, which makes this run print something whatever the source holds. The
  // two streams are joined, since it matters only that the message is printed and not where.
  const InRun without_sink = tabforge({"-f", "a", "t.src", "-x"});
  EXPECT_EQ(without_sink.status, 1);
  EXPECT_NE(without_sink.out + without_sink.err, "");
  // The count from the first run has not moved, so the sink was not called after it was taken
  // away.
  EXPECT_EQ(g_taken.size(), 2u);
}

// A diagnostic without a position has no file, line, column or length.
TEST(DiagnosticsSink, WithoutAPosition) {
  take_none();
  diag_set_sink(take);
  // A full path in a directory that should not exist, so the result does not depend on the
  // directory that the tests run in.
  EXPECT_EQ(run_tabforge_main({"-f", "a", "/nonexistent/no.src"}), 1);
  diag_set_sink(nullptr);
  ASSERT_EQ(g_taken.size(), 1u);
  EXPECT_EQ(g_taken[0].file, nullptr);
  EXPECT_EQ(g_taken[0].line, 0);
  EXPECT_EQ(g_taken[0].column, 0);
  EXPECT_EQ(g_taken[0].length, 0);
  EXPECT_EQ(g_texts[0], "Cannot open the source file '/nonexistent/no.src'.");
}

// A warning that the sink never receives still counts for -strict: two
// warnings and no error fail the compile with it, and pass without it.
TEST(DiagnosticsSink, DroppedWarningsStillFailStrict) {
  const std::string dir = make_scratch_dir();
  const std::string src = dir + "/t.src";
  // The string runs over two line feeds and each gives a warning. Nothing else in the source is
  // wrong, so a status of 1 can come only from -strict.
  write_file(src, "table T\n  A \"x\n\ny\"\n");
  const std::vector<std::string> args = {"-f", "a", "-new", "-h", dir + "/t.h", "-o", dir + "/t.ri", src};
  for (bool strict : {true, false}) {
    SCOPED_TRACE(strict);
    std::vector<std::string> all = args;
    if (strict) all.insert(all.begin(), "-strict");
    take_none();
    diag_set_sink(take);
    // Must follow diag_set_sink, since setting a sink brings the warnings back. Called before it,
    // the request would be lost and both warnings would reach take.
    diag_sink_drop_warnings();
    const InRun r = tabforge(all);
    diag_set_sink(nullptr);
    EXPECT_EQ(r.status, strict ? 1 : 0);
    // In both rounds nothing arrives, and yet the status differs: the warnings were counted
    // without being handed over.
    EXPECT_EQ(g_taken.size(), 0u);
  }
}

// A sink that has its first warning asks for no more.
void take_one_warning(const Diagnostic& d) {
  // The diagnostic is recorded first and the request made after it, so the first warning is kept.
  // Errors do not make the request, and they still arrive once it has been made.
  take(d);
  if (d.severity == DIAG_WARNING) diag_sink_drop_warnings();
}

// After diag_sink_drop_warnings the sink gets the errors alone, and nothing
// of the warnings dropped is printed; setting the sink again brings them
// back. The string's two line feeds warn twice; the second is dropped.
TEST(DiagnosticsSink, DropsTheWarningsItHasEnoughOf) {
  const std::string dir = make_scratch_dir();
  const std::string src = dir + "/t.src";
  write_file(src, "table T\n  A \"x\n\ny\"\n  C zork\n");
  const std::vector<std::string> args = {"-f", "a", "-new", "-h", dir + "/t.h", "-o", dir + "/t.ri", src};
  // The second round sets the sink anew after the first has asked for no more warnings. It must
  // see the first warning again, which it would not if the request outlived the sink it was made
  // for.
  for (int run = 0; run < 2; run++) {
    SCOPED_TRACE(run);
    take_none();
    diag_set_sink(take_one_warning);
    // With a sink set nothing of a diagnostic is printed, and the failed
    // compile prints no summary.
    const InRun r = tabforge(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    diag_set_sink(nullptr);
    // The first warning and the error. The warning of the second line feed would make it three.
    ASSERT_EQ(g_taken.size(), 2u);
    EXPECT_EQ(g_taken[0].severity, DIAG_WARNING);
    EXPECT_EQ(g_taken[0].line, 2);
    EXPECT_EQ(g_taken[0].length, 3);  // the quote, x and the first line feed
    EXPECT_EQ(g_texts[0], "Quoted string contains newline.");
    EXPECT_EQ(g_taken[1].severity, DIAG_ERROR);
    EXPECT_EQ(g_taken[1].line, 5);
    EXPECT_EQ(g_taken[1].column, 5);
    EXPECT_EQ(g_texts[1], "label 'zork' not found.");
    // The note that restates the value still comes with the error, and is the only one, as zork is
    // too far from the label A to bring a suggestion.
    EXPECT_EQ(g_notes[1].size(), 1u);
  }
}

// The nearest label defined before the value that names none is its "did
// you mean": within two edits, or a third of the name's length, and fewer
// edits than the name has characters, letter case not counted; of two as
// near, the first defined; a keyword of values before any label.
TEST(DiagnosticsSink, DidYouMeanTheNearestLabelDefinedSoFar) {
  // Local to this test, and inside it the name hides the Case of the tests above, which has other
  // fields.
  struct Case {
    std::vector<std::string> defined;  // entry labels, in order
    std::string written;               // the value after them
    std::string meant;                 // the suggestion, "" for none
  };
  // The limits pull apart on short names. AC is one edit from AB and is accepted; CD is two edits
  // away, within the two allowed, but that is every character of the name, so nothing is
  // suggested. ABCF is two edits from ABXX and one from ABCE, so the nearer one wins although it
  // was defined later. lst8 is one edit from list8 and two from LIST9.
  const Case cases[] = {
      {{"S_TEMP_MAX", "S_TEMP_MIN"}, "S_TEMP_MNI", "S_TEMP_MIN"},
      {{"ABCDEFGHIJKL"}, "ABCXYZGHIJKL", "ABCDEFGHIJKL"},  // 3 of 12
      {{"ABCDEFGHIJKL"}, "AXXXXFGHIJKL", "ABCDEFGHIJKL"},  // 4 of 12, a third
      {{"ABCDEFGHIJKL"}, "XXXXXFGHIJKL", ""},              // 5 of 12
      {{"ABCDE"}, "ABXYE", "ABCDE"},                       // 2 of 5: two edits always
      {{"ABCDE"}, "AXYZE", ""},
      {{"AB"}, "AC", "AB"},
      {{"AB"}, "CD", ""},  // every character
      {{"A"}, "C", ""},
      {{"A"}, "a", "A"},
      {{"GREETING"}, "Greeting", "GREETING"},
      {{"KEY1", "KEY2"}, "KEY3", "KEY1"},  // as near: the first defined
      {{"ABXX", "ABCE"}, "ABCF", "ABCE"},  // a nearer one after
      {{"LIST9"}, "lst8", "list8"},        // the keyword of a value first
      {{}, "NOPE", ""},
  };
  const std::string dir = make_scratch_dir();
  const std::string src = dir + "/t.src";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    // The table and the last entry are both named "-", which defines no label, so the labels of
    // the case are the only ones that can be suggested.
    std::string text = "table -\n";
    for (const std::string& l : c.defined) text += "  " + l + " 1\n";
    write_file(src, text + "  - " + c.written + "\n");
    take_none();
    diag_set_sink(take);
    const InRun r = tabforge({"-f", "a", "-new", "-h", dir + "/t.h", "-o", dir + "/t.ri", src});
    diag_set_sink(nullptr);
    EXPECT_EQ(r.status, 1);
    // One diagnostic only: the unknown label is the error, and the suggestion and the restated
    // value hang on it as notes.
    ASSERT_EQ(g_taken.size(), 1u);
    EXPECT_EQ(g_texts[0], "label '" + c.written + "' not found.");
    const std::string at = src + ":" + std::to_string(c.defined.size() + 2) + ":5+" + std::to_string(c.written.size());
    std::vector<std::string> notes, fixits;
    // With a suggestion there is a note and also a fix-it, which covers the whole value as written
    // and so shares its place and length. Without one both are missing, and the list of fix-its
    // must be empty.
    if (!c.meant.empty()) {
      notes.push_back(at + " did you mean '" + c.meant + "'?");
      fixits.push_back(at + " " + c.meant);
    }
    // Added after the suggestion, because the lists are compared in order and the hint comes
    // before the restated value.
    notes.push_back(at + " invalid value '" + c.written + "': must be number, symbol, or 'key' or string.");
    EXPECT_EQ(g_notes[0], notes);
    EXPECT_EQ(g_fixits[0], fixits);
  }
  // A label defined after the value is no suggestion: the compile is one pass.
  write_file(src, "table -\n  - NOPF\n  NOPE 1\n");
  // The vectors still hold the last case of the loop, so they are emptied here too; the count of
  // one below depends on it.
  take_none();
  diag_set_sink(take);
  tabforge({"-f", "a", "-new", "-h", dir + "/t.h", "-o", dir + "/t.ri", src});
  diag_set_sink(nullptr);
  ASSERT_EQ(g_notes.size(), 1u);
  // The one note is the restated value. NOPE is a single edit from NOPF, so if the label on the
  // next line were known already, a suggestion would make it two.
  EXPECT_EQ(g_notes[0].size(), 1u);
}

}  // namespace
