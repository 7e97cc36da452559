// A host program run once when tabforge is built: it asks the C library's
// iconv for the character of every byte of each code page that -charset
// knows and writes the tables as a C++ source (charset_pages.h declares
// them), so that tabforge itself loads no conversion library when it runs.
//
//   charset_gen OUTPUT.cpp
//
// The list below is the one list of the pages: their names for messages,
// the key their spellings are matched by, and iconv's name for each. A page
// that iconv does not have, or that maps a byte outside the 16-bit range,
// fails the build with a message; the output is written whole or not at
// all (through a temporary file and a rename).
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct PageSource {
  const char* key;    // the spelling's digits that name it (charset.cpp matches)
  const char* name;   // its name in messages and in the list of known pages
  const char* iconv;  // iconv's name for it
};

constexpr PageSource PAGES[] = {
    {"437", "437", "CP437"},       {"850", "850", "CP850"},       {"852", "852", "CP852"},
    {"855", "855", "CP855"},       {"857", "857", "CP857"},       {"860", "860", "CP860"},
    {"861", "861", "CP861"},       {"862", "862", "CP862"},       {"863", "863", "CP863"},
    {"864", "864", "CP864"},       {"865", "865", "CP865"},       {"866", "866", "CP866"},
    {"869", "869", "CP869"},       {"88591", "iso-8859-1", "ISO-8859-1"},
    {"885915", "iso-8859-15", "ISO-8859-15"},
};

constexpr uint32_t NONE = 0xFFFF;  // CHARSET_PAGE_NONE: a byte the page has no character for

// The character of byte b in the page that cd converts from, or NONE.
uint32_t character_of(iconv_t cd, unsigned b) {
  char in[1] = {static_cast<char>(b)};
  unsigned char out[8] = {};
  char* ip = in;
  char* op = reinterpret_cast<char*>(out);
  size_t il = 1;
  size_t ol = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || sizeof out - ol != 4) return NONE;
  return out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: charset_gen OUTPUT.cpp\n");
    return 2;
  }
  char temporary[4096];
  if (std::snprintf(temporary, sizeof temporary, "%s.tmp", argv[1]) >= static_cast<int>(sizeof temporary)) {
    std::fprintf(stderr, "charset_gen: output name too long\n");
    return 1;
  }
  FILE* out = std::fopen(temporary, "w");
  if (out == nullptr) {
    std::perror(temporary);
    return 1;
  }
  std::fprintf(out,
               "// The code pages of -charset, made by charset_gen from the C library's iconv\n"
               "// when tabforge was built. Do not edit: the build makes it again.\n"
               "#include \"charset_pages.h\"\n\n"
               "const CharsetPage CHARSET_PAGES[] = {\n");
  bool ok = true;
  for (const PageSource& p : PAGES) {
    iconv_t cd = iconv_open("UCS-4LE", p.iconv);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      std::fprintf(stderr, "charset_gen: the C library's iconv has no code page %s\n", p.iconv);
      ok = false;
      break;
    }
    std::fprintf(out, "    {\"%s\", \"%s\", {", p.key, p.name);
    for (unsigned b = 0; b < 256; b++) {
      const uint32_t c = character_of(cd, b);
      if (c >= NONE) {
        if (c != NONE) {
          std::fprintf(stderr, "charset_gen: byte %u of %s is U+%X, past the tables' range\n", b, p.iconv,
                       static_cast<unsigned>(c));
          ok = false;
        }
      }
      std::fprintf(out, "%s0x%04X", b % 8 == 0 ? "\n        " : " ", static_cast<unsigned>(c > NONE ? NONE : c));
      if (b < 255) std::fputc(',', out);
    }
    std::fprintf(out, "}},\n");
    iconv_close(cd);
  }
  std::fprintf(out, "};\n\nconst int CHARSET_PAGE_COUNT = %d;\n\nconst char CHARSET_KNOWN[] = \"",
               static_cast<int>(sizeof PAGES / sizeof PAGES[0]));
  for (size_t i = 0; i < sizeof PAGES / sizeof PAGES[0]; i++) std::fprintf(out, "%s%s", i > 0 ? ", " : "", PAGES[i].name);
  std::fprintf(out, "\";\n");
  if (std::fclose(out) != 0) ok = false;
  if (!ok || std::rename(temporary, argv[1]) != 0) {
    std::remove(temporary);
    std::fprintf(stderr, "charset_gen: %s not written\n", argv[1]);
    return 1;
  }
  return 0;
}
