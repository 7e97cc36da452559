// What a compile tells an observer about the source it reads, for tools that
// show the source in an editor: every item with its place in the file being
// read, every label defined and every label used, and every include file
// opened. A compile without an observer (the default) tells nobody, and
// runs exactly as before. The observer must not change the compile.
//
// Operations: events_set, and the events_* calls the reader, the labels and
// the parser make.
#pragma once

#include <cstdint>

// The callbacks of an observer; any of them may be nullptr.
struct CompileEvents {
  // An item is about to go to the parser: its kind (token.h), its text and
  // the offset of its first character in the file being read.
  void (*item)(int kind, const char* text, uint32_t offset);
  // A table (is_table) or entry label was defined, or "-" was given in its
  // place: the name as registered, the table open and the entry's number.
  void (*label_defined)(const char* name, bool is_table, int table, int entry);
  // A label was found for a value, a list element, a glyph code or a key
  // sequence, with its value.
  void (*label_used)(const char* name, int value);
  // An include file was opened: its name as written and the name the
  // messages show for it.
  void (*include_opened)(const char* written, const char* opened);
};

// Makes observer the one that the compiles that follow tell (nullptr for
// none); compile_reset leaves it as it is.
void events_set(const CompileEvents* observer);

// The reader: an item begins at offset.
void events_item(int kind, const char* text, uint32_t offset);
// The labels: a label or "-" was defined.
void events_label_defined(const char* name, bool is_table, int table, int entry);
// The labels: a label was found.
void events_label_used(const char* name, int value);
// The reader: an include file was opened.
void events_include_opened(const char* written, const char* opened);
