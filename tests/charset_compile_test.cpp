// Strings written in UTF-8 and stored in the target's code page (-charset):
// the bytes of strings in several scripts, what escapes and file names keep,
// a character a page cannot store in each shape of the messages, a project
// of a UTF-8 source and an include written on the target, standard input,
// the compile in memory, and the way back of -decompile and -compare.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "charset.h"
#include "compile.h"
#include "e2e.h"
#include "expected.h"

namespace {

// A string entry's bytes: the text and its zero.
std::string z(const std::string& text) { return text + std::string(1, '\0'); }

// Compiles source as t.src in dir with -f a -new and args, in a process of
// its own.
RunResult compile(const std::string& dir, const std::string& source, std::vector<std::string> args) {
  write_file(dir + "/t.src", source);
  std::vector<std::string> all = {"-f", "a", "-new"};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back("t.src");
  return run_tabforge(all, dir);
}

// One string in one page, and the bytes stored for it (worked out from the
// code page's chart); an empty page compiles without -charset.
struct ScriptCase {
  const char* page;
  std::string value;  // the entry's value as the source writes it
  std::string bytes;  // the entry's bytes
};

TEST(CharsetCompile, StringsOfSeveralScriptsAreStoredInTheirPages) {
  const ScriptCase cases[] = {
      {"437", "\"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\xE2\x94\x82\xE2\x94\x94\xE2\x94\x98\"",  // ┌─┐│└┘
       z("\xDA\xC4\xBF\xB3\xC0\xD9")},
      {"850", "\"Gr\xC3\xBC\xC3\x9F" "e\"", z("Gr\x81\xE1" "e")},                  // Grüße
      {"cp850", "'\xC3\xA0 \xC3\xA7\xC3\xA0'", z("\x85 \x87\x85")},                // à çà
      {"852", "\"\xC5\x81\xC3\xB3" "d\xC5\xBA\"", z("\x9D\xA2" "d\xAB")},        // Łódź
      {"869", "\"\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1\"", z("\xD5\xE6\x9D\xD8\xD6")},  // Ωμέγα
      {"IBM855", "\"\xD0\x9C\xD0\xB8\xD1\x80\"", z("\xD3\xB7\xE1")},             // Мир
      {"866", "\"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\"", z("\x8F\xE0\xA8\xA2\xA5\xE2")},  // Привет
      {"862", "\"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\"", z("\x99\x8C\x85\x8D")},    // שלום
      {"iso-8859-15", "\"5 \xE2\x82\xAC\"", z("5 \xA4")},                         // 5 €
      {"ISO8859-1", "\"\xC3\xBF\"", z("\xFF")},                                   // ÿ
      // The characters of a key sequence, beside a numeric code.
      {"850", "key \"\xC3\xBC^13\"", std::string("\x81\x00\x0D\x01", 4)},
      // Backslash escapes make their bytes; a character after a backslash
      // is that character.
      {"437", "\"\\xC3\\xA9\xC3\xA9\\202\\\xC3\xA9\"", z("\xC3\xA9\x82\x82\x82")},
      // Without -charset every byte is stored as it is.
      {"", "\"caf\xC3\xA9\"", z("caf\xC3\xA9")},
  };
  const std::string dir = make_scratch_dir();
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.value);
    std::vector<std::string> args;
    if (c.page[0] != '\0') args = {"-charset", c.page};
    RunResult r = compile(dir, "table T\n  A " + c.value + "\n", args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir + "/t.ri"), resource_file({{c.bytes}}));
  }
}

// The texts of -c and -l go in as the string's own characters do; the
// configuration character and a glyph code are bytes of their own. A glyph
// alias is stored as the page has it, so a string names it by the same
// characters. An include statement names the file as the source writes
// it, on the build machine.
TEST(CharsetCompile, EscapesAliasesAndFileNames) {
  const std::string dir = make_scratch_dir();
  write_file(dir + "/\xC3\xA9t\xC3\xA9.inc", "table I\n  - \"\xC3\xBC\"\n");
  const std::string source =
      "glyph 200 \"\xC3\xA9" "a\" \"X   \" \"    \" \"    \" \"    \" \"    \" \"    \"\n"
      "table T\n"
      "  C \"^$^%\"\n"
      "  F \"^&\"\n"
      "  G \"^/\xC3\xA9" "a\"\n"
      "include \"\xC3\xA9t\xC3\xA9.inc\"\n";
  RunResult r = compile(dir, source, {"-charset", "437", "-c", "\xC3\xA9", "-l", "\xC3\xBC\xC3\xB6", "-f", "x"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/t.ri"), resource_file({{z("\x82\x81\x94"), z("x"), z("\xC8")}, {z("\x81")}}));
}

// A character the page cannot store, at its place: in every shape, as a
// string's own character and after a backslash, and in the -c text. The
// compile stops there with status 1, the entries before it written.
TEST(CharsetCompile, CharacterThePageCannotStore) {
  const std::string dir = make_scratch_dir();
  const std::string source = "table T\n  A \"ok\"\n  B \"x\xE2\x82\xAC\"\n  C \"\"\n";
  const std::string message = "character U+20AC '\xE2\x82\xAC' cannot be stored in code page 437.";

  RunResult classic = compile(dir, source, {"-charset", "437"});
  EXPECT_EQ(classic.status, 1);
  EXPECT_EQ(classic.out, "");
  EXPECT_EQ(classic.err, "t.src line 3: " + message + "\r\n");
  EXPECT_EQ(read_file(dir + "/t.ri"), resource_file({{z("ok")}}));

  RunResult gnu = compile(dir, source, {"-charset", "437", "-diagnostics", "gnu"});
  EXPECT_EQ(gnu.status, 1);
  EXPECT_EQ(gnu.err, "t.src:3:7: error: " + message +
                         "\n"
                         "    3 |   B \"x\xE2\x82\xAC\"\n"
                         "      |       ^\n");

  RunResult json = compile(dir, source, {"-charset", "437", "-diagnostics", "json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.err, "{\"file\":\"t.src\",\"line\":3,\"column\":7,\"severity\":\"error\",\"message\":\"" + message +
                          "\"}\n");

  // After a backslash, on a line the string continues to: the place of the
  // character, the line the reader has reached in the classic prefix.
  RunResult escaped = compile(dir, "table T\n  A \"x\\\n\\\xE2\x80\x99\"\n", {"-charset", "866", "-diagnostics", "gnu"});
  EXPECT_EQ(escaped.status, 1);
  EXPECT_EQ(escaped.err.substr(0, escaped.err.find('\n')),
            "t.src:3:2: error: character U+2019 '\xE2\x80\x99' cannot be stored in code page 866.");

  RunResult option = compile(dir, "table T\n  A \"^$\"\n", {"-charset", "437", "-c", "\xE2\x82\xAC"});
  EXPECT_EQ(option.status, 1);
  EXPECT_EQ(option.err,
            "t.src line 2: character U+20AC '\xE2\x82\xAC' of the -c text cannot be stored in code page 437.\r\n");
}

// Only a string that is stored must fit the page: one dropped for another
// configuration, compiled with a page of its own, is no error.
TEST(CharsetCompile, DroppedStringsNeedNotFitThePage) {
  const std::string dir = make_scratch_dir();
  const std::string source =
      "table T\n"
      "  A _r \"\xD0\x9C\xD0\xB8\xD1\x80\" _* \"Gr\xC3\xBC\xC3\x9F" "e\"\n"
      "  K _r key \"\xD0\x9C\" _* key \"\xC3\xBC\"\n";
  RunResult german = compile(dir, source, {"-charset", "850", "-f", "g"});
  ASSERT_EQ(german.status, 0) << german.err;
  EXPECT_EQ(read_file(dir + "/t.ri"), resource_file({{z("Gr\x81\xE1" "e"), std::string("\x81\x00", 2)}}));
  RunResult russian = compile(dir, source, {"-charset", "866", "-f", "r"});
  ASSERT_EQ(russian.status, 0) << russian.err;
  EXPECT_EQ(read_file(dir + "/t.ri"), resource_file({{z("\x8C\xA8\xE0"), std::string("\x8C\x00", 2)}}));
}

// An unknown name is refused before anything is read or written, with the
// list of the names there are.
TEST(CharsetCompile, UnknownNameIsRefusedFirst) {
  const std::string dir = make_scratch_dir();
  RunResult r = run_tabforge({"-f", "a", "-new", "-charset", "cp9999", "missing.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Unknown charset 'cp9999' (known: 437, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865, 866, 869, "
            "iso-8859-1, iso-8859-15).\r\n");
  EXPECT_FALSE(file_exists(dir + "/missing.h"));
  RunResult missing = run_tabforge({"-f", "a", "t.src", "-charset"}, dir);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Missing value for -charset option.\r\n");
}

// A UTF-8 source and an include written on the target in code page 437,
// with the raw byte 0x81 for ü: both hold ü as 0x81, and -warn says once
// that the include is not UTF-8, at its first such byte.
TEST(CharsetCompile, Utf8SourceWithAnIncludeInTheCodePage) {
  const std::string dir = make_scratch_dir();
  write_file(dir + "/keys.inc", "table INC\n  M \"M\x81nchen\"\n  N \"\x81\x81\"\n");
  const std::string source = "table T\n  G \"Gr\xC3\xBC\xC3\x9F" "e\"\ninclude \"keys.inc\"\n";
  const std::string expected = resource_file({{z("Gr\x81\xE1" "e")}, {z("M\x81nchen"), z("\x81\x81")}});
  const std::string warning = "file 'keys.inc' is not UTF-8 text; its bytes are stored as they are.";

  RunResult quiet = compile(dir, source, {"-charset", "437"});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(read_file(dir + "/t.ri"), expected);

  RunResult classic = compile(dir, source, {"-charset", "437", "-warn"});
  ASSERT_EQ(classic.status, 0);
  EXPECT_EQ(classic.err, "keys.inc line 2: WARNING: " + warning + "\r\n");
  EXPECT_EQ(read_file(dir + "/t.ri"), expected);

  RunResult gnu = compile(dir, source, {"-charset", "437", "-warn", "-diagnostics", "gnu"});
  EXPECT_EQ(gnu.err, "keys.inc:2:7: warning: " + warning +
                         "\n"
                         "    2 |   M \"M\x81nchen\"\n"
                         "      |       ^\n");

  // A warning fails the compile under -strict, as every other does.
  RunResult strict = compile(dir, source, {"-charset", "437", "-warn", "-strict"});
  EXPECT_EQ(strict.status, 1);
}

// Runs tabforge with args in dir, its standard input a pipe that input is
// written to (the runs of run_tabforge read a file that can seek).
RunResult piped(const std::string& dir, const std::string& input, const std::vector<std::string>& args) {
  write_file(dir + "/input", input);
  std::string command = "cat input | '" + std::string(TABFORGE_EXE) + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  return run_program("/bin/sh", {"-c", command}, dir);
}

// Standard input is judged whole: read through and from its start again
// when it can seek, copied when it is a pipe. From a pipe: with an include
// between its strings and more than a buffer after it, past the first
// mebibyte (read on from the pipe, as the copy was judged), and when it is
// not UTF-8.
TEST(CharsetCompile, StandardInput) {
  const std::string dir = make_scratch_dir();
  write_file(dir + "/i.inc", "table I\n  - \"\xC3\xB6\"\n");
  const std::vector<std::string> args = {"-f", "a", "-new", "-charset", "437", "-warn", "-o", "s.ri", "-h", "s.h", ""};
  const std::string source = "table T\n  - \"\xC3\xA9\"\ninclude \"i.inc\"\n#" + std::string(3000, 'y') +
                             "\ntable U\n  - \"\xC3\xBC\"\n";
  const std::string expected = resource_file({{z("\x82")}, {z("\x94")}, {z("\x81")}});

  RunResult file = run_tabforge(args, dir, source);
  ASSERT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(file.err, "");
  EXPECT_EQ(read_file(dir + "/s.ri"), expected);

  RunResult pipe = piped(dir, source, args);
  ASSERT_EQ(pipe.status, 0) << pipe.err;
  EXPECT_EQ(pipe.err, "");
  EXPECT_EQ(read_file(dir + "/s.ri"), expected);

  const std::string comment = "#" + std::string((1 << 20) + 100, 'x') + "\n";
  RunResult long_input = piped(dir, "table T\n  - \"\xC3\xA9\"\n" + comment + "  - \"\xC3\xBC\"\n", args);
  ASSERT_EQ(long_input.status, 0) << long_input.err;
  EXPECT_EQ(read_file(dir + "/s.ri"), resource_file({{z("\x82"), z("\x81")}}));

  RunResult raw = piped(dir, "table T\n  - \"\xC3\xA9\"\n  - \"\x82\"\n", args);
  ASSERT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(raw.err, " line 3: WARNING: standard input is not UTF-8 text; its bytes are stored as they are.\r\n");
  EXPECT_EQ(read_file(dir + "/s.ri"), resource_file({{z("\xC3\xA9"), z("\x82")}}));
}

// The compile in memory of the language server and of -decompile's proof
// converts as a compile of a file does, and judges its text whole.
TEST(CharsetCompile, InMemory) {
  OutputCapture capture;
  settings_reset();
  settings_edit().config_char = 'a';
  settings_edit().new_header = true;
  settings_edit().charset = charset_find("866");
  const std::string source = "table T\n  - \"\xD0\x9C\xD0\xB8\xD1\x80\"";
  ASSERT_TRUE(compile_memory("mem", source.data(), static_cast<int>(source.size())));
  EXPECT_EQ(image_bytes(), resource_file({{z("\x8C\xA8\xE0")}}));
  const std::string raw = "table T\n  - \"\xD0\x9C\xD0\"";  // cut inside a character: not UTF-8
  ASSERT_TRUE(compile_memory("mem", raw.data(), static_cast<int>(raw.size())));
  EXPECT_EQ(image_bytes(), resource_file({{z("\xD0\x9C\xD0")}}));
  settings_reset();
}

// -decompile -charset writes the bytes the page shows as its characters,
// the others with the escapes as before, and proves the text with the same
// -charset; -compare -charset shows both sides so.
TEST(CharsetDecompile, TheWayBackShowsTheCharacters) {
  const std::string dir = make_scratch_dir();
  write_file(dir + "/t.ri", resource_file({{z("Gr\x81\xE1" "e \xFF\x01"), std::string("\x81\x00\x0D\x01", 4)}}));
  RunResult shown = run_tabforge({"-decompile", "-charset", "850", "t"}, dir);
  ASSERT_EQ(shown.status, 0) << shown.err;
  // 0xFF is the no-break space of 850, left an escape.
  EXPECT_NE(shown.out.find("  - \"Gr\xC3\xBC\xC3\x9F" "e \\xff\\x01\"  # entry 0 at 134: 9 bytes\r\n"), std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("  - key \"\xC3\xBC^13\"  # entry 1 at 143: 4 bytes\r\n"), std::string::npos) << shown.out;
  RunResult plain = run_tabforge({"-decompile", "t"}, dir);
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find("  - \"Gr\\x81\\xe1e \\xff\\x01\""), std::string::npos) << plain.out;

  write_file(dir + "/n.ri", resource_file({{z("Gr\x81sse"), std::string("\x81\x00\x0D\x01", 4)}}));
  RunResult compared = run_tabforge({"-compare", "t.ri", "-charset", "850", "n.ri"}, dir);
  EXPECT_EQ(compared.status, 1) << compared.err;
  EXPECT_EQ(compared.out,
            "changed (table 0 entry 0): \"Gr\xC3\xBC\xC3\x9F" "e \\xff\\x01\" -> \"Gr\xC3\xBCsse\"\r\n");
}

}  // namespace
