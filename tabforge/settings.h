// The settings of a run: what the command line asked for, filled once by
// the driver's parse (or by a test, per case) and only read afterwards.
//
// Operations: settings, settings_edit, settings_reset.
#pragma once

#include "path.h"

struct CharsetPage;  // a code page of -charset (charset.h)

// Longest file name the name fields hold: the longest path the platform
// takes. Every name is used whole up to it.
constexpr int NAME_MAX_LENGTH = PATH_SIZE - 1;
// Most directories that -i may name.
constexpr int INCLUDE_DIR_MAX = 32;

// The blocks of lines that -compare prints: the values of the tables and
// entries, the labels of the headers, or both.
enum CompareBlocks : unsigned char { COMPARE_VALUES = 1, COMPARE_LABELS = 2, COMPARE_BOTH = 3 };

// The shape of the diagnostics (-diagnostics): the classic messages, the
// FILE:LINE:COL shape of C compilers, or one JSON object per line.
enum DiagShape : unsigned char { DIAG_SHAPE_CLASSIC, DIAG_SHAPE_GNU, DIAG_SHAPE_JSON };

// The command-line settings.
struct Settings {
  const char* source_name;  // the source argument itself; nullptr when none
  const char* code_page;    // -c value, or nullptr
  char config_char;         // first character of -f, lower case; 0 for none
  const char* language;     // -l value, or nullptr
  bool dump_mode;           // -dump: list the resource file instead
  bool decompile_mode;      // -decompile: print a source of the resource file instead
  const char* compare_old;  // -compare value: the old resource file, compared with the source argument; or nullptr
  CompareBlocks compare_blocks;  // what -compare prints: both blocks, or one with -compare-values or -compare-labels
  char old_header_name[NAME_MAX_LENGTH + 1];  // -compare: the old file's header, its whole name
  bool old_header_given;    // -oldh named the old file's header, so it must be there
  bool new_header;          // -new: write the header file afresh
  bool glyph_check;         // -gc: report aliases that have no glyph
  bool glyph_list;          // -gl: list the aliases found
  bool verbose;             // -v: trace what is done
  char header_name[NAME_MAX_LENGTH + 1];  // the header file, its whole name
  bool header_given;        // -h named the header file, so it must be there
  char output_name[NAME_MAX_LENGTH + 1];  // the resource file, its whole name
  const char* include_dirs[INCLUDE_DIR_MAX];  // -i values, searched in order
  int include_dir_count;                      // how many include_dirs holds
  // Build-tool options (build_options.h).
  const char* deps_name;    // -deps value: the dependency file to write, or nullptr
  bool if_changed;          // -ifchanged: leave outputs whose bytes stay the same untouched
  bool strict;              // -strict: the compile's warnings fail it
  bool warn;                // -warn: warn of the mistakes the language lets pass
  bool quiet;               // -q: no summary line
  DiagShape diagnostics;    // -diagnostics: the shape of every diagnostic
  const CharsetPage* charset;  // -charset: the code page the strings, written in UTF-8, are stored in; or nullptr
};

// The settings of this run, for reading.
const Settings& settings();
// The settings for writing: the command-line parse, and tests.
Settings& settings_edit();
// Empties the settings (all off, no names).
void settings_reset();
