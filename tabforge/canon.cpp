// The canonical layout of a text in memory: its items read by a compile,
// the statements of the range chosen, the text laid out, the new text
// proven.
#include "canon.h"

#include <cstring>

#include "canon_items.h"
#include "canon_layout.h"
#include "fmt.h"

namespace {

// The items from and to of the statements that the range begin to end
// touches: from the keyword of the first one to that of the statement after
// the last one (or the count). A statement runs from its keyword to the
// next one; the first from the start of the text. No range (begin -1), or
// no statement touched: the whole text.
void choose_statements(int begin, int end, int length, int* from, int* to) {
  const int n = citem_count();
  *from = 0;
  *to = n;
  if (begin < 0 || n == 0) return;
  if (begin > length) begin = length;
  if (end < begin) end = begin;
  if (end > length) end = length;
  // An empty range selects the statement it stands in; at the end, the last.
  if (begin == end) {
    if (begin == length && length > 0) begin--;
    end = begin + 1;
  }
  int first = -1;
  int keyword = -1;  // the keyword of the statement before item i
  for (int i = 0; i <= n; i++) {
    if (i < n && !citem_starts_statement(i)) continue;
    if (keyword >= 0) {
      const int start = keyword == 0 ? 0 : citem_at(keyword).begin;
      const int stop = i < n ? citem_at(i).begin : length;
      if (start < end && begin < stop) {
        if (first < 0) first = keyword;
        *to = i;
      }
    }
    keyword = i;
  }
  if (first < 0) {
    *to = n;
    return;
  }
  *from = first;
}

void refuse(CanonResult* result, const char* format, long value) {
  msg_format(result->reason, sizeof result->reason, format, value);
}

}  // namespace

bool canon_format(const CanonRequest& request, CanonResult* result) {
  result->text = nullptr;
  result->length = 0;
  result->changed = false;
  result->old_begin = 0;
  result->old_end = 0;
  result->new_end = 0;
  result->reason[0] = '\0';
  if (request.length < 0 || request.length > CANON_SOURCE_MAX) {
    refuse(result, "it is longer than %l bytes", CANON_SOURCE_MAX);
    return false;
  }
  const CproofSource source = {request.name,     request.text,    request.length, request.code_page,
                               request.language, request.charset, request.files};
  if (!cproof_read(source, result->reason, sizeof result->reason)) return false;
  // The bytes that a string or token of an include file takes from the
  // text are no item of its own to lay out.
  if (citem_ran_on()) {
    refuse(result, "a string or token of an include file runs on into it", 0);
    return false;
  }
  int from = 0;
  int to = 0;
  choose_statements(request.range_begin, request.range_end, request.length, &from, &to);
  switch (clay_build(request.text, request.length, from, to)) {
    case CLAY_DONE: break;
    case CLAY_FULL: refuse(result, "its layout would be longer than %l bytes", CLAY_SIZE); return false;
    case CLAY_STRANGE: refuse(result, "its items do not account for all its bytes", 0); return false;
  }
  const char* text = clay_text();
  const int length = clay_length();
  result->changed =
      length != request.length || (length > 0 && std::memcmp(text, request.text, static_cast<size_t>(length)) != 0);
  if (!cproof_compare(text, length, result->reason, sizeof result->reason)) return false;
  result->text = text;
  result->length = length;
  result->old_begin = from == 0 ? 0 : citem_at(from).begin;
  result->old_end = clay_original_end();
  result->new_end = clay_changed_end();
  return true;
}
