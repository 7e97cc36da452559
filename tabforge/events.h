// What a compile tells an observer about the source it reads, for tools that
// show the source in an editor: every item with its place, every skip
// selector met, every label defined and every label used, every include
// file opened and every comment skipped. A compile without an observer (the
// default) tells nobody, and runs exactly as before. The observer must not
// change the compile.
//
// Operations: events_set, events_listening, and the events_* calls the reader, the selectors,
// the labels and the parser make (events_comment among them).
#pragma once

#include <cstdint>

// Where an item stands, as the reader marked it for the messages
// (position.h): the file it begins in, its first byte, its line and column
// and its length in bytes (one byte for an item that ran on into another
// file).
struct ItemPlace {
  const char* file;  // the file's name as the messages show it
  uint32_t offset;   // file offset of its first byte
  int line;          // from 1
  int column;        // from 1, in bytes
  int length;        // bytes, at least 1
};

// The callbacks of an observer; any of them may be nullptr.
struct CompileEvents {
  // An item is about to go to the parser: its kind (token.h), its text and
  // its place.
  void (*item)(int kind, const char* text, const ItemPlace& place);
  // The item read last is a skip selector, examined or dropped: letters has
  // bit c - 'a' set for each configuration c that it names.
  void (*selector)(uint32_t letters);
  // A table (is_table) or entry label was defined, or "-" was given in its
  // place: the name as registered, the table open and the entry's number.
  void (*label_defined)(const char* name, bool is_table, int table, int entry);
  // A label was found for a value, a list element, a glyph code or a key
  // sequence, with its value.
  void (*label_used)(const char* name, int value);
  // An include file was opened: its name as written and the name the
  // messages show for it.
  void (*include_opened)(const char* written, const char* opened);
  // The reader skipped a comment whose comment character stands at offset
  // of the file (named as the messages name it); the comment runs to the
  // end of that line.
  void (*comment)(const char* file, uint32_t offset);
};

// Makes observer the one that the compiles that follow tell (nullptr for
// none); compile_reset leaves it as it is.
void events_set(const CompileEvents* observer);

// True while an observer is set: the reader makes an item's place only then.
bool events_listening();
// The reader: an item was read, at place.
void events_item(int kind, const char* text, const ItemPlace& place);
// The selectors: a skip selector naming letters was met.
void events_selector(uint32_t letters);
// The labels: a label or "-" was defined.
void events_label_defined(const char* name, bool is_table, int table, int entry);
// The labels: a label was found.
void events_label_used(const char* name, int value);
// The reader: an include file was opened.
void events_include_opened(const char* written, const char* opened);
// The reader: a comment was skipped.
void events_comment(const char* file, uint32_t offset);
