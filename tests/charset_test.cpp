// The code pages of -charset: the tables against the C library's iconv, the
// names a page is found by, the judgement of a text as UTF-8, the texts
// made for a page and shown from it, and the nearest characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charset.h"
#include "e2e.h"
#include "iconv_pages.h"

namespace {

// Every byte of every page: its character as iconv gives it, and back from
// that character to the byte as iconv stores it.
TEST(CharsetTables, EveryByteThroughTheTablesAndBackAsIconvHasIt) {
  for (const IconvPage& p : iconv_pages()) {
    SCOPED_TRACE(p.name);
    const CharsetPage* page = charset_find(p.name);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(charset_name(page), std::string(p.name));
    for (int b = 0; b < 256; b++) {
      SCOPED_TRACE(b);
      const long c = iconv_decode(p, static_cast<unsigned char>(b));
      const uint32_t ours = charset_to_unicode(page, static_cast<unsigned char>(b));
      if (c < 0) {
        EXPECT_EQ(ours, CHARSET_NO_CHAR);
        continue;
      }
      ASSERT_EQ(ours, static_cast<uint32_t>(c));
      const int back = iconv_encode(p, ours);
      ASSERT_GE(back, 0);
      EXPECT_EQ(charset_from_unicode(page, ours), back);
      EXPECT_EQ(back, b);
    }
  }
}

// U+0000 to U+007F are their own bytes in every page, also where the page
// shows another character for the byte (0x25 is U+066A in 864, which
// iconv does not store U+0025 as); that character is stored there too.
TEST(CharsetTables, AsciiIsItsOwnByteInEveryPage) {
  for (const IconvPage& p : iconv_pages()) {
    const CharsetPage* page = charset_find(p.name);
    for (uint32_t c = 0; c < 0x80; c++) EXPECT_EQ(charset_from_unicode(page, c), static_cast<int>(c)) << p.name;
  }
  const CharsetPage* arabic = charset_find("864");
  EXPECT_EQ(iconv_encode(iconv_pages()[9], 0x25), -1);
  EXPECT_EQ(charset_to_unicode(arabic, 0x25), 0x066Au);
  EXPECT_EQ(charset_from_unicode(arabic, 0x066A), 0x25);
  // Nothing stores a character outside the tables' range or none at all.
  EXPECT_EQ(charset_from_unicode(arabic, 0x1F600), -1);
  EXPECT_EQ(charset_from_unicode(charset_find("437"), 0x20AC), -1);
}

// What the way back writes as a character: a printable one of the upper
// half that stores as the same byte; not a control, the no-break space or
// the soft hyphen, not a byte without a character, and nothing below 0x80.
TEST(CharsetTables, BytesShownAsCharacters) {
  struct Case {
    const char* page;
    int byte;
    bool shown;
  };
  const Case cases[] = {
      {"437", 0x82, true},  {"437", 0xDA, true},  {"437", 0xFF, false},  // U+00A0
      {"850", 0xF0, false},                                               // U+00AD
      {"869", 0x80, false},                                               // no character
      {"864", 0x25, false}, {"437", 0x41, false}, {"iso-8859-1", 0x85, false},  // a C1 control
      {"iso-8859-15", 0xA4, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(charset_shows(charset_find(c.page), static_cast<unsigned char>(c.byte)), c.shown)
        << c.page << " " << c.byte;
}

TEST(CharsetNames, SpellingsOfEachPage) {
  struct Case {
    const char* spelling;
    const char* page;  // nullptr: none
  };
  const Case cases[] = {
      {"850", "850"},          {"cp850", "850"},        {"CP850", "850"},
      {"IBM850", "850"},       {"ibm437", "437"},       {"Cp-866", "866"},
      {"iso-8859-1", "iso-8859-1"}, {"ISO8859-15", "iso-8859-15"}, {"iso_8859-15", "iso-8859-15"},
      {"8859-1", "iso-8859-1"},
      {"cp9999", nullptr},     {"", nullptr},           {"cp", nullptr},
      {"iso-437", nullptr},    {"ibm8859-1", nullptr},  {"850x", nullptr},
      {"8859", nullptr},       {"utf-8", nullptr},      {"cp858", nullptr},
      {"ibm8500000000000000000000000000000000000000", nullptr},
  };
  for (const Case& c : cases) {
    const CharsetPage* page = charset_find(c.spelling);
    if (c.page == nullptr) {
      EXPECT_EQ(page, nullptr) << c.spelling;
    } else {
      ASSERT_NE(page, nullptr) << c.spelling;
      EXPECT_EQ(charset_name(page), std::string(c.page)) << c.spelling;
    }
  }
  EXPECT_EQ(std::string(charset_known()),
            "437, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865, 866, 869, iso-8859-1, iso-8859-15");
}

// The first byte that is not UTF-8, with its line and the start of its
// line: the same whether the text comes whole or a byte at a time.
TEST(CharsetJudge, TheFirstByteThatIsNotUtf8) {
  struct Case {
    const char* what;
    std::string text;
    bool utf8;
    uint32_t offset;  // of the first byte that is not
    int line;
    uint32_t line_start;
  };
  const Case cases[] = {
      {"empty", "", true, 0, 0, 0},
      {"ASCII over lines", "ab\ncd\n", true, 0, 0, 0},
      {"two to four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true, 0, 0, 0},
      {"a byte of code page 437 on line 2", "a\n\x81", false, 2, 2, 2},
      {"a sequence cut off by the end", "ab\xC3", false, 2, 1, 0},
      {"a sequence cut off by ASCII", "x\n\ny\xE2\x82z", false, 4, 3, 3},
      {"a continuation byte alone", "\xA9", false, 0, 1, 0},
      {"overlong two bytes", "\xC0\x80", false, 0, 1, 0},
      {"overlong three bytes", "\xE0\x80\x80", false, 0, 1, 0},
      {"a surrogate", "\xED\xA0\x80", false, 0, 1, 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, 0, 1, 0},
      {"the first of two", "\n\n\xFF\n\xFF", false, 2, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int piece : {0, 1}) {
      CharsetJudge judge;
      charset_judge_start(&judge);
      const auto* bytes = reinterpret_cast<const unsigned char*>(c.text.data());
      if (piece == 0) {
        charset_judge_feed(&judge, bytes, static_cast<int>(c.text.size()));
      } else {
        for (size_t i = 0; i < c.text.size(); i++) charset_judge_feed(&judge, bytes + i, 1);
      }
      ASSERT_EQ(charset_judge_end(&judge), c.utf8);
      if (c.utf8) continue;
      EXPECT_EQ(judge.bad_offset, c.offset);
      EXPECT_EQ(judge.bad_line, c.line);
      EXPECT_EQ(judge.bad_line_start, c.line_start);
    }
  }
}

// A text for a page (the -c and -l texts): UTF-8 converted, a text that is
// not UTF-8 taken as it is, a character the page lacks refused; and the
// text the target shows for bytes; and the character as messages name it.
TEST(CharsetText, MadeForAPageAndShownFromIt) {
  const CharsetPage* cp437 = charset_find("437");
  char out[16];
  uint32_t bad = 0;
  EXPECT_EQ(charset_encode_text(cp437, "caf\xC3\xA9", out, sizeof out, &bad), 4);
  EXPECT_EQ(std::string(out), "caf\x82");
  EXPECT_EQ(charset_encode_text(cp437, "caf\x82 \xC3\xA9", out, sizeof out, &bad), 7);  // not UTF-8
  EXPECT_EQ(std::string(out), "caf\x82 \xC3\xA9");
  EXPECT_EQ(charset_encode_text(cp437, "5 \xE2\x82\xAC", out, sizeof out, &bad), -1);
  EXPECT_EQ(bad, 0x20ACu);
  // Cut to the room, whole characters at a time: the euro is past it.
  EXPECT_EQ(charset_encode_text(cp437, "\xC3\xA9\xC3\xA9\xE2\x82\xAC", out, 3, &bad), 2);
  EXPECT_EQ(std::string(out), "\x82\x82");

  EXPECT_EQ(charset_show_text(cp437, reinterpret_cast<const unsigned char*>("a\x82\xDA\x01\xFF"), 5, out, sizeof out),
            14);
  EXPECT_EQ(std::string(out), "a\xC3\xA9\xE2\x94\x8C\\x01\\xff");
  EXPECT_EQ(charset_show_text(cp437, reinterpret_cast<const unsigned char*>("\x82\x82\x82"), 3, out, 5), 4);
  EXPECT_EQ(std::string(out), "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(charset_show_text(charset_find("864"), reinterpret_cast<const unsigned char*>("%"), 1, out, sizeof out), 2);
  EXPECT_EQ(std::string(out), "\xD9\xAA");  // U+066A

  char shown[CHARSET_DESCRIBE_SIZE];
  charset_describe(0x20AC, shown);
  EXPECT_EQ(std::string(shown), "U+20AC '\xE2\x82\xAC'");
  charset_describe(0xE9, shown);
  EXPECT_EQ(std::string(shown), "U+00E9 '\xC3\xA9'");
  charset_describe(0x10FFFF, shown);
  EXPECT_EQ(std::string(shown), "U+10FFFF '\xF4\x8F\xBF\xBF'");
}

// The nearest text a page has for a character it lacks, when there is an
// obvious one.
TEST(CharsetNearest, ObviousStandIns) {
  struct Case {
    const char* page;
    uint32_t character;
    const char* nearest;  // "" for none
  };
  const Case cases[] = {
      {"437", 0x2019, "'"},          {"437", 0x201C, "\""},          {"437", 0x2014, "-"},
      {"437", 0x2026, "..."},        {"437", 0x20AC, ""},            {"437", 0x0160, "S"},
      {"437", 0x0151, "\xC3\xB6"},   // ő: ö, which 437 has
      {"866", 0x0151, "o"},          // 866 has no ö
      {"437", 0x2022, "\xE2\x88\x99"},  // the bullet operator of 437
      {"850", 0x2022, "\xC2\xB7"},      // the middle dot of 850
      {"866", 0x00DF, "ss"},         {"437", 0x00DE, ""},            {"862", 0x05D0, ""},
  };
  for (const Case& c : cases) {
    char out[16];
    const int n = charset_nearest(charset_find(c.page), c.character, out, sizeof out);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.nearest) << c.page << " " << c.character;
  }
}

// tabforge calls no conversion of the C library, so none is loaded when it
// runs: its tables are its own. (The symbols it takes from shared
// libraries, as the linker's tools list them.)
TEST(CharsetTables, TabforgeLoadsNoConversionLibrary) {
  RunResult imports = run_program("/usr/bin/nm", {"-D", "--undefined-only", TABFORGE_EXE}, "/");
  ASSERT_EQ(imports.status, 0) << imports.err;
  EXPECT_NE(imports.out.find("read"), std::string::npos);  // the list is there
  EXPECT_EQ(imports.out.find("iconv"), std::string::npos);
  EXPECT_EQ(imports.out.find("gconv"), std::string::npos);
}

}  // namespace
