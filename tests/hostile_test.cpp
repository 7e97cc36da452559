// Hostile input to the built programs, as one table of cases: garbage and
// oversized sources, huge tokens, strings and labels, many tables and
// labels, damaged header, resource, EXM and map files, and names longer
// than the programs keep. Each case states the exit status, both streams
// and the files afterwards; none may crash, hang or read out of bounds.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e.h"
#include "exm_builder.h"
#include "expected.h"

namespace {

const std::string MISSING = "<missing>";


std::string word(int v) { return bytes({v & 0xFF, (v >> 8) & 0xFF}); }

std::string summary(int tables, int largest, int total, int labels, int size) {
  return std::to_string(tables) + " tables, largest has " + std::to_string(largest) + " entries, " +
         std::to_string(total) + " entries, " + std::to_string(labels) + " labels, " +
         std::to_string(size) + " bytes\r\n";
}

std::string token_too_long(int line) {
  return "Token too long (over 766 characters).\r\nToken was on line " + std::to_string(line) +
         " of file in.src.\r\n";
}

const std::string MAP_LINES =
    " 00000H 0015FH 00160H _TEXT              CODE\r\n"
    " 00160H 0016FH 00010H _DATA              DATA\r\n"
    " 0000:0040       _nearfar\r\n";

using Files = std::vector<std::pair<std::string, std::string>>;

struct Case {
  std::string what;               // the hostile input
  bool tabforge;                  // which program runs
  Files given;                    // files written before the run
  std::vector<std::string> args;  // the arguments
  int status;                     // the exit status
  std::string out;                // standard output
  std::string err;                // standard error
  Files after;                    // files afterwards (MISSING: absent)
};

const std::vector<std::string> COMPILE = {"-f", "a", "-new", "in.src"};

std::vector<Case> cases() {
  std::vector<Case> c;
  const std::string no_tables = resource_file({});
  const std::string one_empty_table = resource_file({{}});

  // --- sources -----------------------------------------------------------
  // Bytes 0-31 but white space, 127 and their images from 128 up are
  // ignored; C1 and E2 are word bytes (as A and b), so they form a token.
  c.push_back({"binary garbage", true,
               {{"in.src", bytes({0x00, 0x01, 0x1A, 0x7F, 0x80, 0x9B, 0xFF, 0xC1, 0xE2})}}, COMPILE, 1,
               "in.src line 1: got '" + bytes({0xC1, 0xE2}) + "' when expecting keyword.\r\n", "",
               {{"in.ri", no_tables}, {"in.h", ""}}});
  // 8A and A0 are white space like their images 0A and 20, without being
  // line feeds.
  c.push_back({"high bytes as white space", true,
               {{"in.src", "\x8A\x8Atable\xA0X"}}, COMPILE, 0, summary(1, 1, 1, 1, 136), "",
               {{"in.ri", one_empty_table}, {"in.h", define_line("X", 0, "table")}}});
  c.push_back({"a source of NUL bytes", true, {{"in.src", std::string(1000, '\0')}}, COMPILE, 0,
               summary(0, 0, 0, 0, 134), "", {{"in.ri", no_tables}, {"in.h", ""}}});
  // Carriage returns separate tokens but start no line: every report names
  // line 1. The one inside the string is dropped with a report.
  c.push_back({"carriage-return line ends", true,
               {{"in.src", "table A\r B \"x\ry\"\r C bogus\r"}}, COMPILE, 1,
               "Quoted string contains newline.\r\nString was on line 1 of file in.src.\r\n",
               "in.src line 1: label 'bogus' not found.\r\n"
               "in.src line 1: invalid value 'bogus':\r\nmust be number, symbol, or 'key' or string.\r\n",
               {{"in.ri", resource_file({{std::string("xy", 3)}})},
                {"in.h", define_line("A", 0, "table") + define_line("B", 0, "entry") + define_line("C", 1, "entry")}}});
  // The first 767 characters are reported and returned as a token.
  c.push_back({"token of 100,000 characters", true, {{"in.src", std::string(100000, 'A')}}, COMPILE, 1,
               token_too_long(1) + "in.src line 1: got '" + std::string(767, 'A') +
                   "' when expecting keyword.\r\n",
               "", {{"in.ri", no_tables}, {"in.h", ""}}});
  c.push_back({"comment of 100,000 characters", true,
               {{"in.src", "# " + std::string(100000, 'x') + "\ntable T\n"}}, COMPILE, 0,
               summary(1, 1, 1, 1, 136), "", {{"in.ri", one_empty_table}, {"in.h", define_line("T", 0, "table")}}});
  // 767 characters are stored, the 768th is dropped, and the rest is read
  // as source: its first 767 q's are an entry name with lower-case letters.
  c.push_back({"string of 100,000 characters", true,
               {{"in.src", "table T - \"" + std::string(100000, 'q') + "\""}}, COMPILE, 1,
               "Quoted string too long (over 766 characters).\r\nString was on line 1 of file in.src.\r\n" +
                   token_too_long(1),
               "in.src line 1: label 'qqqqqqqqqqqqqqqq' has invalid characters.\r\n",
               {{"in.ri", resource_file({{std::string(767, 'q') + std::string(1, '\0')}})},
                {"in.h", define_line("T", 0, "table")}}});
  // The name is read as a token of 767 and one of 233; both are cut to 16
  // characters, so the second is the first one's duplicate.
  c.push_back({"label of 1,000 characters", true, {{"in.src", "table " + std::string(1000, 'L') + "\n"}},
               COMPILE, 1, token_too_long(1),
               "in.src line 1: duplicate label '" + std::string(16, 'L') + "'.\r\n",
               {{"in.ri", one_empty_table}, {"in.h", define_line(std::string(16, 'L'), 0, "table")}}});
  // 10^699 + 7 modulo 65536 is 7, since 2^16 divides 10^699.
  c.push_back({"number of 700 digits", true,
               {{"in.src", "table T - 1" + std::string(698, '0') + "7\n"}}, COMPILE, 0,
               summary(1, 3, 3, 1, 141), "",
               {{"in.ri", resource_file({{bytes({7})}})}, {"in.h", define_line("T", 0, "table")}}});
  // The reader keeps one including file; the second include is refused
  // instead of reading the file forever.
  c.push_back({"a source that includes itself", true, {{"in.src", "include \"in.src\"\n"}}, COMPILE, 1, "",
               "in.src line 1: include files cannot be nested.\r\n", {{"in.ri", no_tables}, {"in.h", ""}}});
  // Its include statement's string runs on past the end of the include
  // file into the end of the source: still an include inside an include.
  c.push_back({"a source that includes itself by a string left open", true, {{"in.src", "include \"in.src"}},
               COMPILE, 1, "", "in.src line 1: include files cannot be nested.\r\n",
               {{"in.ri", no_tables}, {"in.h", ""}}});
  {
    // The 66th definition closes table 64, which is refused, and the final
    // close refuses it again, so the file stays empty.
    std::string src;
    for (int i = 0; i < 10000; i++) src += "table -\n";
    c.push_back({"10,000 tables", true, {{"in.src", src}}, COMPILE, 1, "",
                 "in.src line 66: More than 64 tables.\r\nin.src line 66: More than 64 tables.\r\n",
                 {{"in.ri", ""}, {"in.h", ""}}});
  }
  {
    // Tables of 100 entry labels, each table 101 lines and 101 labels: the
    // 513th label is L506, on line 5 * 101 + 8 = 513.
    std::string src, header;
    std::vector<std::vector<std::string>> tables;
    int labels = 0;
    for (int i = 0; i < 10000; i++) {
      if (i % 100 == 0) {
        src += "table T" + std::to_string(i / 100) + "\n";
        if (labels < 512) {
          header += define_line("T" + std::to_string(i / 100), i / 100, "table");
          tables.emplace_back();
        }
        labels++;
      }
      src += "  L" + std::to_string(i) + " 1\n";
      if (labels < 512) {
        header += define_line("L" + std::to_string(i), i % 100, "entry");
        tables.back().push_back(bytes({1}));
      }
      labels++;
    }
    c.push_back({"10,000 labels", true, {{"in.src", src}}, COMPILE, 1, "",
                 "in.src line 513: too many labels.\r\n",
                 {{"in.ri", resource_file(tables)}, {"in.h", header}}});
  }

  // --- header files ------------------------------------------------------
  const std::vector<std::string> check = {"-f", "a", "in.src"};
  const std::string long_line(100000, 'x');
  c.push_back({"header of one 100,000-character line", true,
               {{"in.src", "table A\n"}, {"in.h", long_line}}, check, 1, "",
               "in.h line 1: header file is misformatted, use -new to rebuild.\r\n",
               {{"in.ri", one_empty_table}, {"in.h", long_line}}});
  const std::string padded = "#define\tRES_A\t0\t/* table */" + std::string(100000, ' ') + "\r\n";
  c.push_back({"matching header line padded to 100,000 characters", true,
               {{"in.src", "table A\n"}, {"in.h", padded}}, check, 0, summary(1, 1, 1, 1, 136), "",
               {{"in.ri", one_empty_table}, {"in.h", padded}}});

  // --- damaged resource files --------------------------------------------
  const std::vector<std::string> dump = {"-dump", "in.src"};
  const std::string heading = "\r\n========================================\r\ntable 0 of 1:\r\n\r\n";
  {
    std::string f = resource_file({{bytes({5}), "AB" + std::string(1, '\0')}});  // 146 bytes
    std::string slot_past = f;
    slot_past.replace(4, 2, word(0x3FF0));
    c.push_back({"table slot past the end", true, {{"in.ri", slot_past}}, dump, 1, heading,
                 "Resource file in.ri is damaged: table 0 lies outside the file.\r\n", {}});
    std::string entries_past = f;
    for (int k = 0; k < 3; k++) entries_past.replace(140 + 2 * k, 2, word(0x4000 + k));
    c.push_back({"entry offsets past the end", true, {{"in.ri", entries_past}}, dump, 1, heading,
                 "Resource file in.ri is damaged: table 0 entry 0 lies outside the file.\r\n", {}});
    std::string all_past = f;
    for (int s = 0; s < 65; s++) all_past.replace(4 + 2 * s, 2, word(0xFFFF));
    all_past.replace(2, 2, word(0xFFFF));
    c.push_back({"every offset past the end", true, {{"in.ri", all_past}}, dump, 1, "",
                 "Resource file in.ri is damaged: the table count 65535 is too large.\r\n", {}});
    std::string huge_count = f;
    huge_count.replace(138, 2, word(0x8000));
    c.push_back({"entry directory count too large", true, {{"in.ri", huge_count}}, dump, 1, heading,
                 "Resource file in.ri is damaged: the entry directory of table 0 is too large.\r\n", {}});
    std::string backwards = f;
    backwards.replace(142, 2, word(133));
    c.push_back({"entry that ends before it starts", true, {{"in.ri", backwards}}, dump, 1, heading,
                 "Resource file in.ri is damaged: table 0 entry 0 ends before it starts.\r\n", {}});
  }

  // --- EXM and map files -------------------------------------------------
  const std::string two = exm_two_calls(2, 28);
  c.push_back({"EXM claiming 65535 fixups, stamped", false,
               {{"h.EXM", exm_two_calls(65535, 28)}, {"h.MAP", MAP_LINES}}, {"h"}, 0,
               "Converted h, data segment 16, 65535 fixups\r\n", "",
               {{"h.EXM", exm_stamped(exm_two_calls(65535, 28), 0x16)}}});
  c.push_back({"EXM claiming 65535 fixups, counted", false, {{"h.EXM", exm_two_calls(65535, 28)}},
               {"-f", "h.EXM"}, 0, "h.EXM: 65535 fixups.\r\n", "", {{"h.EXM", exm_two_calls(65535, 28)}}});
  c.push_back({"EXM claiming 65535 fixups, patched", false,
               {{"h.EXM", exm_two_calls(65535, 28)}, {"h.MAP", MAP_LINES}}, {"-p", "h"}, 1, "",
               "Relocation table of h.EXM lies outside the file.\r\n", {{"h.EXM", exm_two_calls(65535, 28)}}});
  c.push_back({"relocation table at 0xFFFF", false,
               {{"h.EXM", exm_two_calls(1, 0xFFFF)}, {"h.MAP", MAP_LINES}}, {"-p", "h"}, 1, "",
               "Relocation table of h.EXM lies outside the file.\r\n", {{"h.EXM", exm_two_calls(1, 0xFFFF)}}});
  c.push_back({"map with a 10,000-character line first", false,
               {{"h.EXM", two}, {"h.MAP", std::string(10000, 'x') + "\r\n" + MAP_LINES}}, {"-p", "h"}, 0,
               "patching 2 fixups ...\t13\t1b\r\nConverted h, data segment 16, 0 fixups\r\n", "", {}});
  // A long line is read in pieces of 1023 characters, each examined as a
  // line: the second piece here begins like a segment line.
  c.push_back({"segment line at the start of a long line's second piece", false,
               {{"h.EXM", two},
                {"h.MAP", std::string(1023, 'x') + " 01230H 0165FH 00400H _DATA  DATA" +
                              std::string(9000, 'y') + "\r\n"}},
               {"h"}, 0, "Converted h, data segment 123, 2 fixups\r\n", "", {{"h.EXM", exm_stamped(two, 0x123)}}});
  c.push_back({"map of 10,000-character lines without _nearfar", false,
               {{"h.EXM", two},
                {"h.MAP", MAP_LINES.substr(0, 94) + std::string(10000, ' ') + "_nearfar\r\n" +
                              std::string(10000, '_') + "\r\n"}},
               {"-p", "h"}, 1, "", "Unable to find _nearfar in h.MAP.\r\n", {{"h.EXM", two}}});

  // --- names longer than the programs take -------------------------------
  // tabforge uses every name whole up to 4095 characters, the longest path:
  // one longer is refused. "." and 4089 "/" make in.src a name of 4096.
  const std::string long_name(100, 'n');
  c.push_back({"source name of 4096 characters", true, {{"in.src", "table A\n"}},
               {"-f", "a", "-new", "." + std::string(4089, '/') + "in.src"}, 1, "",
               "File name '." + std::string(4089, '/') + "in.src' is too long.\r\n",
               {{"in.h", MISSING}, {"in.ri", MISSING}}});
  c.push_back({"-o name of 4096 characters", true, {{"in.src", "table A\n"}},
               {"-f", "a", "-new", "-o", std::string(4096, 'o'), "in.src"}, 1, "",
               "File name '" + std::string(4096, 'o') + "' is too long.\r\n", {{"in.h", MISSING}}});
  // The include file opens under its whole name, and messages show it whole.
  c.push_back({"include file name of 100 characters", true,
               {{"in.src", "include \"" + long_name + "\"\n"}, {long_name, "bogus\n"}}, COMPILE, 1,
               long_name + " line 1: got 'bogus' when expecting keyword.\r\n", "",
               {{"in.ri", no_tables}}});
  // An EXM name is used whole; only one whose map name would pass the
  // longest path is refused.
  const std::string longest_exm(4092, 'n');
  c.push_back({"EXM name whose map name passes the longest path", false, {}, {longest_exm}, 1, "",
               "File name '" + longest_exm + "' is too long.\r\n", {}});
  c.push_back({"counted name of 100 characters", false, {}, {"-f", long_name}, 0, "",
               "Unable to open file '" + long_name + "'.\r\n", {}});
  return c;
}

TEST(Hostile, EveryCaseEndsAsStated) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    std::string dir = make_scratch_dir();
    for (const auto& [name, content] : c.given) write_file(dir + "/" + name, content);
    RunResult r = run_program(c.tabforge ? TABFORGE_EXE : CALLMEND_EXE, c.args, dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    for (const auto& [name, content] : c.after) {
      SCOPED_TRACE(name);
      EXPECT_EQ(read_file(dir + "/" + name), content);
    }
  }
}

}  // namespace
