// The code pages of -charset as the C library's iconv has them, asked
// here, apart from the program that makes tabforge's tables, so that the
// tests hold those tables against iconv itself.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <string>
#include <vector>

// A page: its name for -charset and iconv's name for it.
struct IconvPage {
  const char* name;
  const char* iconv;
};

// Every page that -charset must know.
inline const std::vector<IconvPage>& iconv_pages() {
  static const std::vector<IconvPage> pages = {
      {"437", "CP437"}, {"850", "CP850"}, {"852", "CP852"}, {"855", "CP855"},
      {"857", "CP857"}, {"860", "CP860"}, {"861", "CP861"}, {"862", "CP862"},
      {"863", "CP863"}, {"864", "CP864"}, {"865", "CP865"}, {"866", "CP866"},
      {"869", "CP869"}, {"iso-8859-1", "ISO-8859-1"}, {"iso-8859-15", "ISO-8859-15"},
  };
  return pages;
}

// Converts in to out with iconv from one encoding to another; false when
// iconv refuses any of it.
inline bool iconv_convert(const char* to, const char* from, const std::string& in, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string input = in;
  char buffer[64];
  char* ip = input.data();
  size_t il = input.size();
  char* op = buffer;
  size_t ol = sizeof buffer;
  const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0;
  iconv_close(cd);
  out->assign(buffer, sizeof buffer - ol);
  return ok;
}

// The character iconv gives byte b of the page, or -1 when it gives none.
inline long iconv_decode(const IconvPage& page, unsigned char b) {
  std::string out;
  if (!iconv_convert("UCS-4BE", page.iconv, std::string(1, static_cast<char>(b)), &out) || out.size() != 4) return -1;
  const auto u = [&out](int i) { return static_cast<unsigned long>(static_cast<unsigned char>(out[i])); };
  return static_cast<long>((u(0) << 24) | (u(1) << 16) | (u(2) << 8) | u(3));
}

// The byte iconv stores code point c as in the page, or -1 when it has none.
inline int iconv_encode(const IconvPage& page, uint32_t c) {
  const std::string in = {static_cast<char>(c >> 24), static_cast<char>(c >> 16), static_cast<char>(c >> 8),
                          static_cast<char>(c)};
  std::string out;
  if (!iconv_convert(page.iconv, "UCS-4BE", in, &out) || out.size() != 1) return -1;
  return static_cast<unsigned char>(out[0]);
}

// The character c in UTF-8, as iconv writes it.
inline std::string iconv_utf8(uint32_t c) {
  const std::string in = {static_cast<char>(c >> 24), static_cast<char>(c >> 16), static_cast<char>(c >> 8),
                          static_cast<char>(c)};
  std::string out;
  iconv_convert("UTF-8", "UCS-4BE", in, &out);
  return out;
}

// The printable characters of the page's upper half as iconv has them, in
// UTF-8: what a text in the page can hold beyond ASCII.
inline std::vector<std::string> iconv_upper_characters(const IconvPage& page) {
  std::vector<std::string> characters;
  for (int b = 0x80; b < 0x100; b++) {
    const long c = iconv_decode(page, static_cast<unsigned char>(b));
    if (c >= 0xA0) characters.push_back(iconv_utf8(static_cast<uint32_t>(c)));
  }
  return characters;
}
