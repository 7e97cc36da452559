// The sources of the workspace folder and the files their compiles read, so
// that an include file opened alone is checked as part of the top-level
// sources that include it. The scan takes every regular file under the
// folder whose name ends in .src or .inc (in any letter case), hidden
// directories (a name that begins with ".") and links to directories left
// out, at most SCAN_DEPTH_MAX directories deep and SCAN_ENTRIES_MAX entries
// looked at, at most SCAN_SOURCES_MAX files of at most SCAN_FILE_MAX bytes
// each, and compiles each from disk
// for the first configuration checked (the compile's own include search);
// the files each compile reads are its includes. The scan is made when
// first asked, again whole after the settings change, and for the files
// that change on disk with the sources whose compiles read them.
//
// The scan keeps the labels each compile defined too, once per file, for
// the symbols of the workspace.
//
// Operations: workspace_takes, workspace_label_symbols, Workspace::reset,
// Workspace::changed, Workspace::contexts, Workspace::symbols.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "analysis.h"

// Directories below the workspace folder that the scan enters.
constexpr int SCAN_DEPTH_MAX = 8;
// Directory entries that the scan looks at, at the most.
constexpr size_t SCAN_ENTRIES_MAX = 100000;
// Sources that the scan compiles at the most.
constexpr size_t SCAN_SOURCES_MAX = 1000;
// Largest source that the scan compiles, in bytes.
constexpr size_t SCAN_FILE_MAX = size_t{1} << 20;

// What compiles read: a source's path and the other files its compile read.
using Reads = std::map<std::string, std::set<std::string>>;

// Where an include file is checked: the top-level sources that reach it
// through includes, and those that include it directly; each sorted.
struct Contexts {
  std::vector<std::string> tops;    // sources that no scanned source includes
  std::vector<std::string> direct;  // sources whose compiles read it
};

// True when the scan takes a file of this name: it ends in .src or .inc.
bool workspace_takes(const std::string& path);

// A table or entry label defined in a file, for the symbols of the
// workspace: where it stands in both encodings of the protocol.
struct LabelSymbol {
  std::string name;       // the label
  std::string container;  // an entry's table label ("" for a table, or one without)
  std::string path;       // the file it is defined in
  bool is_table;          // a table label; else an entry label
  int number;             // the table's or entry's number
  TextPosition begin[2];  // its first character and its end: [0] in UTF-16
  TextPosition end[2];    // units, [1] in bytes
};

// The labels (not "-") a compile defines, in every file it read.
std::vector<LabelSymbol> workspace_label_symbols(const Analysis& a);

class Workspace {
 public:
  // Forgets the scan; the next question scans afresh.
  void reset();
  // The file at path changed, was created or was deleted on disk: its
  // entry and those of the sources whose compiles read it are made again.
  void changed(const std::string& path, const CheckSettings& settings);
  // The sources in which to check the file at path, from the scan and what
  // the compiles of the open documents read (open_reads); empty lists when
  // nothing includes it.
  Contexts contexts(const std::string& path, const CheckSettings& settings, const Reads& open_reads);
  // The labels that the scan's compiles define, by the file that defines
  // them.
  const std::map<std::string, std::vector<LabelSymbol>>& symbols(const CheckSettings& settings);

 private:
  void scan(const CheckSettings& settings);
  void scan_file(const std::string& path, const CheckSettings& settings);

  bool scanned_ = false;  // the folder was scanned
  Reads reads_;           // what the compile of each source scanned read
  std::map<std::string, std::vector<LabelSymbol>> symbols_;  // the labels of each file the scan read
  std::map<std::string, std::string> symbol_owners_;         // the source whose compile gave them
};
