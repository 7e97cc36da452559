// The proof of a layout: before a laid-out text is given back, it and the
// original are compiled in memory (compile_memory: no file written, no
// message printed), as texts of their own, for configuration a and for
// every configuration that the skip selectors met on the way name; for
// each one they must build the same:
//   - the same outcome (the original must compile, and so must the new text),
//   - the same resource image and the same header lines (those of -new),
//   - the same messages, in the same order, by their severity and text. Not
//     by their lines and columns, which a layout moves; the text of a
//     message names no line of the source,
//   - and, for configuration a, the same items (kind and text) in the same
//     order (canon_items.h), so that nothing that a configuration drops
//     changes either.
// The compiles run with -warn, -strict and -gc, so that the messages of
// every check take part, with the code page and the language given, or a
// stand-in for each, and with the -charset page given (strings as written
// in UTF-8, stored in that page), or none. An include file is found and read from disk as a
// compile finds it (from the current directory, beside the text, in the -i
// directories of the caller's settings), the same for the original and
// the new text: it is not part of what is laid out. A caller that gives
// its own files (CproofSource::files: a base directory for the current one
// and the texts it holds, as a language server's compiles have them) has
// the include files found and read so instead.
//
// Each call saves the settings and the writer of the messages and puts
// them back; the compile's observer, where its include files are found
// (source_set_files) and the sink of the diagnostics are left unset.
//
// Operations: cproof_read, cproof_compare.
#pragma once

struct CharsetPage;  // a code page of -charset (charset.h)
struct SourceFiles;  // where include files are found and read (reader.h)

// Bytes of a reason, with its terminator.
constexpr int CPROOF_REASON_SIZE = 384;

// The original text and what its compiles are given.
struct CproofSource {
  const char* name;       // the name its messages give the text
  const char* text;       // the text; it must stay until cproof_compare
  int length;             // its bytes
  const char* code_page;  // the -c text, or nullptr for a stand-in
  const char* language;   // the -l text, or nullptr for a stand-in
  const CharsetPage* charset;  // the code page of -charset (charset.h), or nullptr for none
  const SourceFiles* files = nullptr;  // how include files are found and read (reader.h); nullptr: the disk
};

// Compiles the original for configuration a, collecting its items
// (canon_items.h) and what it builds. False, with the reason in reason
// (size bytes), when it does not compile or has more items than are kept.
bool cproof_read(const CproofSource& source, char* reason, int size);
// Compiles the laid-out text (length bytes) and the original read last for
// every configuration of the proof and compares them. False, with the
// reason, when the original does not compile for one of them or the two
// build anything other than the same. A laid-out text equal to the
// original is not compiled again, but the original still is, for every
// configuration.
bool cproof_compare(const char* text, int length, char* reason, int size);
