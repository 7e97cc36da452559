// callmend runs on the corners of its inputs: map lines as the text reader
// hands them over (carriage returns dropped wherever they stand, pieces of
// 1023 characters), signs and blanks in the hexadecimal columns, counts
// beyond 32767, empty and overlong names, and the order of the checks.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "callmend_run.h"
#include "e2e.h"
#include "exm_builder.h"

namespace {

const std::string NO_SEG = "Unable to find start of data segment in prog.MAP.\r\n";
const std::string NO_NEARFAR = "Unable to find _nearfar in prog.MAP.\r\n";
const std::string SEG_126 = " 01265H 0165FH 003FBH _DATA  DATA\n";

// Stamping prog.EXM with the map text gives data segment ds (printed as
// shown), or fails with NO_SEG and leaves the file alone when ds < 0.
RunCase stamp_case(const char* what, const std::string& map, int ds, const char* shown = "") {
  std::string h = exm_header_bytes(2);
  if (ds < 0) return {what, {{"prog.EXM", h}, {"prog.MAP", map}}, {"prog"}, 1, "", NO_SEG, {{"prog.EXM", h}}};
  return {what,
          {{"prog.EXM", h}, {"prog.MAP", map}},
          {"prog"},
          0,
          std::string("Converted prog, data segment ") + shown + ", 2 fixups\r\n",
          "",
          {{"prog.EXM", exm_stamped(h, ds)}}};
}

TEST(CallmendCorners, SegmentLinesAsTheReaderGivesThem) {
  const RunCase cases[] = {
      // A carriage return is dropped wherever it stands, so the columns
      // close up behind it.
      stamp_case("return inside the line", " 01260H\r 0165FH 00400H _DATA  DATA\r\n", 0x126, "126"),
      // A bare return ends no line: the name moves to column 26.
      stamp_case("bare return joins two lines", "junk\r 01260H 0165FH 00400H _DATA  DATA\n", -1),
      // Returns count nowhere towards the 1023 characters of a piece: 1023
      // x's make the first piece, the segment line the second.
      stamp_case("returns in a long line", std::string(1022, 'x') + "\r\r\rx" + SEG_126, 0x126, "126"),
      // Columns 1-4 go through the base-16 reader: sign, blanks before.
      stamp_case("minus sign", " -0010H 0165FH 00400H _DATA  DATA\n", 0xFFFF, "ffff"),
      stamp_case("plus sign", " +0010H 0165FH 00400H _DATA  DATA\n", 0x1, "1"),
      stamp_case("no digits at all", "      H 0165FH 00400H _DATA  DATA\n", 0, "0"),
      stamp_case("blank among the digits", " 12 40H 0165FH 00400H _DATA  DATA\n" + SEG_126, -1),
      stamp_case("blank after the sign", " - 010H 0165FH 00400H _DATA  DATA\n" + SEG_126, -1),
      // The first segment line decides, whichever of the two names it has.
      stamp_case("_init_ in lower case first", " 00400H 0165FH 00400H _init_ X\n" + SEG_126, 0x40, "40"),
  };
  for (const RunCase& c : cases) check_run(c);
}

// A 37-byte executable with one far call into segment 0000: header of 2
// paragraphs, table at 0x1C with the entry offset 0003, segment 5678; the
// call 9A 34 12 00 00 starts at 32 + 3 - 3 = 32.
std::string one_call() {
  std::string f = exm_header_bytes(1);
  exm_put_word(f, 8, 2);
  exm_put_word(f, 24, 0x1C);
  return f + bytes({0x03, 0x00, 0x78, 0x56, 0x9A, 0x34, 0x12, 0x00, 0x00});
}

// one_call after -p with data segment 0x126 and _nearfar at nearfar:
// displacement nearfar - 3, target 1234 moved behind it, count and entry
// offset 0, the entry's segment word kept.
std::string one_call_patched(int nearfar) {
  std::string f = exm_stamped(exm_header_bytes(0), 0x126);
  exm_put_word(f, 8, 2);
  exm_put_word(f, 24, 0x1C);
  int disp = (nearfar - 3) & 0xFFFF;
  return f + bytes({0x00, 0x00, 0x78, 0x56, 0xE8, disp & 0xFF, disp >> 8, 0x34, 0x12});
}

RunCase patch_case(const char* what, const std::string& after_segment, int nearfar) {
  const std::string map = SEG_126 + after_segment;
  if (nearfar < 0)
    return {what, {{"prog.EXM", one_call()}, {"prog.MAP", map}}, {"-p", "prog"}, 1, "", NO_NEARFAR,
            {{"prog.EXM", one_call()}}};
  return {what,
          {{"prog.EXM", one_call()}, {"prog.MAP", map}},
          {"-p", "prog"},
          0,
          "patching 1 fixups ...\t3\r\nConverted prog, data segment 126, 0 fixups\r\n",
          "",
          {{"prog.EXM", one_call_patched(nearfar)}}};
}

TEST(CallmendCorners, NearfarLinesAsTheReaderGivesThem) {
  const RunCase cases[] = {
      patch_case("plain", " 0000:0018       _nearfar\n", 0x18),
      patch_case("name in capitals", " 0000:0018       _NEARFAR\r\n", 0x18),
      patch_case("longer name qualifies", " 0000:0018       _nearfar2\n", 0x18),
      patch_case("25 characters at the end of the file", " 0000:0018       _nearfar", 0x18),
      patch_case("cut to 24 characters", " 0000:0018       _nearfa", -1),
      patch_case("blanks before the offset digits", " 0000:  18       _nearfar\n", 0x18),
      // -018 is 0xFFE8; the displacement 0xFFE8 - 3 = 0xFFE5.
      patch_case("signed offset", " 0000:-018       _nearfar\n", 0xFFE8),
      patch_case("blank after the offset digits", " 0000:18 0       _nearfar\n", -1),
      patch_case("return inside the line", " 0000:0018 \r      _nearfar\n", 0x18),
      patch_case("in the piece after a long line's first 1023",
                 std::string(1023, 'y') + " 0000:0018       _nearfar\n", 0x18),
      // Only the first public line counts, even when its offset is bad.
      patch_case("first public line has a bad offset",
                 " 0000:00g8       _nearfar\n 0000:0018       _nearfar\n", -1),
  };
  for (const RunCase& c : cases) check_run(c);
}

TEST(CallmendCorners, CountsAreUnsigned) {
  // 0x9C40 = 40000 and 0xFFFF = 65535 print as unsigned numbers.
  const std::string map = SEG_126;
  const RunCase cases[] = {
      {"report", {{"t", exm_header_bytes(0x9C40)}}, {"-f", "t"}, 0, "t: 40000 fixups.\r\n", "",
       {{"t", exm_header_bytes(0x9C40)}}},
      {"stamp summary",
       {{"prog.EXM", exm_header_bytes(0xFFFF)}, {"prog.MAP", map}},
       {"prog"},
       0,
       "Converted prog, data segment 126, 65535 fixups\r\n",
       "",
       {{"prog.EXM", exm_stamped(exm_header_bytes(0xFFFF), 0x126)}}},
  };
  for (const RunCase& c : cases) check_run(c);
}

TEST(CallmendCorners, EmptyAndLongNames) {
  const std::string h = exm_header_bytes(2);
  const std::string e81 = std::string(77, 'e') + ".exe";  // 81 characters: fits
  const std::string e82 = std::string(78, 'e') + ".exe";  // 82 characters: fits too
  const std::string e4096 = std::string(4092, 'e') + ".exe";  // 4096 characters: does not
  const RunCase cases[] = {
      // An empty argument is a file argument: the map name is ".MAP" and
      // the executable's ".EXM".
      {"empty name, no files", {}, {""}, 1, "", "Unable to open map file '.MAP'.\r\n", {}},
      {"empty name converts .EXM",
       {{".EXM", h}, {".MAP", SEG_126}},
       {""},
       0,
       "Converted , data segment 126, 2 fixups\r\n",
       "",
       {{".EXM", exm_stamped(h, 0x126)}}},
      {"empty name reported as typed", {}, {"-f", ""}, 0, "", "Unable to open file ''.\r\n", {}},
      // The map is scanned before the executable's name is made.
      {"long executable name, missing map", {}, {e4096, "m"}, 1, "", "Unable to open map file 'm.MAP'.\r\n", {}},
      {"long executable name after a good map",
       {{"m.MAP", SEG_126}},
       {e4096, "m"},
       1,
       "",
       "File name '" + e4096 + "' is too long.\r\n",
       {}},
      {"81 characters fit",
       {{e81, h}, {"m.MAP", SEG_126}},
       {e81, "m"},
       0,
       "Converted " + e81 + ", data segment 126, 2 fixups\r\n",
       "",
       {{e81, exm_stamped(h, 0x126)}}},
      // -f takes names as typed, however long.
      {"long name reported as typed", {{e82, h}}, {"-f", e82}, 0, e82 + ": 2 fixups.\r\n", "", {}},
  };
  for (const RunCase& c : cases) check_run(c);
}

// A file without fixups reads no relocation table, so the table's offset,
// even one past the end of the file, does not matter: -p patches nothing and
// converts the file.
TEST(CallmendCorners, EmptyRelocationTableIsNeverRead) {
  std::string h = exm_header_bytes(0);
  exm_put_word(h, 24, 0xFFFF);  // table offset
  const std::string map = SEG_126 + " 0000:0040       _nearfar\n";
  check_run({"empty table far beyond the file",
         {{"prog.EXM", h}, {"prog.MAP", map}},
         {"-p", "prog"},
         0,
         "patching 0 fixups ...\r\nConverted prog, data segment 126, 0 fixups\r\n",
         "",
         {{"prog.EXM", exm_stamped(h, 0x126)}}});
}

}  // namespace
