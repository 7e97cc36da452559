// The canonical layout of a source (-format, and the formatting of an
// editor's document): a text held in memory is laid out (canon_layout.h,
// which gives the rules) and proven to compile as it did (canon_proof.h)
// before anything is given back. Nothing is written, nothing is printed.
//
// How to call it, for the command line as for a language server:
//
//   CanonRequest request = {name, text, length, -1, -1, code_page, language, charset};
//   CanonResult result;
//   if (canon_format(request, &result)) {
//     // result.text, result.length: the whole new text; result.changed is
//     // false when it equals the old one. As an edit: the bytes from
//     // result.old_begin to result.old_end of the old text become those
//     // from result.old_begin to result.new_end of the new one.
//   } else {
//     // result.reason: why not, as in "Cannot format NAME: REASON."
//   }
//
// With range_begin and range_end (byte offsets of the text, range_begin <=
// range_end), only the whole statements that the range touches are laid
// out (an empty range, the statement it stands in), with the comments and
// blank lines after each one up to the next statement; the first statement
// takes what comes before it too. The rest of the text stays byte for byte,
// and the proof is that of the whole new text. The text given stays the
// caller's; result.text lasts until the next call. A call runs compiles in
// process: it puts the settings and the writer of the messages back as they
// were, and leaves the compile's observer (events.h), its include files
// (reader.h) and the diagnostics' sink (diag.h) unset. The include files
// are looked for in the -i directories of the caller's settings, and found
// and read as request.files says.
//
// Operations: canon_format.
#pragma once

#include "canon_proof.h"

// Bytes of a source text at the most.
constexpr int CANON_SOURCE_MAX = 1 << 20;
// Bytes of a reason, with its terminator.
constexpr int CANON_REASON_SIZE = CPROOF_REASON_SIZE;

// What to lay out.
struct CanonRequest {
  const char* name;       // the name of the text in its messages (its file's)
  const char* text;       // the text
  int length;             // its bytes, at most CANON_SOURCE_MAX
  int range_begin;        // the first byte of the range to lay out, or -1 for the whole text
  int range_end;          // just past its last byte
  const char* code_page;  // the -c text for the proof's compiles, or nullptr for a stand-in
  const char* language;   // the -l text, or nullptr for a stand-in
  const CharsetPage* charset;  // the code page of -charset, or nullptr for none
  // Where the proof's compiles find and read their include files (reader.h):
  // nullptr for the disk from the current directory, as a compile on the
  // command line does; a language server gives its workspace folder and
  // the texts open in the editor, as its own compiles have them.
  const SourceFiles* files = nullptr;
};

// What came of it.
struct CanonResult {
  const char* text;                // the new text, whole; nullptr when refused
  int length;                      // its bytes
  bool changed;                    // it differs from the old text
  int old_begin;                   // the first byte of the old text laid out
  int old_end;                     // just past the last one
  int new_end;                     // just past them in the new text, where they begin at old_begin too
  char reason[CANON_REASON_SIZE];  // why it was refused: "it does not compile (line 4: ...)"
};

// Lays out the text of request and proves the new text; true with result
// filled, false with result.reason.
bool canon_format(const CanonRequest& request, CanonResult* result);
