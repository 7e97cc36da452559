// Text, character and number utilities. No state: every routine works on
// the caller's storage and reports failure only by its result.
#include "text.h"

namespace {

// Value of a character as a byte, whatever the signedness of char.
inline int byte_of(char c) { return static_cast<unsigned char>(c); }

// True for the characters that end a search for a file-name extension.
bool is_ext_stop(char c) { return c == '.' || c == '/' || c == '\\' || c == ':'; }

size_t length_of(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') n++;
  return n;
}

// Where the extension of name begins (its dot), or its terminator when it
// has none. The backwards search ends at the first character of the name.
size_t ext_position(const char* name, size_t len) {
  size_t i = len;
  while (i > 0 && !is_ext_stop(name[i])) i--;
  return name[i] == '.' ? i : len;
}

// The largest magnitude NumInfo holds.
constexpr int64_t EXACT_CAP = int64_t{1} << 40;

// The value of every byte as a digit: 0 to 9 for the decimal digits, 10
// to 35 for the letters of either case, and NOT_A_DIGIT for the rest.
constexpr int NOT_A_DIGIT = 99;
struct DigitTable {
  unsigned char of[256];  // digit value by byte
};

constexpr DigitTable make_digit_table() {
  DigitTable t{};
  for (int c = 0; c < 256; c++) {
    if (c >= '0' && c <= '9')
      t.of[c] = static_cast<unsigned char>(c - '0');
    else if (c >= 'A' && c <= 'Z')
      t.of[c] = static_cast<unsigned char>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'z')
      t.of[c] = static_cast<unsigned char>(c - 'a' + 10);
    else
      t.of[c] = NOT_A_DIGIT;
  }
  return t;
}

constexpr DigitTable DIGIT_VALUES = make_digit_table();

// Converts the len characters at text in base, modulo 65536, with an
// optional sign after leading blanks. The character at index as_zero (when
// it lies in the text) is read as the digit 0: it is the x of a 0x prefix.
// With info, also what the number was before the modulo.
bool convert_span(const char* text, size_t len, size_t as_zero, int base, uint16_t* value,
                  NumInfo* info = nullptr) {
  if (base < 2 || base > 36) return false;
  size_t i = 0;
  while (i < len && ch_is_blank(byte_of(text[i]))) i++;
  bool negative = false;
  if (i < len && text[i] == '-') {
    negative = true;
    i++;
  } else if (i < len && text[i] == '+') {
    i++;
  }
  uint16_t result = 0;
  int64_t exact = 0;
  bool digits = false;
  for (; i < len; i++) {
    const int digit = i == as_zero ? 0 : DIGIT_VALUES.of[byte_of(text[i])];
    if (digit >= base) return false;
    result = static_cast<uint16_t>(result * base + digit);
    exact = exact * base + digit;
    if (exact > EXACT_CAP) exact = EXACT_CAP;
    digits = true;
  }
  if (negative) result = static_cast<uint16_t>(0u - result);
  *value = result;
  if (info != nullptr) *info = NumInfo{negative ? -exact : exact, digits};
  return true;
}

}  // namespace

bool fname_set_ext(char* name, const char* ext, bool replace) {
  size_t len = length_of(name);
  size_t pos = ext_position(name, len);
  if (!replace && pos != len) return false;
  name[pos] = '.';
  text_copy(name + pos + 1, ext);
  return true;
}

size_t fname_ext_length(const char* name, const char* ext, bool replace) {
  size_t len = length_of(name);
  size_t pos = ext_position(name, len);
  if (!replace && pos != len) return len;
  return pos + 1 + length_of(ext);
}

bool fname_derive(char* dest, size_t size, const char* name, const char* ext, bool replace) {
  if (fname_ext_length(name, ext, replace) >= size) return false;
  if (text_copy_bounded(dest, size, name)) {
    fname_set_ext(dest, ext, replace);
    return true;
  }
  // Only a replaced extension can shorten a name that does not fit as it
  // stands: keep what comes before the old extension, with its dot.
  size_t dot = fname_ext_length(name, "", true) - 1;
  size_t i = 0;
  for (; i <= dot; i++) dest[i] = name[i];
  text_copy(dest + i, ext);
  return true;
}

// The number is read where it lies rather than from a private copy, so a
// text of any length gives the same result and nothing is written.
bool num_parse(const char* text, uint16_t* value) { return num_parse_info(text, value, nullptr); }

bool num_parse_info(const char* text, uint16_t* value, NumInfo* info) {
  // The common case first: decimal digits alone, the first not 0, which the
  // general way below reads in base 10 as well.
  if (text[0] >= '1' && text[0] <= '9') {
    uint16_t result = 0;
    int64_t exact = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; p++) {
      const int digit = *p - '0';
      result = static_cast<uint16_t>(result * 10 + digit);
      exact = exact * 10 + digit;
      if (exact > EXACT_CAP) exact = EXACT_CAP;
    }
    if (*p == '\0') {
      *value = result;
      if (info != nullptr) *info = NumInfo{exact, true};
      return true;
    }
  }
  while (ch_is_blank(byte_of(*text))) text++;
  size_t len = length_of(text);
  if (len == 0) return false;
  size_t first = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  const size_t none = len;  // an index no character has
  int base = 10;
  bool kilo = false;
  if (text[first] == '0') {
    if (text[first + 1] == 'x' || text[first + 1] == 'X')
      return convert_span(text, len, first + 1, 16, value, info);
    return convert_span(text, len, none, 8, value, info);
  }
  switch (ch_to_upper(byte_of(text[len - 1]))) {
    case 'B': base = 2; break;
    case 'O':
    case 'Q': base = 8; break;
    case 'D':
    case '.': base = 10; break;
    case 'H': base = 16; break;
    case 'K': kilo = true; break;
    default: return convert_span(text, len, none, 10, value, info);
  }
  uint16_t v;
  if (!convert_span(text, len - 1, none, base, &v, info)) return false;
  *value = kilo ? static_cast<uint16_t>(v << 10) : v;
  if (kilo && info != nullptr) {
    info->exact *= 1024;
    if (info->exact > EXACT_CAP) info->exact = EXACT_CAP;
    if (info->exact < -EXACT_CAP) info->exact = -EXACT_CAP;
  }
  return true;
}

bool num_convert(const char* text, uint16_t* value, int base) {
  size_t len = length_of(text);
  return convert_span(text, len, len, base, value);
}

int text_utf8_length(const char* text) {
  const int lead = byte_of(text[0]);
  int n;
  int low = 0x80;   // the range of the second byte, narrower after some leads
  int high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (int i = 1; i < n; i++) {
    const int c = byte_of(text[i]);
    if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return 0;
  }
  return n;
}

int num_to_decimal(char* dest, uint32_t value) {
  char digits[NUM_DECIMAL_SIZE];  // the digits, last first
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < n; i++) dest[i] = digits[n - 1 - i];
  dest[n] = '\0';
  return n;
}

bool text_equal_nocase(const char* a, const char* b) {
  while (*a != '\0' && *b != '\0') {
    if (ch_to_lower(byte_of(*a)) != ch_to_lower(byte_of(*b))) return false;
    a++;
    b++;
  }
  return *a == '\0' && *b == '\0';
}

bool text_equal_nocase_n(const char* a, const char* b, int n) {
  int i = 0;
  while (a[i] != '\0' && b[i] != '\0' && i < n) {
    if (ch_to_lower(byte_of(a[i])) != ch_to_lower(byte_of(b[i]))) return false;
    i++;
  }
  if (n <= 0 || i == n) return true;
  return a[i] == '\0' && b[i] == '\0';
}

const char* text_skip_set(const char* text, const char* set) {
  // The set as a table by character: one look-up for each character of the
  // text instead of a search of the set.
  bool in_set[256] = {};
  for (; *set != '\0'; set++) in_set[byte_of(*set)] = true;
  while (*text != '\0' && in_set[byte_of(*text)]) text++;
  return text;
}

char* text_skip_set(char* text, const char* set) {
  return const_cast<char*>(text_skip_set(static_cast<const char*>(text), set));
}

const char* text_find_char(const char* text, int ch) {
  char c = static_cast<char>(ch);
  while (*text != '\0' && *text != c) text++;
  return text;
}

char* text_find_char(char* text, int ch) {
  return const_cast<char*>(text_find_char(static_cast<const char*>(text), ch));
}

void text_copy(char* dest, const char* src) {
  while ((*dest++ = *src++) != '\0') {
  }
}

bool text_copy_bounded(char* dest, size_t size, const char* src) {
  size_t len = length_of(src);
  if (len >= size) return false;
  for (size_t i = 0; i <= len; i++) dest[i] = src[i];
  return true;
}

void text_copy_cut(char* dest, size_t size, const char* src) {
  size_t n = 0;
  for (; n + 1 < size && src[n] != '\0'; n++) dest[n] = src[n];
  dest[n] = '\0';
}

int text_edit_distance(const char* a, const char* b, bool ignore_case) {
  const int n = static_cast<int>(length_of(a));
  const int m = static_cast<int>(length_of(b));
  if (n > TEXT_DISTANCE_LONGEST || m > TEXT_DISTANCE_LONGEST) return TEXT_DISTANCE_FAR;
  // Three rows of the table of distances between the prefixes: the row of
  // a's characters up to i - 2, i - 1 and i.
  int rows[3][TEXT_DISTANCE_LONGEST + 1];
  auto at = [ignore_case](const char* t, int i) {
    const int c = byte_of(t[i]);
    return ignore_case ? ch_to_upper(c) : c;
  };
  for (int j = 0; j <= m; j++) rows[0][j] = j;
  for (int i = 1; i <= n; i++) {
    int* row = rows[i % 3];
    const int* up = rows[(i - 1) % 3];
    const int* up2 = rows[(i + 1) % 3];
    row[0] = i;
    for (int j = 1; j <= m; j++) {
      const int same = at(a, i - 1) == at(b, j - 1) ? 0 : 1;
      int best = up[j - 1] + same;
      if (up[j] + 1 < best) best = up[j] + 1;
      if (row[j - 1] + 1 < best) best = row[j - 1] + 1;
      if (i > 1 && j > 1 && at(a, i - 1) == at(b, j - 2) && at(a, i - 2) == at(b, j - 1) && up2[j - 2] + 1 < best)
        best = up2[j - 2] + 1;
      row[j] = best;
    }
  }
  return rows[n % 3][m];
}

bool ch_is_alpha(int c) { return ch_is_upper(c) || ch_is_lower(c); }
bool ch_is_digit(int c) { return c >= '0' && c <= '9'; }
bool ch_is_xdigit(int c) { return ch_is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool ch_is_lower(int c) { return c >= 'a' && c <= 'z'; }
bool ch_is_upper(int c) { return c >= 'A' && c <= 'Z'; }
bool ch_is_space(int c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
bool ch_is_blank(int c) { return c == 9 || c == 32; }
int ch_to_lower(int c) { return ch_is_upper(c) ? c + 32 : c; }
int ch_to_upper(int c) { return ch_is_lower(c) ? c - 32 : c; }
