// The canonical layout, written item by item: each item is placed by what
// it is to its statement (its role), after the comments and blank lines
// that stood before it. Two passes: the first finds where each end-of-line
// comment would stand one space after its code, the comments of
// neighbouring lines are then aligned, and the second writes the text with
// them in their columns.
#include "canon_layout.h"

#include <cstdint>
#include <cstring>

#include "canon_items.h"
#include "parse_state.h"
#include "reader.h"
#include "token.h"

namespace {

constexpr int INDENT = 2;           // entries, glyph rows, a statement's line continued
constexpr int NAME_FIELD_MAX = 24;  // longest entry name that sets its table's value column
constexpr int WRAP_COLUMN = 100;    // a list line ends before it would pass this column
constexpr int32_t NO_COMMENT = -1;  // comment_line of a gap without an end-of-line comment laid out

// What an item is to the layout of its statement.
enum Role : unsigned char {
  ROLE_STATEMENT,    // a statement keyword: column 1
  ROLE_HEAD_PART,    // the rest of a statement's first line: table name, file name, glyph code, alias
  ROLE_ENTRY,        // an entry name, or the alternative of an entry without one: a line of its own
  ROLE_FIRST_VALUE,  // the item after an entry name: at the value column
  ROLE_VALUE,        // the rest of an entry: alternatives, values, key strings, dropped values
  ROLE_ELEMENT,      // a list element, kept or dropped, or its selector
  ROLE_ROW,          // a glyph row or the selector before it: a line of its own
  ROLE_ROW_PART,     // what follows the selector of a row
};

// How an item is put after the bytes that stood before it.
enum PlaceKind : unsigned char {
  PLACE_LINE,    // at the start of a line, indented by amount
  PLACE_SPACES,  // amount spaces after what is before it
  PLACE_GLUED,   // right after what is before it
  PLACE_END,     // the end of the text: nothing follows
};

struct Placement {
  PlaceKind kind;
  int amount;  // the indentation or the spaces
  bool table;  // the item is a table or menu keyword: two blank lines before it
};

// What lies between two items (or before the first, or after the last).
struct Gap {
  int begin;     // its first byte
  int end;       // just past its last byte before the ignored characters that lead into the next item
  bool comment;  // it holds a comment
  int lead;      // the first comment of the comment lines right above the next item, or -1
  bool strange;  // it holds a byte that is neither white space, a comment nor before an item
};

struct LayoutState {
  const char* src;         // the text laid out
  int length;              // its bytes
  int from;                // the first item laid out
  int to;                  // just past the last one
  int mark;                // where the ignored characters that end the text begin
  bool crlf;               // its line ends are CR LF
  bool final_pass;         // the end-of-line comments have their columns
  int value_column;        // the value column of the table being laid out
  int element_column;      // the column of the first element of the list being laid out
  char out[CLAY_SIZE];     // the text built
  int out_length;          // bytes of out in use
  bool full;               // out could not take something
  int column;              // bytes since the last line feed of out
  int32_t line;            // line feeds in out
  int changed_end;         // where the copied rest begins in out
  int original_end;        // where it begins in src
  int32_t comment_column[CITEM_MAX + 1];  // by gap (before item i; the count for the last): the code's end, then the comment's column
  int32_t comment_line[CITEM_MAX + 1];    // the line of that comment in out, or NO_COMMENT
};

LayoutState lay = {};

int byte_at(int i) { return static_cast<unsigned char>(lay.src[i]); }
bool white_at(int i) { return source_class(byte_at(i)) == SOURCE_WHITE; }
bool ignored_at(int i) { return source_class(byte_at(i)) == SOURCE_IGNORED; }

// --- The text built ------------------------------------------------------

void put(const char* p, int n) {
  if (n <= 0 || lay.full) return;
  if (n > CLAY_SIZE - lay.out_length) {
    lay.full = true;
    return;
  }
  std::memcpy(lay.out + lay.out_length, p, static_cast<size_t>(n));
  lay.out_length += n;
  for (int i = 0; i < n; i++) {
    if (p[i] == '\n') {
      lay.line++;
      lay.column = 0;
    } else {
      lay.column++;
    }
  }
}

void spaces(int n) {
  static constexpr char BLANKS[] = "                ";
  constexpr int STEP = static_cast<int>(sizeof BLANKS) - 1;
  for (; n > 0; n -= STEP) put(BLANKS, n < STEP ? n : STEP);
}

void line_end() { put(lay.crlf ? "\r\n" : "\n", lay.crlf ? 2 : 1); }

// Ends the line being written, if anything is on it.
void end_line() {
  if (lay.column > 0) line_end();
}

// Ends the line being written and leaves count blank lines; nothing at the
// top of the text.
void blank_lines(int count) {
  if (lay.out_length == 0) return;
  end_line();
  for (int i = 0; i < count; i++) line_end();
}

// --- Items ---------------------------------------------------------------

int item_begin(int i) { return citem_at(i).begin; }

// Where item i ends as written: the last item, when the text ends after
// it, gives its ignored characters at the end to the end mark.
int item_end(int i) {
  const int end = citem_at(i).end;
  return i == citem_count() - 1 && lay.to == citem_count() && end > lay.mark ? lay.mark : end;
}

// The first of the ignored characters right before item i.
int prefix_begin(int i) {
  const int stop = i > 0 ? citem_at(i - 1).end : 0;
  int b = item_begin(i);
  while (b > stop && ignored_at(b - 1)) b--;
  return b;
}

// The bytes item i takes on its line, with the ignored characters before it.
int width(int i) { return item_end(i) - prefix_begin(i); }

Role role_of(int i) {
  const Citem& it = citem_at(i);
  if (citem_starts_statement(i)) return ROLE_STATEMENT;
  const Citem* prev = i > 0 ? &citem_at(i - 1) : nullptr;
  switch (it.state) {
    case EXPTABNAME:
    case EXPINCLUDE:
    case EXPGLYPH1:
    case EXPGLYPH2:
      return ROLE_HEAD_PART;
    case EXPENTNAME:
      // An alternative right after the table name begins an entry.
      if (it.tag == CITEM_ALTERNATIVE) return prev != nullptr && prev->state == EXPTABNAME ? ROLE_ENTRY : ROLE_VALUE;
      return ROLE_ENTRY;
    case EXPENTVAL:
      return prev != nullptr && prev->state == EXPENTNAME && prev->tag != CITEM_ALTERNATIVE && !citem_starts_statement(i - 1)
                 ? ROLE_FIRST_VALUE
                 : ROLE_VALUE;
    case EXPENTKEYVAL:
    case SKIPENTVAL:
      return ROLE_VALUE;
    case EXPENTLIST8:
    case EXPENTLIST16:
    case SKIPLIST:
      return ROLE_ELEMENT;
    default:
      // Glyph rows; a selector there keeps its row, or what it drops, beside it.
      return prev != nullptr && prev->tag == CITEM_SELECTOR && prev->state >= EXPGLYPH3 && prev->state <= EXPGLYPH8
                 ? ROLE_ROW_PART
                 : ROLE_ROW;
  }
}

bool begins_line(Role r) { return r == ROLE_STATEMENT || r == ROLE_ENTRY || r == ROLE_ROW; }

// The indentation of an item of role r that begins a line.
int home_indent(Role r) {
  switch (r) {
    case ROLE_STATEMENT: return 0;
    case ROLE_FIRST_VALUE:
    case ROLE_VALUE: return lay.value_column;
    case ROLE_ELEMENT: return lay.element_column;
    default: return INDENT;
  }
}

// The value column of the table whose keyword is item i.
int table_value_column(int i) {
  int widest = 1;
  for (int j = i + 1; j < citem_count() && !citem_starts_statement(j); j++) {
    if (role_of(j) != ROLE_ENTRY || citem_at(j).tag == CITEM_ALTERNATIVE) continue;
    const int w = width(j);
    if (w <= NAME_FIELD_MAX && w > widest) widest = w;
  }
  return INDENT + widest + 1;
}

// True unless list element i is the item that a selector before it picks.
bool starts_unit(int i) { return i == 0 || citem_at(i - 1).tag != CITEM_SELECTOR || role_of(i - 1) != ROLE_ELEMENT; }

// The bytes of list element i and the items its selectors hold to it.
int unit_width(int i) {
  int w = width(i);
  for (int j = i; j + 1 < citem_count() && citem_at(j).tag == CITEM_SELECTOR && role_of(j + 1) == ROLE_ELEMENT; j++)
    w += 1 + width(j + 1);
  return w;
}

// --- Gaps ----------------------------------------------------------------

// The index of the line feed that ends the line at p, or end.
int line_feed_at(int p, int end) {
  const void* lf = std::memchr(lay.src + p, '\n', static_cast<size_t>(end - p));
  return lf != nullptr ? static_cast<int>(static_cast<const char*>(lf) - lay.src) : end;
}

// True when a gap that begins at begin, after an item when after_item, is
// still on that item's line: an item can end with a line feed (the one a
// quoted string too long drops).
bool on_item_line(int begin, bool after_item) { return after_item && lay.src[begin - 1] != '\n'; }

// What lies from begin to before stop, which is an item's first byte or the
// end mark; after_item when an item ends at begin.
Gap scan_gap(int begin, int stop, bool after_item) {
  Gap g = {begin, stop, false, -1, false};
  while (g.end > begin && ignored_at(g.end - 1)) g.end--;
  bool first_line = on_item_line(begin, after_item);
  bool line_empty = true;
  for (int p = begin; p < g.end;) {
    const int c = byte_at(p);
    if (c == '\n') {
      if (!first_line && line_empty) g.lead = -1;
      first_line = false;
      line_empty = true;
      p++;
    } else if (white_at(p)) {
      p++;
    } else if (c == SOURCE_COMMENT) {
      g.comment = true;
      if (!first_line && g.lead < 0) g.lead = p;
      line_empty = false;
      p = line_feed_at(p, g.end);
    } else {
      g.strange = true;
      return g;
    }
  }
  return g;
}

// Writes an end-of-line comment of gap: one space after the code, or in the
// column it was aligned to.
void eol_comment(int gap, const char* text, int n) {
  int want = lay.column + 1;
  if (!lay.final_pass) {
    lay.comment_column[gap] = lay.column;
    lay.comment_line[gap] = lay.line;
  } else if (lay.comment_line[gap] != NO_COMMENT && lay.comment_column[gap] > want) {
    want = lay.comment_column[gap];
  }
  spaces(want - lay.column);
  put(text, n);
}

// Writes the comments and blank lines of gap g (number gap), then what
// goes before the item that follows: a line end and indentation, or
// spaces. glued: nothing may come between the item before and what follows
// it.
void emit_gap(const Gap& g, int gap, bool after_item, bool glued, const Placement& place) {
  const int comment_indent = place.kind == PLACE_LINE ? place.amount : 0;
  bool first_line = on_item_line(g.begin, after_item);
  bool line_empty = true;
  int blanks = 0;  // blank lines since the last comment
  for (int p = g.begin; p < g.end;) {
    if (byte_at(p) == '\n') {
      if (!first_line && line_empty) blanks++;
      first_line = false;
      line_empty = true;
      p++;
      continue;
    }
    if (white_at(p)) {
      p++;
      continue;
    }
    // A comment, to its line feed, less the white space at its end.
    const int e = line_feed_at(p, g.end);
    int t = e;
    while (t > p && white_at(t - 1)) t--;
    if (glued && p == g.begin) {
      put(lay.src + p, t - p);  // right after a token of white space, which anything white would lengthen
    } else if (first_line) {
      eol_comment(gap, lay.src + p, t - p);
    } else {
      blank_lines(p == g.lead && place.table ? 2 : (blanks > 0 ? 1 : 0));
      end_line();
      spaces(comment_indent);
      put(lay.src + p, t - p);
    }
    line_end();
    blanks = 0;
    line_empty = false;
    glued = false;
    p = e;
  }
  switch (place.kind) {
    case PLACE_LINE:
      blank_lines(place.table && g.lead < 0 ? 2 : (blanks > 0 ? 1 : 0));
      end_line();
      spaces(place.amount);
      break;
    case PLACE_SPACES: spaces(place.amount); break;
    default: break;
  }
}

// How item i is put after gap g.
Placement place_item(int i, const Gap& g) {
  const Role r = role_of(i);
  if (i > 0 && citem_at(i - 1).tag == CITEM_BLANK && !g.comment) return {PLACE_GLUED, 0, false};
  if (begins_line(r) || g.comment) return {PLACE_LINE, home_indent(r), r == ROLE_STATEMENT && citem_at(i).tag == CITEM_TABLE};
  if (r == ROLE_FIRST_VALUE) return {PLACE_SPACES, lay.value_column > lay.column + 1 ? lay.value_column - lay.column : 1, false};
  if (r == ROLE_ELEMENT && starts_unit(i) && lay.column + 1 > lay.element_column &&
      lay.column + 1 + unit_width(i) > WRAP_COLUMN)
    return {PLACE_LINE, lay.element_column, false};
  return {PLACE_SPACES, 1, false};
}

// What item i, just written, sets for the items after it.
void note_item(int i) {
  const Citem& it = citem_at(i);
  const Role r = role_of(i);
  if (r == ROLE_STATEMENT && it.tag == CITEM_TABLE) lay.value_column = table_value_column(i);
  if (it.tag == CITEM_LIST && (r == ROLE_FIRST_VALUE || r == ROLE_VALUE)) lay.element_column = lay.column + 1;
}

// The gap before item i laid out, and the item written.
bool lay_out_item(int i) {
  const Gap g = scan_gap(i > 0 ? item_end(i - 1) : 0, item_begin(i), i > 0);
  if (g.strange) return false;
  emit_gap(g, i, i > 0, i > 0 && citem_at(i - 1).tag == CITEM_BLANK, place_item(i, g));
  put(lay.src + g.end, item_end(i) - g.end);  // the ignored characters before it, and its bytes
  return true;
}

// One pass over the text.
ClayResult lay_out() {
  lay.out_length = 0;
  lay.full = false;
  lay.column = 0;
  lay.line = 0;
  lay.value_column = INDENT + 2;
  lay.element_column = INDENT;
  const int n = citem_count();
  if (lay.from > 0) put(lay.src, item_end(lay.from));
  for (int i = lay.from; i < lay.to; i++) {
    if (i > lay.from || i == 0) {
      if (!lay_out_item(i)) return CLAY_STRANGE;
    }
    note_item(i);
  }
  if (lay.to < n) {
    const Gap g = scan_gap(item_end(lay.to - 1), item_begin(lay.to), true);
    if (g.strange) return CLAY_STRANGE;
    emit_gap(g, lay.to, true, citem_at(lay.to - 1).tag == CITEM_BLANK, place_item(lay.to, g));
    lay.changed_end = lay.out_length;
    lay.original_end = g.end;
    put(lay.src + g.end, lay.length - g.end);
  } else {
    const Gap g = scan_gap(n > 0 ? item_end(n - 1) : 0, lay.mark, n > 0);
    if (g.strange) return CLAY_STRANGE;
    emit_gap(g, n, n > 0, n > 0 && citem_at(n - 1).tag == CITEM_BLANK, Placement{PLACE_END, 0, false});
    // A quoted string or a token of white space that runs to the end keeps it.
    const bool open_end = n > 0 && item_end(n - 1) == lay.length &&
                          (citem_at(n - 1).kind == TOKEN_STRING || citem_at(n - 1).tag == CITEM_BLANK);
    if (!open_end) end_line();
    lay.changed_end = lay.out_length;
    lay.original_end = lay.mark;
    put(lay.src + lay.mark, lay.length - lay.mark);
  }
  return lay.full ? CLAY_FULL : CLAY_DONE;
}

// Gives the end-of-line comments of neighbouring lines one column: one
// space after the longest code among them.
void align_comments() {
  const int gaps = citem_count();
  int i = 0;
  while (i <= gaps) {
    if (lay.comment_line[i] == NO_COMMENT) {
      i++;
      continue;
    }
    int last = i;
    int widest = lay.comment_column[i];
    for (int k = i + 1; k <= gaps; k++) {
      if (lay.comment_line[k] == NO_COMMENT) continue;
      if (lay.comment_line[k] != lay.comment_line[last] + 1) break;
      last = k;
      if (lay.comment_column[k] > widest) widest = lay.comment_column[k];
    }
    for (int k = i; k <= last; k++)
      if (lay.comment_line[k] != NO_COMMENT) lay.comment_column[k] = widest + 1;
    i = last + 1;
  }
}

}  // namespace

ClayResult clay_build(const char* text, int length, int from, int to) {
  lay.src = text;
  lay.length = length;
  lay.from = from;
  lay.to = to;
  const int n = citem_count();
  // The ignored characters at the end are the end mark, unless they belong
  // to a quoted string or a token of white space that runs to the end.
  lay.mark = length;
  while (lay.mark > 0 && ignored_at(lay.mark - 1)) lay.mark--;
  if (n > 0 && citem_at(n - 1).end > lay.mark &&
      (citem_at(n - 1).kind == TOKEN_STRING || citem_at(n - 1).tag == CITEM_BLANK))
    lay.mark = length;
  const int first_feed = line_feed_at(0, length);
  lay.crlf = first_feed > 0 && first_feed < length && lay.src[first_feed - 1] == '\r';
  for (int i = 0; i <= n; i++) lay.comment_line[i] = NO_COMMENT;
  lay.final_pass = false;
  ClayResult result = lay_out();
  if (result != CLAY_DONE) return result;
  align_comments();
  lay.final_pass = true;
  return lay_out();
}

const char* clay_text() { return lay.out; }

int clay_length() { return lay.out_length; }

int clay_changed_end() { return lay.changed_end; }

int clay_original_end() { return lay.original_end; }
