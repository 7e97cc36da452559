// The items of a compile, taken from its observer, and the check of a later
// compile against them.
#include "canon_items.h"

#include <cstring>

#include "events.h"
#include "parse_state.h"
#include "parser.h"
#include "position.h"
#include "reader.h"
#include "token.h"

namespace {

struct ItemsState {
  Citem items[CITEM_MAX];  // the items collected, in the order read
  int count;               // items in use
  bool overflowed;         // more came than items holds
  bool ran_on;             // an item of an include file ran on into the text collected
  int checked;             // items of the compile checked so far
  bool differs;            // the compile checked read another item
};

ItemsState collected = {};

// A digest of an item's kind and text (FNV-1a).
uint32_t digest_of(int kind, const char* text) {
  uint32_t h = 2166136261u;
  h = (h ^ static_cast<unsigned char>(kind)) * 16777619u;
  for (const char* p = text; *p != '\0'; p++) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  return h;
}

// What a token's text is to the layout.
CitemTag tag_of(int kind, const char* text) {
  if (kind != TOKEN_WORD) return CITEM_PLAIN;
  if (std::strcmp(text, "table") == 0 || std::strcmp(text, "menu") == 0) return CITEM_TABLE;
  if (std::strcmp(text, "glyph") == 0 || std::strcmp(text, "include") == 0) return CITEM_STATEMENT;
  if (std::strcmp(text, "list8") == 0 || std::strcmp(text, "list16") == 0) return CITEM_LIST;
  if (text[0] == '_') return CITEM_ALTERNATIVE;
  if (text[0] == '?' || text[0] == '!') return CITEM_SELECTOR;
  if (source_class(static_cast<unsigned char>(text[0])) == SOURCE_WHITE) return CITEM_BLANK;
  return CITEM_PLAIN;
}

// The observer's item call while collecting: the item as the reader placed
// it. Only the text being laid out counts, not the items of its include
// files.
void on_collect(int kind, const char* text, const ItemPlace& place) {
  if (source_in_include()) return;
  if (!src_item_in_file_read()) {
    collected.ran_on = true;
    return;
  }
  if (collected.count == CITEM_MAX) {
    collected.overflowed = true;
    return;
  }
  Citem& it = collected.items[collected.count++];
  it.begin = static_cast<int32_t>(place.offset);
  it.end = it.begin + place.length;
  it.digest = digest_of(kind, text);
  it.state = static_cast<unsigned char>(parser_state());
  it.kind = static_cast<unsigned char>(kind);
  it.tag = tag_of(kind, text);
}

// The observer's item call while checking: the next item must be the next
// one collected.
void on_check(int kind, const char* text, const ItemPlace&) {
  if (source_in_include() || !src_item_in_file_read()) return;
  const int i = collected.checked++;
  if (i >= collected.count || collected.items[i].kind != kind || collected.items[i].digest != digest_of(kind, text))
    collected.differs = true;
}

const CompileEvents COLLECT = {on_collect, nullptr, nullptr, nullptr, nullptr, nullptr};
const CompileEvents CHECK = {on_check, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

void citem_collect() {
  collected.count = 0;
  collected.overflowed = false;
  collected.ran_on = false;
  events_set(&COLLECT);
}

void citem_check() {
  collected.checked = 0;
  collected.differs = false;
  events_set(&CHECK);
}

void citem_stop() { events_set(nullptr); }

int citem_count() { return collected.count; }

const Citem& citem_at(int i) { return collected.items[i]; }

bool citem_overflowed() { return collected.overflowed; }

bool citem_ran_on() { return collected.ran_on; }

bool citem_same() { return !collected.differs && collected.checked == collected.count; }

bool citem_starts_statement(int i) {
  const Citem& it = collected.items[i];
  if (it.state == EXPTABLE) return true;
  return it.state == EXPENTNAME && (it.tag == CITEM_TABLE || it.tag == CITEM_STATEMENT);
}
