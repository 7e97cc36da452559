// One compile of a source for one configuration, in memory, and what the
// editor features need of it: the files read (the source and its includes,
// each with its text as compiled), every item with the span the reader
// marked for it and the parser state before it, the labels defined and used
// with their spans, the includes, the comments, the diagnostics, the image, the font map
// and the aliases. It runs the same core as tabforge, with the core's
// observer (events.h) and its include search from the workspace folder
// (source_set_files, reader.h), which asks here only for the text of the
// file it found: an open document's, else the disk's. It writes no file.
//
// The document being checked is the compile's source or, for an include
// file checked in the context of a source that includes it, one of its
// includes (Analysis::document).
//
// Operations: analyze, analyze_configurations, analysis_path,
// analysis_unreadable_header, analysis_include_text, analysis_read_disk,
// Analysis::item_at, Analysis::entry_bytes, Analysis::entry_count,
// Analysis::find_label, Analysis::file_index, Analysis::file_named.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diag_bridge.h"
#include "charset.h"
#include "glyphs.h"
#include "text_pos.h"

// The settings of the compiles of a document.
struct CheckSettings {
  std::string configurations;             // letters to check; empty: those the selectors name
  bool has_code_page = false;             // -c given
  std::string code_page;                  // its value
  bool has_language = false;              // -l given
  std::string language;                   // its value
  std::vector<std::string> include_dirs;  // -i values, in order
  std::string header;                     // the header file to check against; empty for none
  bool warn = true;                       // -warn
  std::string workspace;                  // the workspace folder: the compile's current directory
  const CharsetPage* charset = nullptr;   // -charset: the code page strings are stored in, or none
};

// A file the compile read.
struct SourceFile {
  std::string path;          // its path, absolute and in plain form: for URIs and to match documents
  std::string name;          // its name as the compile gives it (messages, the observer)
  std::string text;          // its text as compiled
  LineIndex lines;           // where its lines begin
  bool from_editor = false;  // its text is an open document's, not the disk's
};

// An item the compile read.
struct ItemFact {
  int file;               // index in Analysis::files
  size_t begin;           // byte span in the file's text, as the reader marked it
  size_t end;
  int kind;               // TOKEN_STRING or TOKEN_WORD
  std::string text;       // the text the reader made of it
  int state;              // the parser state before it
  bool selector = false;  // the compile took it for a skip selector
};

// A label (or "-") defined for a table or entry.
struct LabelFact {
  std::string name;  // as registered, or "-"
  bool is_table;     // a table label; otherwise an entry label
  int table;         // the table's number
  int entry;         // the entry's number; -1 for a table
  int item;          // the item that named it
};

// A label used as a value, list element, glyph code or in a key sequence.
struct UseFact {
  std::string name;  // the label
  int value;         // its value
  int item;          // the item that uses it
  int file;          // where the name stands
  size_t begin;      // its byte span: the name's characters inside the string for ^!, or the
  size_t end;        // whole item when the source does not spell the name out
  bool spelled;      // the span holds exactly the name's characters, as the source writes them
};

// An include statement that opened its file.
struct IncludeFact {
  int item;    // the item of its file name
  int target;  // the file opened, index in Analysis::files
};

// A comment the reader skipped.
struct CommentFact {
  int file;      // index in Analysis::files
  size_t begin;  // its comment character
  size_t end;    // the end of its line, its line end left out
};

// What one compile found.
struct Analysis {
  char config = 'a';                                // the configuration
  int document = 0;                                 // the file of the document checked, or -1 when not read
  std::vector<std::unique_ptr<SourceFile>> files;   // 0 is the compile's source
  std::vector<ItemFact> items;                      // in reading order
  std::vector<LabelFact> labels;                    // in order of definition
  std::vector<UseFact> uses;                        // in reading order
  std::vector<IncludeFact> includes;                // in reading order
  std::vector<CommentFact> comments;                // in reading order
  const CharsetPage* charset = nullptr;             // the code page of the strings (-charset), or none
  std::vector<CompileDiag> diags;                   // in order
  std::vector<unsigned char> image;                 // the resource image
  unsigned char font_map[FONT_MAP_SIZE] = {};       // the font map at the end
  char aliases[GLYPH_COUNT][2] = {};                // the glyph aliases at the end
  uint32_t letters = 0;                             // bit c - 'a': a selector met names configuration c
  int final_state = 0;                              // the parser state at the end
  bool completed = false;                           // the source compiled to its end

  // The item of file that holds offset (or ends right at it), or -1.
  int item_at(int file, size_t offset) const;
  // The bytes of entry of table in the image; empty when there are none.
  std::vector<unsigned char> entry_bytes(int table, int entry) const;
  // Entries of table in the image.
  int entry_count(int table) const;
  // The definition of a label name, or -1.
  int find_label(const std::string& name) const;
  // The index of the file of that path (plain form), or -1.
  int file_index(const std::string& path) const;
  // The index of the file the compile calls name, or -1.
  int file_named(const std::string& name) const;
};

// The compiles of a document, one per configuration checked, the first
// first.
using Compiles = std::vector<std::unique_ptr<Analysis>>;

// The text of an open document by its path, or nullptr.
using OpenText = std::function<const std::string*(const std::string& path)>;

// The plain absolute form of path, taken from the workspace folder when it
// is relative: how files are named and matched.
std::string analysis_path(const std::string& path, const std::string& workspace);
// Compiles the source at path with text for configuration config.
std::unique_ptr<Analysis> analyze(const std::string& path, const std::string& text, char config,
                                  const CheckSettings& settings, const OpenText& open_text);
// Compiles the source at path with text for every configuration checked:
// the letters of the settings or, without them, those that the selectors
// met in the compile name ("a" when they name none).
Compiles analyze_configurations(const std::string& path, const std::string& text, const CheckSettings& settings,
                                const OpenText& open_text);
// The path of the header file of settings when it is there but is not a
// regular file (a device, a pipe, a directory): the compiles do not read
// it, and say so at the first line. Empty otherwise.
std::string analysis_unreadable_header(const CheckSettings& settings);
// The text of the include file that the core's search found at name (the
// path it opened), as every compile of the server reads it: the open
// document's of that path, else the disk's (a regular file of at most
// 64 MiB), else none. True when it is the editor's.
bool analysis_include_text(const std::string& name, const CheckSettings& settings, const OpenText& open_text,
                           std::string* text);
// Reads a regular file of the disk whole, up to limit bytes; false when it
// is not one (the file services open only a regular file with
// FILE_READ_REGULAR), or is larger.
bool analysis_read_disk(const std::string& path, size_t limit, std::string* text);
