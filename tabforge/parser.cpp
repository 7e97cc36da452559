// The statement parser: one state machine, fed one item at a time by the
// compile driver, that turns tables, entries, values, glyph definitions and
// includes into the resource image. Skip selectors ("_" alternatives) decide
// which value an entry keeps for the configuration being compiled.
#include "parser.h"

#include <cstdint>
#include <cstring>

#include "escapes.h"
#include "fmt.h"
#include "glyphs.h"
#include "image.h"
#include "include_path.h"
#include "labels.h"
#include "position.h"
#include "reader.h"
#include "selector.h"
#include "settings.h"
#include "text.h"
#include "token.h"
#include "warn.h"

namespace {

// Names of the states, indexed by their value, for the verbose trace.
const char* const STATE_NAMES[] = {
    "EXPTABLE",     "EXPTABNAME", "EXPENTNAME", "EXPENTVAL",  "EXPENTKEYVAL", "EXPENTLIST8",
    "EXPENTLIST16", "SKIPENTVAL", "SKIPLIST",   "EXPINCLUDE", "EXPGLYPH1",    "EXPGLYPH2",
    "EXPGLYPH3",    "EXPGLYPH4",  "EXPGLYPH5",  "EXPGLYPH6",  "EXPGLYPH7",    "EXPGLYPH8",
};
constexpr int STATE_COUNT = static_cast<int>(sizeof STATE_NAMES / sizeof STATE_NAMES[0]);
static_assert(STATE_COUNT == PARSER_STATE_COUNT, "every parser state has its trace name");

// Room for the value of an entry as its note shows it, cut.
constexpr int VALUE_SHOWN = 40;

// The entry label read last, for the note of an error that follows when
// its value was taken from a line below it. Kept cheaply, as every entry
// passes here: its name stays in the label table.
struct EntrySeen {
  int label;                // its number in the label table, or -1 for "-"
  int line;                 // its line,
  int column;               // its column
  int32_t line_offset;      // and the file offset of its line's first byte
  unsigned file;            // src_item_file() of the label
  bool fresh;               // no alternative read since it: the next token of a value is its first item
  bool value_below;         // its value was a token on a line below it, in the same file
  char value[VALUE_SHOWN];  // that token, cut
};

struct ParserRecord {
  int state;             // the current ParserState
  bool entry_has_value;  // the entry being read has stored its value
  bool include_nested;   // the include keyword of the statement being read stood in an include file
  EntrySeen entry;       // the entry label read last
};

ParserRecord parser = {EXPTABLE, false, false, {-1, 0, 0, 0, 0, false, false, {}}};

// The words of the keywords, the statements' first and then the values':
// the one list that the parser matches (KEYWORDS), its notes name and the
// language server asks for (parser_keyword).
constexpr const char* KEYWORD_WORDS[] = {"table", "menu", "glyph", "include", "key", "list8", "list16"};
constexpr const char* const* STATEMENT_WORDS = KEYWORD_WORDS;
constexpr int STATEMENT_COUNT = 4;
constexpr const char* const* VALUE_WORDS = KEYWORD_WORDS + STATEMENT_COUNT;
constexpr int VALUE_COUNT = 3;
static_assert(sizeof KEYWORD_WORDS / sizeof KEYWORD_WORDS[0] == STATEMENT_COUNT + VALUE_COUNT, "every word counted");

// True when the item is exactly this keyword, letter case included.
// The first characters are compared inline: most tokens differ there.
bool is(const char* text, const char* word) { return text[0] == word[0] && std::strcmp(text, word) == 0; }

// The state's trace name; a state outside the table (never set by this
// program) shows as "?" rather than reading past it.
const char* state_name() {
  return (parser.state >= 0 && parser.state < STATE_COUNT) ? STATE_NAMES[parser.state] : "?";
}

// The entry-value flag as the trace shows it.
int flag_letter() { return parser.entry_has_value ? 't' : 'f'; }

// Reports an item that the state does not accept: format, behind the
// position, names the item text. The result for the driver.
int reject(const char* format, const char* text) {
  src_error(format, text);
  return PARSE_ERROR;
}

// True in the states whose string goes into the file: an entry's value, a
// key sequence, a glyph's alias and lines.
bool stores_string(int state) {
  return state == EXPENTVAL || state == EXPENTKEYVAL || (state >= EXPGLYPH1 && state <= EXPGLYPH8);
}

// A keyword of the statements or of the values: the state it stands in (a
// statement's stands where an entry name may stand too) and the state it
// leads to.
struct Keyword {
  const char* word;
  int state;
  int next;
};

constexpr Keyword KEYWORDS[] = {
    {KEYWORD_WORDS[0], EXPTABLE, EXPTABNAME},   {KEYWORD_WORDS[1], EXPTABLE, EXPTABNAME},
    {KEYWORD_WORDS[2], EXPTABLE, EXPGLYPH1},    {KEYWORD_WORDS[3], EXPTABLE, EXPINCLUDE},
    {KEYWORD_WORDS[4], EXPENTVAL, EXPENTKEYVAL}, {KEYWORD_WORDS[5], EXPENTVAL, EXPENTLIST8},
    {KEYWORD_WORDS[6], EXPENTVAL, EXPENTLIST16},
};

// The keyword of the table that text is in state, or nullptr.
const Keyword* keyword_of(int state, const char* text) {
  for (const Keyword& k : KEYWORDS)
    if (k.state == state && is(text, k.word)) return &k;
  return nullptr;
}

// The state whose keywords stand in state: a statement may begin where an
// entry name may stand, and a value or list that is dropped is read for
// the words of a stored one (the handler of SKIPENTVAL matches the value
// keywords, and a dropped list ends at LIST_END as a stored one does).
int keyword_state(int state) {
  if (state == EXPENTNAME) return EXPTABLE;
  if (state == SKIPENTVAL) return EXPENTVAL;
  if (state == SKIPLIST || state == EXPENTLIST16) return EXPENTLIST8;
  return state;
}

// A keyword that begins a statement: moves to its state; false for others.
bool statement_keyword(const char* text) {
  // Labels, most tokens here, begin with a capital; the keywords do not.
  if (!ch_is_lower(static_cast<unsigned char>(text[0]))) return false;
  const Keyword* k = keyword_of(EXPTABLE, text);
  if (k == nullptr) return false;
  parser.state = k->next;
  if (k->next == EXPINCLUDE) parser.include_nested = source_in_include();
  return true;
}

// The note of the keywords that may begin a statement, after what (an
// entry label) may stand there besides them, or nullptr. The notes are made
// only on the way to an error: cold, so that they take nothing from the
// handlers that every item passes through.
[[gnu::cold]] void statement_words_note(const char* besides) {
  diag_note(nullptr, "expected %s%sone of: %s, %s, %s, %s", besides != nullptr ? besides : "",
            besides != nullptr ? " or " : "", STATEMENT_WORDS[0], STATEMENT_WORDS[1], STATEMENT_WORDS[2],
            STATEMENT_WORDS[3]);
}

// Reports the token that stands where a statement keyword must, with the
// keyword it misspells and the keywords that may stand there; the result
// for the driver.
[[gnu::cold]] int keyword_expected(const char* text) {
  label_suggest_keyword(text, STATEMENT_WORDS, STATEMENT_COUNT);
  statement_words_note(nullptr);
  // This one message goes to standard output.
  src_print("got '%s' when expecting keyword.\n", text);
  return PARSE_ERROR;
}

// The entry label read last, "-" or the label registered last, was
// registered at the item read last.
void entry_seen(bool dash) {
  EntrySeen& e = parser.entry;
  const DiagPlace& at = src_item_place();
  e.label = dash ? -1 : label_count() - 1;
  e.line = at.line;
  e.column = at.column;
  e.line_offset = at.line_offset;
  e.file = src_item_file();
  e.fresh = true;
  e.value_below = false;
}

// The first item of the entry's value, a token: whether it stands on a
// line below the entry label, in the same file. True when it does.
bool entry_value_below(const char* text) {
  EntrySeen& e = parser.entry;
  if (!e.fresh) return false;
  e.fresh = false;
  e.value_below = src_item_file() == e.file && src_item_place().line > e.line;
  if (e.value_below) text_copy_cut(e.value, sizeof e.value, text);
  return e.value_below;
}

// The note that the entry read last took its value from the line below,
// when it did, at the label; true when there was one.
[[gnu::cold]] bool entry_value_note() {
  const EntrySeen& e = parser.entry;
  if (!e.value_below || src_item_file() != e.file || !diag_notes_wanted(DIAG_ERROR)) return false;
  const DiagPlace at = {src_item_place().file, e.line, e.column, 1, e.line_offset};
  diag_note(&at, "entry '%s' on line %d has no value; '%s' was read as its value", e.label < 0 ? "-" : label_name(e.label),
            e.line, e.value);
  return true;
}

// The notes of an error about a token where an entry label may stand: the
// statement keyword it misspells, and the entry above that took its value
// from the line below.
[[gnu::cold]] void entry_name_notes(const char* name) {
  label_suggest_keyword(name, STATEMENT_WORDS, STATEMENT_COUNT);
  entry_value_note();
}

// The notes of a value that names no label: the entry above, when it took
// this token from the line below as its value; else the keyword it
// misspells, or the nearest label.
[[gnu::cold]] void value_label_notes(const char* name) {
  if (entry_value_note()) return;
  if (!label_suggest_keyword(name, VALUE_WORDS, VALUE_COUNT)) label_suggest_at_item(name);
}

// The notes of an include file that none of the places it was looked for
// holds: each place, in order.
[[gnu::cold]] void places_looked_in(const char* name) {
  if (!diag_notes_wanted(DIAG_ERROR)) return;
  for (int i = 0; i < include_path_tries(); i++) {
    IncludePlace kind = INCLUDE_AS_WRITTEN;
    const char* path = include_path_tried(i, name, &kind);
    diag_note(nullptr, kind == INCLUDE_AS_WRITTEN ? "looked for '%s' from the current directory"
                       : kind == INCLUDE_BESIDE   ? "looked for '%s' beside the including file"
                                                  : "looked for '%s' in a directory of -i",
              path);
  }
}

// The include statement's file name: reading goes on in that file.
int include_file(const char* text) {
  if (settings().verbose) msg_print("including file %s\n", text);
  // The reader keeps the place of one including file only. A statement
  // that begins in an include file is nested even when its string runs on
  // past that file's end; otherwise a file that includes itself so would
  // be read again and again without end.
  if (source_in_include() || parser.include_nested) {
    src_error("include files cannot be nested.\n");
    return PARSE_ERROR;
  }
  if (!source_include(text)) {
    // A file that opened but was refused has had its report.
    if (source_include_refused()) return PARSE_ERROR;
    places_looked_in(text);
    src_error_bare("Cannot open the source file '%s'.\n", text);
    return PARSE_ERROR;
  }
  // Opening a file clears the comment character.
  source_set_comment(SOURCE_COMMENT);
  parser.state = EXPTABLE;
  return PARSE_GO_ON;
}

// An entry value given as a number, or else as the name of a label.
int number_value(const char* text) {
  uint16_t number = 0;
  int16_t value = 0;
  if (num_parse(text, &number)) {
    value = static_cast<int16_t>(number);
    warn_number(text, 16);
  } else if (!label_lookup(text, &value, "invalid value '%s':\nmust be number, symbol, or 'key' or string.\n",
                           value_label_notes)) {
    return PARSE_ERROR;
  }
  if (settings().verbose) msg_print("value num %d\n", static_cast<int>(value));
  if (!image_put_entry_value(WIDTH_AUTO, value)) return PARSE_ERROR;
  parser.entry_has_value = true;
  parser.state = EXPENTNAME;
  return PARSE_GO_ON;
}

// A quoted string as the entry value, stored with its zero byte.
int string_in_value(char* text) {
  if (settings().verbose) msg_print("value string '%s'\n", text);
  const int length = static_cast<int>(std::strlen(text));
  if (!image_put_entry_bytes(reinterpret_cast<const unsigned char*>(text), length + 1)) {
    return PARSE_ERROR;
  }
  parser.entry_has_value = true;
  parser.state = EXPENTNAME;
  return PARSE_GO_ON;
}

// The quoted string behind "key", stored as its encoded key sequence.
int key_value(char* text) {
  if (settings().verbose) msg_print("value key '%s'\n", text);
  const int n = key_encode(text);
  // A ^! label that was not found has been reported: nothing is stored.
  if (n < 0) return PARSE_ERROR;
  if (!image_put_entry_bytes(reinterpret_cast<const unsigned char*>(text), n)) return PARSE_ERROR;
  parser.entry_has_value = true;
  parser.state = EXPENTNAME;
  return PARSE_GO_ON;
}

// A "_" alternative in front of an entry value. The value after it is not
// the first item of the entry's.
int alternative(const char* text, bool in_value) {
  parser.entry.fresh = false;
  // After a stored value every further alternative is dropped unexamined.
  if (!in_value && parser.entry_has_value) {
    selector_seen(text);
    parser.state = SKIPENTVAL;
    return PARSE_GO_ON;
  }
  bool not_selected = true;
  if (!selector_match(text, &not_selected)) return PARSE_ERROR;
  if (in_value) parser.entry_has_value = false;
  parser.state = not_selected ? SKIPENTVAL : EXPENTVAL;
  return PARSE_GO_ON;
}

// An item of a glyph definition, for the glyph handler; the parser moves to
// the state the handler names.
int glyph_item(int kind, char* text) {
  int next = parser.state;
  const int result = glyph_step(parser.state - (EXPGLYPH1 - 1), kind, text, &next);
  parser.state = next;
  return result;
}

// A list element, for the list handler; the parser moves to the state the
// handler names.
int list_item(int width, char* text) {
  int next = parser.state;
  const int result = list_value(width, text, &next);
  parser.state = next;
  return result;
}

}  // namespace

void parser_reset() {
  parser.state = EXPTABLE;
  parser.entry_has_value = false;
  parser.include_nested = false;
  parser.entry = EntrySeen{};
}

int parser_state() { return parser.state; }

void parser_set_state(int state) { parser.state = state; }

const char* parser_keyword(int state, int i) {
  const int own = keyword_state(state);
  if (own == EXPENTLIST8) {
    const char* const words[] = {LIST_FONTMAP, LIST_END};
    return i >= 0 && i < 2 ? words[i] : nullptr;
  }
  for (const Keyword& k : KEYWORDS)
    if (k.state == own && i-- == 0) return k.word;
  return nullptr;
}

bool parser_is_keyword(int state, const char* text) {
  const int own = keyword_state(state);
  if (own == EXPENTLIST8) return list_is_end(text) || list_is_fontmap(text);
  return keyword_of(own, text) != nullptr;
}

int parse_string(char* text) {
  // Only a string that goes into the file is the target's text: an include
  // file's name, a string dropped and one refused (which its message quotes)
  // are taken as the source writes them, whatever -charset made of them,
  // and only a stored one must fit the code page.
  const bool stored = stores_string(parser.state);
  const char* written = source_string_as_written();
  if (written != nullptr) {
    if (!stored)
      text_copy_cut(text, STRING_ROOM, written);
    else if (!source_string_storable())
      return PARSE_ERROR;
  }
  // A file name is the host's business; every other string is the target's.
  if (parser.state != EXPINCLUDE) warn_string(text);
  if (!string_expand(text, stored)) return PARSE_ERROR;
  if (settings().verbose) msg_print("%s string '%s' %c\n", state_name(), text, flag_letter());
  switch (parser.state) {
    case EXPTABLE:
      statement_words_note(nullptr);
      return reject("Unexpected quoted string\n'%s', expecting 'table' or 'menu'.\n", text);
    case EXPTABNAME:
      return reject("Unexpected quoted string\n'%s', expecting table name.\n", text);
    case EXPENTNAME:
      entry_value_note();
      statement_words_note("an entry label");
      return reject("Unexpected quoted string\n'%s', expecting entry name.\n", text);
    case EXPENTVAL:
      return string_in_value(text);
    case EXPENTKEYVAL:
      return key_value(text);
    case EXPENTLIST8:
      return reject("Unexpected quoted string\n'%s', expecting list8 value.\n", text);
    case EXPENTLIST16:
      return reject("Unexpected quoted string\n'%s', expecting list16 value.\n", text);
    case SKIPENTVAL:
      parser.state = EXPENTNAME;
      return PARSE_GO_ON;
    case SKIPLIST:
      return reject("Unexpected quoted string\n'%s', expecting list value.\n", text);
    case EXPINCLUDE:
      return include_file(text);
    default:
      if (parser.state >= EXPGLYPH1 && parser.state <= EXPGLYPH8) {
        return glyph_item(TOKEN_STRING, text);
      }
      return PARSE_ERROR;
  }
}

int parse_token(char* text) {
  if (settings().verbose) msg_print("%s token '%s' %c\n", state_name(), text, flag_letter());
  switch (parser.state) {
    case EXPTABLE:
      if (statement_keyword(text)) return PARSE_GO_ON;
      return keyword_expected(text);
    case EXPTABNAME:
      if (!label_define_table(text, "table")) return PARSE_ERROR;
      parser.state = EXPENTNAME;
      return PARSE_GO_ON;
    case EXPENTNAME:
      if (text[0] == '_') return alternative(text, false);
      warn_entry_end();
      if (statement_keyword(text)) return PARSE_GO_ON;
      if (!label_define_entry(text, entry_name_notes)) return PARSE_ERROR;
      {
        const bool dash = is(text, "-");
        entry_seen(dash);
        if (!dash) warn_entry_defined(text);
      }
      parser.entry_has_value = false;
      parser.state = EXPENTVAL;
      return PARSE_GO_ON;
    case EXPENTVAL:
      if (text[0] == '_') return alternative(text, true);
      if (const Keyword* k = keyword_of(EXPENTVAL, text)) {
        if (k->next != EXPENTKEYVAL) list_begin();
        parser.state = k->next;
        return PARSE_GO_ON;
      }
      entry_value_below(text);
      return number_value(text);
    case EXPENTKEYVAL:
      return reject("got '%s' when expecting quoted key sequence.\n", text);
    case EXPENTLIST8:
      return list_item(WIDTH_BYTE, text);
    case EXPENTLIST16:
      return list_item(WIDTH_WORD, text);
    case SKIPENTVAL:
      selector_passed_over(text);
      // "key" waits for its string; a list is dropped up to its ".".
      if (const Keyword* k = keyword_of(EXPENTVAL, text)) {
        if (k->next != EXPENTKEYVAL) parser.state = SKIPLIST;
      } else {
        parser.state = EXPENTNAME;
      }
      return PARSE_GO_ON;
    case SKIPLIST:
      selector_passed_over(text);
      if (list_is_end(text)) parser.state = EXPENTNAME;
      return PARSE_GO_ON;
    case EXPINCLUDE:
      return reject("got '%s' when expecting include string.\n", text);
    default:
      if (parser.state >= EXPGLYPH1 && parser.state <= EXPGLYPH8) {
        return glyph_item(TOKEN_WORD, text);
      }
      return PARSE_ERROR;
  }
}
