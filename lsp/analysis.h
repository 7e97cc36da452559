// One compile of a document for one configuration, in memory, and what the
// editor features need of it: the files read (the document and its
// includes, each with its text as compiled), every item with its span and
// the parser state before it, the labels defined and used with their spans,
// the includes, the diagnostics, the image, the font map and the aliases.
// It runs the same core as tabforge, with the core's observer and include
// provider (events.h, reader.h); it writes no file.
//
// Operations: analyze, Analysis::item_at, Analysis::entry_bytes,
// Analysis::find_label.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diag_bridge.h"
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
};

// A file the compile read.
struct SourceFile {
  std::string path;  // its name as the messages show it
  std::string text;  // its text as compiled
  LineIndex lines;   // where its lines begin
};

// An item the compile read.
struct ItemFact {
  int file;          // index in Analysis::files
  size_t begin;      // byte span in the file's text
  size_t end;
  int kind;          // TOKEN_STRING or TOKEN_WORD
  std::string text;  // the text the reader made of it
  int state;         // the parser state before it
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
  size_t begin;      // its byte span (inside the string for ^!)
  size_t end;
};

// An include statement that opened its file.
struct IncludeFact {
  int item;    // the item of its file name
  int target;  // the file opened, index in Analysis::files
};

// What one compile found.
struct Analysis {
  char config = 'a';                                // the configuration
  std::vector<std::unique_ptr<SourceFile>> files;   // 0 is the document
  std::vector<ItemFact> items;                      // in reading order
  std::vector<LabelFact> labels;                    // in order of definition
  std::vector<UseFact> uses;                        // in reading order
  std::vector<IncludeFact> includes;                // in reading order
  std::vector<CompileDiag> diags;                   // in order
  std::vector<unsigned char> image;                 // the resource image
  unsigned char font_map[768] = {};                 // the font map at the end
  char aliases[256][2] = {};                        // the glyph aliases at the end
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
  // The index of the file of that path, or -1.
  int file_index(const std::string& path) const;
};

// The text of an open document by its path, or nullptr.
using OpenText = std::function<const std::string*(const std::string& path)>;

// Compiles the document at path with text for configuration config.
std::unique_ptr<Analysis> analyze(const std::string& path, const std::string& text, char config,
                                  const CheckSettings& settings, const OpenText& open_text);
// The configuration letters that the selectors of the texts name, in order;
// "a" when they name none.
std::string selector_letters(const std::vector<const std::string*>& texts);
