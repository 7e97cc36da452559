// The entry of tabforge: the command line, the settings record and the
// compile driver.
//
// Operations: tabforge_main, compile_source, settings, settings_edit.
#pragma once

// The command-line settings, filled once by the parse and then only read.
struct Settings {
  const char* source_name;  // the source argument itself; nullptr when none
  const char* code_page;    // -c value, or nullptr
  char config_char;         // first character of -f, lower case; 0 for none
  const char* language;     // -l value, or nullptr
  bool dump_mode;           // -dump: list the resource file instead
  bool new_header;          // -new: write the header file afresh
  bool glyph_check;         // -gc: report aliases that have no glyph
  bool glyph_list;          // -gl: list the aliases found
  bool verbose;             // -v: trace what is done
  char header_name[81];     // the header file, at most 80 characters
  char output_name[81];     // the resource file, at most 80 characters
};

// Size of the token record of a compile: kind byte and text.
constexpr int TOKEN_RECORD_SIZE = 2304;

// Runs tabforge on its argument vector; the process exit status, 0 or 1.
int tabforge_main(int argc, char** argv);
// Compiles the source named in the settings; true when the whole source
// compiled and the resource file was written.
bool compile_source();
// The settings of this run.
const Settings& settings();
// The settings for writing: the command-line parse, and tests.
Settings& settings_edit();
// Empties the settings (all off, no names).
void settings_reset();
