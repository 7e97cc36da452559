// Text, character and number utilities.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text.h"

namespace {

// Each name is copied to buf and changed there, while fname_ext_length gets the untouched name and
// must foretell the length after the change. Only a dot after the last '/', '\\' or ':' starts an
// extension, so "a.b\\prog" has none and gets one added. With replace false, a name that has a dot
// there stays as it is and the call returns false, even for "prog." with nothing after the dot.
TEST(FileNameExtension, ReplaceAndAdd) {
  struct Case {
    const char* name;
    const char* ext;
    bool replace;
    bool result;
    const char* expected;
  };
  const Case cases[] = {
      {"prog", "MAP", true, true, "prog.MAP"},
      {"prog.exm", "MAP", true, true, "prog.MAP"},
      {"a.b\\prog", "MAP", true, true, "a.b\\prog.MAP"},
      {"a.b/prog", "MAP", true, true, "a.b/prog.MAP"},
      {"c:prog", "MAP", true, true, "c:prog.MAP"},
      {"prog.", "MAP", true, true, "prog.MAP"},
      {".x", "MAP", true, true, ".MAP"},
      {"dir.d/p.q.r", "h", true, true, "dir.d/p.q.h"},
      {"", "ri", true, true, ".ri"},
      {"prog", "EXM", false, true, "prog.EXM"},
      {"a.b\\prog", "EXM", false, true, "a.b\\prog.EXM"},
      {"prog.bin", "EXM", false, false, "prog.bin"},
      {"prog.", "EXM", false, false, "prog."},
      {".x", "EXM", false, false, ".x"},
  };
  for (const Case& c : cases) {
    // fname_set_ext is given no size, so this room must hold the longest expected name and its
    // terminator.
    char buf[64];
    std::strcpy(buf, c.name);
    // The prediction covers refused changes too: "prog.bin" with replace false must give 8, the
    // length of the name left as it was.
    size_t predicted = fname_ext_length(c.name, c.ext, c.replace);
    EXPECT_EQ(fname_set_ext(buf, c.ext, c.replace), c.result) << c.name;
    EXPECT_STREQ(buf, c.expected) << c.name;
    EXPECT_EQ(predicted, std::strlen(c.expected)) << c.name;
  }
}

// "ab.xyz" takes buf[0] to buf[5] and its terminator buf[6], so buf[7] is the first byte that must
// still hold the 'Q' of the fill.
TEST(FileNameExtension, WritesNoFurtherThanTheNewName) {
  char buf[16];
  std::memset(buf, 'Q', sizeof buf);
  std::strcpy(buf, "ab.c");
  EXPECT_TRUE(fname_set_ext(buf, "xyz", true));
  EXPECT_STREQ(buf, "ab.xyz");
  EXPECT_EQ(buf[7], 'Q');
}

// The table pins the order of the rules. A leading 0 decides before the suffix does, so "0FFh" is
// read as octal and refused, while "FFh" is 255. A last letter that is a suffix is not a digit:
// "AB" is binary with the digit 'A' and fails, but "ABh" is 171. Results wrap at 16 bits: 70000 -
// 65536 = 4464, -5 is 65531, and 64K is 65536, stored as 0. A sign or suffix alone reads as 0, yet
// an empty or blank text is refused.
TEST(NumberParse, Table) {
  struct Case {
    const char* text;
    bool ok;
    // Not looked at when ok is false; the loop then expects the preset number instead.
    uint16_t value;
  };
  const Case cases[] = {
      {"255", true, 255},
      {"0FFh", false, 0},
      {"0ffH", false, 0},
      {"01B", false, 0},
      {"FFh", true, 255},
      {"ffH", true, 255},
      {"1011b", true, 11},
      {"1012b", false, 0},
      {"17q", true, 15},
      {"17o", true, 15},
      {"17O", true, 15},
      {"017", true, 15},
      {"08", false, 0},
      {"0", true, 0},
      {"0x7fff", true, 32767},
      {"0XFFFF", true, 65535},
      {"0x1F", true, 31},
      {"0x", true, 0},
      {"0xx", false, 0},
      {"-0x10", true, 65520},
      {"-017", true, 65521},
      {"12d", true, 12},
      {"12.", true, 12},
      {"2K", true, 2048},
      {"2k", true, 2048},
      {"64K", true, 0},
      {"-1K", true, 64512},
      {"65536", true, 0},
      {"70000", true, 4464},
      {"-5", true, 65531},
      {"+7", true, 7},
      {"  42", true, 42},
      {"\t42", true, 42},
      {"", false, 0},
      {"   ", false, 0},
      {"12Z", false, 0},
      {"4 ", false, 0},
      {"- 5", false, 0},
      {"-", true, 0},
      {"+", true, 0},
      {"H", true, 0},
      {"K", true, 0},
      {"1H", true, 1},
      {"ABh", true, 171},
      {"AB", false, 0},
      {"label", false, 0},
      {"\xc1", false, 0},
  };
  for (const Case& c : cases) {
    // No row expects 4321, so the preset shows both a refused text that still writes v and an
    // accepted one that does not.
    uint16_t v = 4321;
    EXPECT_EQ(num_parse(c.text, &v), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(v, c.ok ? c.value : 4321) << '"' << c.text << '"';
  }
}

TEST(NumberParse, LongTextsAreReadWhole) {
  // Far longer than any private copy would hold: the value still depends
  // on every digit, and the suffix is still found at the end.
  std::string zeros(1000, '0');
  uint16_t v = 0;
  EXPECT_TRUE(num_parse(("1" + zeros + "5").c_str(), &v));
  // 10^1001 + 5 modulo 65536: 10^k is divisible by 2^16 for k >= 16, so 5.
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(num_parse(("1" + zeros + "1h").c_str(), &v));
  EXPECT_EQ(v, 1);  // 16^1001 wraps to 0
  // All the leading zeros together still only select octal: 17 in base 8 is 8 + 7 = 15.
  EXPECT_TRUE(num_parse((zeros + "17").c_str(), &v));
  EXPECT_EQ(v, 15);  // octal after a leading 0
  // 'z' is neither a digit nor a suffix, so the text is refused at its very end, after all the
  // digits, and v must still keep its 99.
  v = 99;
  EXPECT_FALSE(num_parse(("1" + zeros + "z").c_str(), &v));
  EXPECT_EQ(v, 99);
  // Blanks in front are skipped however many there are, while one blank behind the digits is
  // refused, as "4 " is in the table above.
  std::string blanks(400, ' ');
  EXPECT_TRUE(num_parse((blanks + "42").c_str(), &v));
  EXPECT_EQ(v, 42);
}

TEST(NumberToDecimal, EveryLengthUpToThirtyTwoBits) {
  struct Case {
    uint32_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"}, {7, "7"}, {10, "10"}, {65535, "65535"}, {1000000000, "1000000000"}, {4294967295u, "4294967295"},
  };
  for (const Case& c : cases) {
    // One byte more than the function may use, as a guard. The longest value has 10 digits, which
    // with the terminator need 11 bytes.
    char text[NUM_DECIMAL_SIZE + 1];
    std::memset(text, 'Q', sizeof text);
    // The returned length counts the digits without the terminator.
    EXPECT_EQ(num_to_decimal(text, c.value), static_cast<int>(std::strlen(c.text))) << c.text;
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(text[NUM_DECIMAL_SIZE], 'Q');  // nothing past its room
  }
}

// Here the caller gives the base, so prefixes and suffixes play no part. Unlike num_parse,
// num_convert takes an empty text as 0. Wrapping is the same: 10000 in base 16 is 65536, stored as
// 0, and -10 becomes 65526. A digit must be below the base, so "102" fails in base 2 and "9" in
// base 8.
TEST(NumberConvert, Table) {
  struct Case {
    const char* text;
    int base;
    bool ok;
    uint16_t value;
  };
  const Case cases[] = {
      {"7fff", 16, true, 32767},
      {"7FFF", 16, true, 32767},
      {"8000", 16, true, 32768},
      {"10000", 16, true, 0},
      {"g", 16, false, 0},
      {" -10", 10, true, 65526},
      {"\t+10", 10, true, 10},
      {"- 1", 10, false, 0},
      {"", 10, true, 0},
      {"-", 10, true, 0},
      {"1 ", 10, false, 0},
      {"zz", 36, true, 35 * 36 + 35},
      {"102", 2, false, 0},
      {"101", 2, true, 5},
      {"9", 8, false, 0},
  };
  for (const Case& c : cases) {
    uint16_t v = 4321;
    EXPECT_EQ(num_convert(c.text, &v, c.base), c.ok) << '"' << c.text << "\" base " << c.base;
    EXPECT_EQ(v, c.ok ? c.value : 4321) << '"' << c.text << "\" base " << c.base;
  }
}

TEST(TextCompare, IgnoringCase) {
  EXPECT_TRUE(text_equal_nocase("-F", "-f"));
  // Both orders are tried, so a text that is only the beginning of the other is unequal whichever
  // of the two ends first.
  EXPECT_FALSE(text_equal_nocase("-fx", "-f"));
  EXPECT_FALSE(text_equal_nocase("-f", "-fx"));
  EXPECT_TRUE(text_equal_nocase("", ""));
  EXPECT_TRUE(text_equal_nocase("FontMap", "fontmap"));
  EXPECT_FALSE(text_equal_nocase("a", "b"));
  // Only ASCII letters have a case; '@' and '`' are not a pair.
  EXPECT_FALSE(text_equal_nocase("@", "`"));
  // These bytes differ by 32, as 'A' and 'a' do, so folding that bit without a check for letters
  // would make them equal.
  EXPECT_FALSE(text_equal_nocase("\xc1", "\xe1"));
}

// Edits between two texts: one for each character put in, taken out or
// replaced, and for two neighbours swapped; none for a letter of another
// case when case is ignored; far for a text past the longest measured.
TEST(TextCompare, EditDistance) {
  struct Case {
    const char* a;
    const char* b;
    bool ignore_case;
    int edits;
  };
  // The rows below hold pointers into these two strings, so both must be declared before the table
  // and outlive the loop.
  const std::string longest(TEXT_DISTANCE_LONGEST, 'x');
  const std::string longer(TEXT_DISTANCE_LONGEST + 1, 'x');
  const Case cases[] = {
      {"", "", false, 0},
      {"abc", "abc", false, 0},
      {"", "abc", false, 3},
      {"abc", "", false, 3},
      {"tabel", "table", false, 1},  // a swap
      {"S_TEMP_MNI", "S_TEMP_MIN", false, 1},
      {"lst8", "list8", false, 1},    // one put in
      {"lisst8", "list8", false, 1},  // one taken out
      {"list9", "list8", false, 1},   // one replaced
      {"ca", "abc", false, 3},        // a character is not edited twice: no swap and then an insertion
      {"Table", "table", false, 1},
      {"Table", "table", true, 0},
      {"greeting", "GREETING", true, 0},
      {"kitten", "sitting", false, 3},
      {longest.c_str(), longest.c_str(), false, 0},
      {longer.c_str(), longer.c_str(), false, TEXT_DISTANCE_FAR},
      {"x", longer.c_str(), false, TEXT_DISTANCE_FAR},
  };
  for (const Case& c : cases) {
    // Each pair is measured both ways, since an insertion in one direction is a deletion in the
    // other and the count must not change.
    EXPECT_EQ(text_edit_distance(c.a, c.b, c.ignore_case), c.edits) << c.a << " / " << c.b;
    EXPECT_EQ(text_edit_distance(c.b, c.a, c.ignore_case), c.edits) << c.b << " / " << c.a;
  }
}

// The comparison ends after n characters or where both texts end. "_DAT" and "_DATA" differ at the
// fifth character, terminator against 'A', so n = 5 gives false. With n zero or negative nothing
// is compared and the result is true.
TEST(TextCompare, FirstNCharacters) {
  struct Case {
    const char* a;
    const char* b;
    int n;
    bool result;
  };
  const Case cases[] = {
      {"_DATA", "_DATA_X", 5, true},
      {"_DATA", "_data", 5, true},
      {"_DAT", "_DATA", 5, false},
      {"_DATA", "_DAT", 5, false},
      {"_DAT", "_dat", 5, true},  // both ended together before n
      {"abc", "abd", 2, true},
      {"abc", "abd", 3, false},
      {"x", "y", 0, true},
      {"x", "y", -3, true},
      {"", "", 4, true},
      {"", "a", 4, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text_equal_nocase_n(c.a, c.b, c.n), c.result) << c.a << " / " << c.b << " / " << c.n;
}

TEST(TextScan, SkipSetAndFindChar) {
  const char* digits = "123abc";
  EXPECT_EQ(text_skip_set(digits, "0123456789"), digits + 3);
  EXPECT_EQ(text_skip_set(digits, ""), digits);
  const char* all = "1212";
  // When all characters are in the set the result points at the terminator, so it can be
  // dereferenced without a null check.
  EXPECT_EQ(text_skip_set(all, "12"), all + 4);
  EXPECT_EQ(*text_skip_set(all, "12"), '\0');

  const char* t = "a=b=c";
  EXPECT_EQ(text_find_char(t, '='), t + 1);
  EXPECT_EQ(text_find_char(t, 'q'), t + 5);  // absent: the terminator, not null
  EXPECT_EQ(text_find_char(t, 0), t + 5);
  const char* high = "ab\xe9";
  // The code is passed as 233, but where char is signed the stored byte reads as -23, so a plain
  // comparison of the two would not match.
  EXPECT_EQ(text_find_char(high, 0xe9), high + 2);

  // Writable text gives a writable result. 'Y' goes to m[1]; skipping "x" then stops at that same
  // place, so 'w' replaces it and "xwz" is left.
  char m[] = "xyz";
  *text_find_char(m, 'y') = 'Y';
  *text_skip_set(m, "x") = 'w';
  EXPECT_STREQ(m, "xwz");
}

TEST(TextCopy, PlainAndBounded) {
  char buf[8];
  text_copy(buf, "hello");
  EXPECT_STREQ(buf, "hello");
  text_copy(buf, "");
  EXPECT_STREQ(buf, "");

  std::memset(buf, 'Q', sizeof buf);
  // Room counts the terminator: 7 characters just fit in 8 bytes, and 8 characters do not.
  EXPECT_TRUE(text_copy_bounded(buf, 8, "1234567"));
  EXPECT_STREQ(buf, "1234567");
  std::strcpy(buf, "keep");
  EXPECT_FALSE(text_copy_bounded(buf, 8, "12345678"));
  EXPECT_STREQ(buf, "keep");
  // With no room even the empty text is refused, because its terminator has nowhere to go.
  EXPECT_FALSE(text_copy_bounded(buf, 0, ""));
  EXPECT_TRUE(text_copy_bounded(buf, 1, ""));
  EXPECT_STREQ(buf, "");
}

TEST(TextCopy, CutToTheRoom) {
  char buf[8];
  std::memset(buf, 'Q', sizeof buf);
  text_copy_cut(buf, sizeof buf, "1234567");
  EXPECT_STREQ(buf, "1234567");
  // Unlike text_copy_bounded, a text too long is not refused: the first room - 1 characters are
  // kept and terminated.
  text_copy_cut(buf, sizeof buf, "123456789");
  EXPECT_STREQ(buf, "1234567");
  text_copy_cut(buf, 3, "abc");
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(buf[3], '4');  // nothing past the room is touched
  text_copy_cut(buf, 1, "abc");
  EXPECT_STREQ(buf, "");
}

TEST(Characters, ClassesOverAllCodes) {
  for (int c = 0; c < 256; c++) {
    bool upper = c >= 'A' && c <= 'Z';
    bool lower = c >= 'a' && c <= 'z';
    bool digit = c >= '0' && c <= '9';
    EXPECT_EQ(ch_is_upper(c), upper) << c;
    EXPECT_EQ(ch_is_lower(c), lower) << c;
    EXPECT_EQ(ch_is_alpha(c), upper || lower) << c;
    EXPECT_EQ(ch_is_digit(c), digit) << c;
    EXPECT_EQ(ch_is_xdigit(c), digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) << c;
    // Code 11, the vertical tab, is left out, which differs from isspace of the C library.
    EXPECT_EQ(ch_is_space(c), c == 9 || c == 10 || c == 12 || c == 13 || c == 32) << c;
    EXPECT_EQ(ch_is_blank(c), c == 9 || c == 32) << c;
    EXPECT_EQ(ch_to_upper(c), lower ? c - 32 : c) << c;
    EXPECT_EQ(ch_to_lower(c), upper ? c + 32 : c) << c;
  }
  EXPECT_FALSE(ch_is_space(11));
  EXPECT_EQ(ch_to_upper(0xe9), 0xe9);
  // A negative value, outside the codes of the loop, must come back unchanged.
  EXPECT_EQ(ch_to_upper(-1), -1);
}

}  // namespace
