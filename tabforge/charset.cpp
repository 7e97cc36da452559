// The code pages of -charset over the tables made at build time: names,
// the two ways between characters and bytes, UTF-8 and its judgement, and
// the nearest characters for one a page lacks.
#include "charset.h"

#include "charset_pages.h"
#include "text.h"

namespace {

// Longest spelling of a page's name that charset_find looks at.
constexpr int NAME_ROOM = 32;

// True for a character that shows as something on the target and in a
// source: not a control (C0, DEL, C1), not the no-break space or the soft
// hyphen, which look like nothing or like a plain space.
bool printable(uint32_t c) {
  if (c == CHARSET_PAGE_NONE || c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  return c != 0xA0 && c != 0xAD;
}

// True when text begins with prefix (both lower case).
bool starts_with(const char* text, const char* prefix) {
  for (; *prefix != '\0'; text++, prefix++)
    if (*text != *prefix) return false;
  return true;
}

// The length of a prefix of text (lower case) that names a kind of page:
// "cp" and "ibm" before a DOS page's number, "iso" before 8859; 0 for none.
int kind_prefix(const char* text, bool* iso) {
  *iso = starts_with(text, "iso");
  if (*iso) return 3;
  if (starts_with(text, "cp")) return 2;
  if (starts_with(text, "ibm")) return 3;
  return 0;
}

// Writes the byte count of the sequence a lead byte begins and the range of
// its second byte; 0 for a byte that begins none.
int lead_length(unsigned c, unsigned char* low, unsigned char* high) {
  *low = 0x80;
  *high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) {
    if (c == 0xE0) *low = 0xA0;   // no overlong forms
    if (c == 0xED) *high = 0x9F;  // no surrogates
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (c == 0xF0) *low = 0x90;
    if (c == 0xF4) *high = 0x8F;  // nothing past U+10FFFF
    return 4;
  }
  return 0;
}

// Appends n bytes of piece to out at *at when they fit with the terminator
// in size; false when they do not.
bool put_piece(char* out, int size, int* at, const char* piece, int n) {
  if (*at + n + 1 > size) return false;
  for (int i = 0; i < n; i++) out[(*at)++] = piece[i];
  return true;
}

// The base letters of U+00C0 to U+017F, a "-" where there is none: the
// nearest text for a letter with a diacritic that a page lacks.
constexpr char BASE_LETTERS[] =
    "AAAAAA-CEEEEIIIIDNOOOOO-OUUUUY--aaaaaa-ceeeeiiiidnooooo-ouuuuy-y"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi--JjKk-LlLlLlL"
    "lLlNnNnNnn--OoOoOo--RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
constexpr uint32_t BASE_FIRST = 0xC0;
static_assert(sizeof BASE_LETTERS - 1 == 0x180 - BASE_FIRST, "one base letter for each of U+00C0 to U+017F");

// The obvious stand-ins for a character, best first: the first whose
// characters the page all has is the nearest.
struct StandIn {
  uint32_t code_point;
  const char* texts[3];  // in UTF-8; nullptr after the last
};

constexpr StandIn STAND_INS[] = {
    {0x2018, {"'"}},  {0x2019, {"'"}},  {0x201A, {"'"}},   {0x201B, {"'"}},   {0x2032, {"'"}},
    {0x00B4, {"'"}},  {0x02BC, {"'"}},  {0x201C, {"\""}},  {0x201D, {"\""}},  {0x201E, {"\""}},
    {0x201F, {"\""}}, {0x2033, {"\""}}, {0x2010, {"-"}},   {0x2011, {"-"}},   {0x2012, {"-"}},
    {0x2013, {"-"}},  {0x2014, {"-"}},  {0x2015, {"-"}},   {0x2212, {"-"}},   {0x2026, {"..."}},
    {0x00A0, {" "}},  {0x2022, {"\xE2\x88\x99", "\xC2\xB7", "*"}},              {0x00AB, {"<<"}},
    {0x00BB, {">>"}}, {0x2039, {"<"}},  {0x203A, {">"}},   {0x2122, {"TM"}},  {0x00A9, {"(C)"}},
    {0x00AE, {"(R)"}}, {0x00DF, {"ss"}}, {0x00C6, {"AE"}}, {0x00E6, {"ae"}},  {0x0152, {"OE"}},
    {0x0153, {"oe"}}, {0x0132, {"IJ"}}, {0x0133, {"ij"}},
    // The double acute of Hungarian is written as the umlaut where it is missing.
    {0x0150, {"\xC3\x96", "O"}}, {0x0151, {"\xC3\xB6", "o"}}, {0x0170, {"\xC3\x9C", "U"}},
    {0x0171, {"\xC3\xBC", "u"}},
};

// True when the page can store every character of the UTF-8 text.
bool page_has(const CharsetPage* page, const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  int left = 0;
  while (p[left] != 0) left++;
  while (left > 0) {
    uint32_t c = 0;
    const int n = charset_utf8_decode(p, left, &c);
    if (n == 0 || charset_from_unicode(page, c) < 0) return false;
    p += n;
    left -= n;
  }
  return true;
}

}  // namespace

const CharsetPage* charset_find(const char* name) {
  // Lower case, without "-", "_" and blanks, and without its kind's prefix.
  char cut[NAME_ROOM + 1];
  int n = 0;
  for (const char* p = name; *p != '\0'; p++) {
    if (*p == '-' || *p == '_' || *p == ' ') continue;
    if (n == NAME_ROOM) return nullptr;
    cut[n++] = static_cast<char>(ch_to_lower(static_cast<unsigned char>(*p)));
  }
  cut[n] = '\0';
  bool iso = false;
  const char* key = cut + kind_prefix(cut, &iso);
  for (int i = 0; i < CHARSET_PAGE_COUNT; i++) {
    const CharsetPage& page = CHARSET_PAGES[i];
    const bool iso_page = starts_with(page.key, "8859");
    if (iso && !iso_page) continue;
    if (!iso && key != cut && iso_page) continue;  // "cp8859-1" is no page
    if (text_equal_nocase(key, page.key)) return &page;
  }
  return nullptr;
}

const char* charset_name(const CharsetPage* page) { return page->name; }

const char* charset_known() { return CHARSET_KNOWN; }

uint32_t charset_to_unicode(const CharsetPage* page, unsigned char byte) {
  const uint16_t c = page->to_unicode[byte];
  return c == CHARSET_PAGE_NONE ? CHARSET_NO_CHAR : c;
}

int charset_from_unicode(const CharsetPage* page, uint32_t code_point) {
  if (code_point < 0x80) return static_cast<int>(code_point);
  if (code_point >= CHARSET_PAGE_NONE) return -1;
  // The upper half first, where a page keeps its own characters; then the
  // lower bytes a page shows as something else (0x25 of 864).
  for (int b = 0x80; b < 0x100; b++)
    if (page->to_unicode[b] == code_point) return b;
  for (int b = 0; b < 0x80; b++)
    if (page->to_unicode[b] == code_point) return b;
  return -1;
}

bool charset_shows(const CharsetPage* page, unsigned char byte) {
  const uint16_t c = page->to_unicode[byte];
  return byte >= 0x80 && printable(c) && charset_from_unicode(page, c) == byte;
}

int charset_utf8_decode(const unsigned char* text, int length, uint32_t* code_point) {
  if (length < 1) return 0;
  if (text[0] < 0x80) {
    *code_point = text[0];
    return 1;
  }
  unsigned char low = 0;
  unsigned char high = 0;
  const int n = lead_length(text[0], &low, &high);
  if (n == 0 || n > length) return 0;
  uint32_t c = text[0] & (0x7F >> n);
  for (int i = 1; i < n; i++) {
    const unsigned char b = text[i];
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  *code_point = c;
  return n;
}

int charset_utf8_encode(uint32_t code_point, char* out) {
  const uint32_t c = code_point;
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | ((c >> 18) & 0x07));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

int charset_utf8_lead(unsigned char lead) {
  unsigned char low = 0;
  unsigned char high = 0;
  return lead_length(lead, &low, &high);
}

void charset_describe(uint32_t code_point, char* out) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  int digits = 4;
  while (digits < 6 && (code_point >> (4 * digits)) != 0) digits++;
  int at = 0;
  out[at++] = 'U';
  out[at++] = '+';
  for (int i = 0; i < digits; i++) out[at++] = HEX[(code_point >> (4 * (digits - 1 - i))) & 15];
  out[at++] = ' ';
  out[at++] = '\'';
  at += charset_utf8_encode(code_point, out + at);
  out[at++] = '\'';
  out[at] = '\0';
}

void charset_judge_start(CharsetJudge* judge) { *judge = CharsetJudge{0, 1, 0, 0, 0, 0, 0, false, 0, 1, 0}; }

void charset_judge_feed(CharsetJudge* judge, const unsigned char* bytes, int length) {
  CharsetJudge& j = *judge;
  for (int i = 0; i < length && !j.bad; i++, j.offset++) {
    const unsigned char c = bytes[i];
    if (j.need > 0) {
      if (c >= j.low && c <= j.high) {
        j.need--;
        j.low = 0x80;
        j.high = 0xBF;
        continue;
      }
      // The sequence begun is cut off: it is the first byte that is not UTF-8.
      j.bad = true;
      j.bad_offset = j.lead;
      j.bad_line = j.line;
      j.bad_line_start = j.line_start;
      break;
    }
    if (c < 0x80) {
      if (c == '\n') {
        j.line++;
        j.line_start = j.offset + 1;
      }
      continue;
    }
    const int n = lead_length(c, &j.low, &j.high);
    if (n == 0) {
      j.bad = true;
      j.bad_offset = j.offset;
      j.bad_line = j.line;
      j.bad_line_start = j.line_start;
      break;
    }
    j.need = n - 1;
    j.lead = j.offset;
  }
}

bool charset_judge_end(CharsetJudge* judge) {
  CharsetJudge& j = *judge;
  if (!j.bad && j.need > 0) {
    j.bad = true;
    j.bad_offset = j.lead;
    j.bad_line = j.line;
    j.bad_line_start = j.line_start;
  }
  return !j.bad;
}

int charset_encode_text(const CharsetPage* page, const char* text, char* out, int size, uint32_t* unstorable) {
  if (size < 1) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  int length = 0;
  while (p[length] != 0) length++;
  CharsetJudge judge;
  charset_judge_start(&judge);
  charset_judge_feed(&judge, p, length);
  const bool utf8 = charset_judge_end(&judge);
  int at = 0;
  for (int i = 0; i < length && at + 1 < size;) {
    uint32_t c = p[i];
    int n = 1;
    if (utf8 && c >= 0x80) {
      // The whole text was judged: a sequence begins here.
      n = charset_utf8_decode(p + i, length - i, &c);
      const int b = charset_from_unicode(page, c);
      if (b < 0) {
        *unstorable = c;
        out[at] = '\0';
        return -1;
      }
      c = static_cast<uint32_t>(b);
    }
    out[at++] = static_cast<char>(c);
    i += n > 0 ? n : 1;
  }
  out[at] = '\0';
  return at;
}

int charset_show_text(const CharsetPage* page, const unsigned char* bytes, int length, char* out, int size) {
  if (size < 1) return 0;
  int at = 0;
  for (int i = 0; i < length; i++) {
    const uint16_t c = page->to_unicode[bytes[i]];
    char piece[4];
    int n = 0;
    if (printable(c)) {
      n = charset_utf8_encode(c, piece);
    } else {
      static constexpr char HEX[] = "0123456789abcdef";
      piece[0] = '\\';
      piece[1] = 'x';
      piece[2] = HEX[bytes[i] >> 4];
      piece[3] = HEX[bytes[i] & 15];
      n = 4;
    }
    if (!put_piece(out, size, &at, piece, n)) break;
  }
  out[at] = '\0';
  return at;
}

int charset_nearest(const CharsetPage* page, uint32_t code_point, char* out, int size) {
  if (size < 1) return 0;
  out[0] = '\0';
  int at = 0;
  for (const StandIn& s : STAND_INS) {
    if (s.code_point != code_point) continue;
    for (const char* text : s.texts) {
      if (text == nullptr) break;
      if (!page_has(page, text)) continue;
      int n = 0;
      while (text[n] != '\0') n++;
      if (!put_piece(out, size, &at, text, n)) return 0;
      out[at] = '\0';
      return at;
    }
    return 0;
  }
  if (code_point >= BASE_FIRST && code_point < BASE_FIRST + sizeof BASE_LETTERS - 1) {
    const char base = BASE_LETTERS[code_point - BASE_FIRST];
    if (base == '-' || !put_piece(out, size, &at, &base, 1)) return 0;
    out[at] = '\0';
    return at;
  }
  return 0;
}
