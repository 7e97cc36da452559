// The reader's cut of a text into items, on a text in memory.
#include "lexer.h"

#include "token.h"

namespace {

enum Class { SEPARATOR, IGNORED, QUOTE, WHITE, WORD };

// The high bit is dropped first, so 0xA0 counts as a space. The white test has to come before the
// one for codes under 32, since 8 to 13 would otherwise be ignored characters.
Class class_of(unsigned char c) {
  c &= 0x7F;
  if (c == ',') return SEPARATOR;
  if (c == '"' || c == '\'') return QUOTE;
  if ((c >= 8 && c <= 13) || c == ' ') return WHITE;
  if (c < 32 || c == 127) return IGNORED;
  return WORD;
}

// The end of the string whose opening quote is at offset.
size_t string_end(const std::string& text, size_t offset) {
  const char open = text[offset];
  size_t at = offset + 1;
  int stored = 0;
  while (at < text.size()) {
    if (stored == TOKEN_MAX) return at;  // the reader ends the string here
    char c = text[at++];
    if (c == '\\') {
      // An escape counts as one stored character, and skipping what follows the backslash keeps an
      // escaped quote from closing the string.
      if (at < text.size()) at++;
      stored++;
    } else if (c == open) {
      return at;
    } else if (c != '\r' && c != '\n') {
      stored++;
    }
  }
  return at;
}

// The end of the token whose first character is at offset.
size_t token_end(const std::string& text, size_t offset) {
  size_t at = offset;
  while (at < text.size() && class_of(static_cast<unsigned char>(text[at])) == IGNORED) at++;
  if (at >= text.size()) return at;
  Class run = class_of(static_cast<unsigned char>(text[at]));
  if (run == SEPARATOR) return at + 1;
  int length = 0;
  // Moves just past characters of the run, so ignored ones inside a token are spanned but trailing
  // ones are left out.
  size_t end = at;
  while (at < text.size()) {
    Class c = class_of(static_cast<unsigned char>(text[at]));
    if (c == IGNORED) {
      at++;
      continue;
    }
    if (c != run) break;
    at++;
    end = at;
    if (++length == TOKEN_MAX) break;
  }
  return end;
}

}  // namespace

size_t lex_item_end(const std::string& text, size_t offset) {
  if (offset >= text.size()) return text.size();
  if (class_of(static_cast<unsigned char>(text[offset])) == QUOTE) return string_end(text, offset);
  return token_end(text, offset);
}

bool lex_next(const std::string& text, size_t* at, LexItem* item) {
  while (*at < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[*at]);
    // Reached just where an item may start, so "a#b" stays one word.
    if (c == '#') {
      while (*at < text.size() && text[*at] != '\n') ++*at;
      continue;
    }
    if (class_of(c) == WHITE) {
      ++*at;
      continue;
    }
    size_t end = lex_item_end(text, *at);
    // Keeps the span at least one byte long, so that the loop of a caller moves forward.
    if (end <= *at) end = *at + 1;
    *item = {class_of(c) == QUOTE ? TOKEN_STRING : TOKEN_WORD, *at, end};
    *at = end;
    return true;
  }
  return false;
}
