// The entry of tabforge: reads the command line into the settings, checks
// it, derives the header and resource file names, and then either lists the
// resource file or compiles the source.
#include "driver.h"

#include <cstring>

#include "build_options.h"
#include "charset.h"
#include "compare.h"
#include "compile.h"
#include "decompile.h"
#include "diag.h"
#include "dump.h"
#include "fmt.h"
#include "info.h"
#include "names.h"
#include "settings.h"
#include "sys.h"
#include "text.h"
#include "version.h"

namespace {

// What an option does with its argument, or with the argument after it.
enum OptionAction : unsigned char {
  OPT_CODE_PAGE,  // -c: the code page text
  OPT_COMPARE,    // -compare: the old resource file to compare the source argument with
  OPT_COMPARE_VALUES,  // -compare-values: -compare, printing the lines of the values alone
  OPT_COMPARE_LABELS,  // -compare-labels: -compare, printing the lines of the labels alone
  OPT_DECOMPILE,  // -decompile: print a source that rebuilds the file
  OPT_DUMP,       // -dump: list instead of compiling
  OPT_FOR,        // -f: the configuration character
  OPT_GLYPH_CHECK,  // -gc: report aliases without a glyph
  OPT_GLYPH_LIST,   // -gl: list the aliases met
  OPT_HEADER,     // -h: the header file name
  OPT_LANGUAGE,   // -l: the language text
  OPT_NEW,        // -new: write the header file afresh
  OPT_OLD_HEADER,  // -oldh: the header file of the old resource file of -compare
  OPT_OUTPUT,     // -o: the resource file name
  OPT_VERBOSE,      // -v: trace the compile
  // Build-tool options (build_options.h).
  OPT_DEPS,         // -deps: the dependency file name
  OPT_IF_CHANGED,   // -ifchanged: keep unchanged outputs untouched
  OPT_STRICT,       // -strict: warnings fail the compile
  OPT_INCLUDE_DIR,  // -i: one more directory of include files
  // Messages for editors and build logs (diag.h), and the warnings of -warn.
  OPT_DIAGNOSTICS,  // -diagnostics: the shape of the diagnostics
  OPT_WARN,         // -warn: warn of mistakes the language lets pass
  OPT_QUIET,        // -q: no summary line
  OPT_CHARSET,      // -charset: the code page of the strings
};

// One spelling of an option.
struct Option {
  const char* spelling;     // matched whole, ignoring letter case
  OptionAction action;      // what it sets
  const char* missing;      // message when its value is missing; nullptr for a flag
  bool exact_case = false;  // matched in its own letter case only
};

constexpr Option OPTIONS[] = {
    {"-c", OPT_CODE_PAGE, "Missing value for -c option.\n"},
    {"-codepage", OPT_CODE_PAGE, "Missing value for -c option.\n"},
    {"-compare", OPT_COMPARE, "Missing value for -compare option.\n"},
    {"-compare-values", OPT_COMPARE_VALUES, "Missing value for -compare-values option.\n"},
    {"-compare-labels", OPT_COMPARE_LABELS, "Missing value for -compare-labels option.\n"},
    {"-decompile", OPT_DECOMPILE, nullptr},
    {"-dump", OPT_DUMP, nullptr},
    {"-f", OPT_FOR, "Missing value for -for option.\n"},
    {"-for", OPT_FOR, "Missing value for -for option.\n"},
    {"-gc", OPT_GLYPH_CHECK, nullptr},
    {"-glyphcheck", OPT_GLYPH_CHECK, nullptr},
    {"-gl", OPT_GLYPH_LIST, nullptr},
    {"-glyphlist", OPT_GLYPH_LIST, nullptr},
    {"-h", OPT_HEADER, "Missing value for -h option.\n"},
    {"-header", OPT_HEADER, "Missing value for -h option.\n"},
    {"-l", OPT_LANGUAGE, "Missing value for -l option.\n"},
    {"-language", OPT_LANGUAGE, "Missing value for -l option.\n"},
    {"-new", OPT_NEW, nullptr},
    {"-oldh", OPT_OLD_HEADER, "Missing value for -oldh option.\n"},
    {"-oldheader", OPT_OLD_HEADER, "Missing value for -oldh option.\n"},
    {"-o", OPT_OUTPUT, "Missing value for -o option.\n"},
    {"-v", OPT_VERBOSE, nullptr},
    {"-verbose", OPT_VERBOSE, nullptr},
    // Build-tool options (build_options.h).
    {"-deps", OPT_DEPS, "Missing value for -deps option.\n"},
    {"-ifchanged", OPT_IF_CHANGED, nullptr},
    {"-strict", OPT_STRICT, nullptr},
    {"-i", OPT_INCLUDE_DIR, "Missing value for -i option.\n"},
    {"-include", OPT_INCLUDE_DIR, "Missing value for -i option.\n"},
    // Messages for editors and build logs, and -warn.
    {"-diagnostics", OPT_DIAGNOSTICS, "Missing value for -diagnostics option.\n"},
    {"-warn", OPT_WARN, nullptr},
    // In lower case only: -Q has long been an unknown option.
    {"-q", OPT_QUIET, nullptr, true},
    {"-quiet", OPT_QUIET, nullptr, true},
    {"-charset", OPT_CHARSET, "Missing value for -charset option.\n"},
};

// The shapes -diagnostics takes, by name (matched ignoring case).
struct ShapeName {
  const char* name;  // the value of -diagnostics
  DiagShape shape;   // the shape it chooses
};

constexpr ShapeName SHAPES[] = {
    {"classic", DIAG_SHAPE_CLASSIC},
    {"gnu", DIAG_SHAPE_GNU},
    {"json", DIAG_SHAPE_JSON},
};

// What --help prints: every option, one line each.
constexpr const char HELP[] =
    "Resource file compilation program\n"
    "usage: tabforge [options] <source>\n"
    "  -c, -codepage <what>   code page for the ^$ escape\n"
    "  -charset <name>        store the strings, written in UTF-8, in the code page <name>\n"
    "  -compare <old.ri>      print what changed from <old.ri> to the resource file <source>\n"
    "  -compare-labels <old.ri> the same, only how the labels of the headers changed\n"
    "  -compare-values <old.ri> the same, only how the tables and entries changed\n"
    "  -decompile             print a source that rebuilds the resource file\n"
    "  -deps <file>           write a dependency file for make and ninja\n"
    "  -diagnostics <shape>   diagnostics as classic (the default), gnu or json\n"
    "  -dump                  list an existing resource file instead of compiling\n"
    "  -f, -for <what>        configuration to compile for (its first letter)\n"
    "  -gc, -glyphcheck       report glyph aliases that have no glyph\n"
    "  -gl, -glyphlist        list the glyph aliases as they are met\n"
    "  -h, -header <file>     header file name (default: the source's, with .h)\n"
    "  -i, -include <dir>     a directory of include files (repeatable, at most 32)\n"
    "  -ifchanged             leave outputs whose bytes would not change untouched\n"
    "  -l, -language <what>   language for the ^%% escape\n"
    "  -new                   write the header file afresh\n"
    "  -o <file>              resource file name (default: the source's, with .ri)\n"
    "  -oldh, -oldheader <file> header file of <old.ri> for -compare (default: its name with .h)\n"
    "  -q, -quiet             print no summary line\n"
    "  -strict                fail the compile on any warning\n"
    "  -v, -verbose           trace the compile\n"
    "  -warn                  warn of mistakes that compile into wrong data\n"
    "  --help                 this list\n"
    "  --version              the version\n"
    "%s";

constexpr const char USAGE[] =
    "Resource file compilation program\n"
    "usage is: tabforge [options] <source>\n"
    "options are:\n"
    "\t[-c|codepage] <what> specify a code page\n"
    "\t[-dump]\t\tdump an existing file\n"
    "\t[-f|for] <what>\tconfiguration to convert for\n"
    "\t[-gc|glyphcheck] check glyph abbrevs to see if they were defined\n"
    "\t[-gl|glyphlist] list glyph abbrevs as encountered\n"
    "\t[-h|header] <file> specifies an alternate header file\n"
    "\t[-l|language] <what> specify a language\n"
    "\t[-new]\t\tbuild a new header file\n"
    "\t[-o] <file>\tspecifies an alternate output file\n"
    "\t[-v|verbose]\tbe verbose about what you are doing\n"
    "%s";

// The driver's state: the option values it derives names from, and the
// information options met.
struct DriverState {
  const char* header_value;  // -h value until the names are derived, or nullptr
  const char* output_value;  // -o value until the names are derived, or nullptr
  const char* old_header_value;  // -oldh value until the names are derived, or nullptr
  InfoRequest info;          // --help or --version, when one came before any unknown option
  bool comparing;            // -compare was met: a failure ends with COMPARE_TROUBLE
  const char* compare_option;  // the spelling of the -compare option met last, for messages
  MsgWriteFn writer;         // the write call that print_on_error hands on to
};

DriverState cmdline;

void print_usage() { msg_print(USAGE, VERSION_BLOCK); }

// Reports that standard output lost some of what the run printed; 1.
int lost_output() {
  diag_error("Write error on standard output.\n");
  return 1;
}

// The status of a run whose job was what it printed: 0, or 1 after a
// report when standard output lost any of it.
int printed_status() { return sys_out_complete() ? 0 : lost_output(); }

// Records --help or --version; false for any other argument.
bool asks_for_information(const char* arg) {
  cmdline.info = info_request(arg);
  return cmdline.info != INFO_NONE;
}

// The option spelled exactly as arg (ignoring case), or nullptr.
const Option* find_option(const char* arg) {
  for (const Option& o : OPTIONS)
    if (o.exact_case ? std::strcmp(arg, o.spelling) == 0 : text_equal_nocase(arg, o.spelling)) return &o;
  return nullptr;
}

// Sets the shape of the diagnostics by its name; false after a report.
bool set_shape(const char* name) {
  for (const ShapeName& s : SHAPES) {
    if (text_equal_nocase(name, s.name)) {
      settings_edit().diagnostics = s.shape;
      return true;
    }
  }
  diag_error("Unknown diagnostics shape '%s' (classic, gnu or json).\n", name);
  return false;
}

// Adds an include directory; false after a report when the list is full.
bool add_include_dir(const char* dir) {
  Settings& s = settings_edit();
  if (s.include_dir_count == INCLUDE_DIR_MAX) {
    diag_error("Too many -i directories (at most %d).\n", INCLUDE_DIR_MAX);
    return false;
  }
  s.include_dirs[s.include_dir_count++] = dir;
  return true;
}

// Sets the code page of the strings by its name; false after a report.
bool set_charset(const char* name) {
  const CharsetPage* page = charset_find(name);
  if (page == nullptr) {
    diag_error("Unknown charset '%s' (known: %s).\n", name, charset_known());
    return false;
  }
  settings_edit().charset = page;
  return true;
}

// Applies a value option's value or a flag option; false after a report.
bool apply_option(OptionAction action, const char* value) {
  Settings& s = settings_edit();
  switch (action) {
    case OPT_CODE_PAGE: s.code_page = value; break;
    case OPT_COMPARE:
      s.compare_old = value;
      s.compare_blocks = COMPARE_BOTH;
      break;
    case OPT_COMPARE_VALUES:
      s.compare_old = value;
      s.compare_blocks = COMPARE_VALUES;
      break;
    case OPT_COMPARE_LABELS:
      s.compare_old = value;
      s.compare_blocks = COMPARE_LABELS;
      break;
    case OPT_DECOMPILE: s.decompile_mode = true; break;
    case OPT_DUMP: s.dump_mode = true; break;
    case OPT_FOR: s.config_char = static_cast<char>(ch_to_lower(static_cast<unsigned char>(value[0]))); break;
    case OPT_GLYPH_CHECK: s.glyph_check = true; break;
    case OPT_GLYPH_LIST: s.glyph_list = true; break;
    case OPT_HEADER:
      cmdline.header_value = value;
      s.header_given = true;
      break;
    case OPT_LANGUAGE: s.language = value; break;
    case OPT_NEW: s.new_header = true; break;
    case OPT_OLD_HEADER:
      cmdline.old_header_value = value;
      s.old_header_given = true;
      break;
    case OPT_OUTPUT: cmdline.output_value = value; break;
    case OPT_VERBOSE: s.verbose = true; break;
    // Build-tool options (build_options.h).
    case OPT_DEPS: s.deps_name = value; break;
    case OPT_IF_CHANGED: s.if_changed = true; break;
    case OPT_STRICT: s.strict = true; break;
    case OPT_INCLUDE_DIR: return add_include_dir(value);
    case OPT_DIAGNOSTICS: return set_shape(value);
    case OPT_WARN: s.warn = true; break;
    case OPT_QUIET: s.quiet = true; break;
    case OPT_CHARSET: return set_charset(value);
  }
  return true;
}

// Walks the arguments after the program name; false after a report.
// --help and --version end the walk where they stand.
bool parse_arguments(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (asks_for_information(arg)) return true;
    const Option* o = find_option(arg);
    if (o != nullptr) {
      if (o->action == OPT_COMPARE || o->action == OPT_COMPARE_VALUES || o->action == OPT_COMPARE_LABELS) {
        cmdline.comparing = true;
        cmdline.compare_option = o->spelling;
      }
      if (o->missing == nullptr) {
        apply_option(o->action, nullptr);
        continue;
      }
      if (i + 1 >= argc) {
        diag_error(o->missing);
        return false;
      }
      if (!apply_option(o->action, argv[++i])) return false;
      continue;
    }
    if (arg[0] == '-' && arg[1] != '\0') {
      diag_print_error("Unknown option '%s'.\n", arg);
      print_usage();
      return false;
    }
    settings_edit().source_name = arg;
  }
  return true;
}

// The checks of the parsed settings, in their fixed order.
bool check_settings() {
  const Settings& s = settings();
  if (s.dump_mode && s.new_header) {
    diag_error("You may not supply both -dump and -new.\n");
    return false;
  }
  if (s.decompile_mode && (s.dump_mode || s.new_header)) {
    diag_error("You may not supply -decompile with %s.\n", s.dump_mode ? "-dump" : "-new");
    return false;
  }
  if (s.compare_old != nullptr && (s.dump_mode || s.decompile_mode || s.new_header || cmdline.output_value != nullptr)) {
    // -compare reads the two files it is given and writes none.
    const char* other = s.dump_mode ? "-dump" : s.decompile_mode ? "-decompile" : s.new_header ? "-new" : "-o";
    diag_error("You may not supply %s with %s.\n", cmdline.compare_option, other);
    return false;
  }
  if (s.old_header_given && s.compare_old == nullptr) {
    diag_error("You may not supply -oldh without -compare.\n");
    return false;
  }
  if (s.source_name == nullptr) {
    diag_error("You must specify an input file.\n");
    return false;
  }
  if (!s.dump_mode && !s.decompile_mode && s.compare_old == nullptr && s.config_char == 0) {
    diag_error("You must use -f to specify a system to compile for.\n");
    return false;
  }
  return true;
}

// True when value, the value of an option or the source, is "-".
bool standard(const char* value) { return value != nullptr && name_is_standard(value); }

// The names "-": the source, and -o and -h for a file that is read (the
// resource file of -dump and -decompile, a header that is checked), are
// standard input; -o and -h for a file that a compile writes are standard
// output. False after the report of a combination that cannot be: one
// stream for two files, or "-" where a build tool would look for a file
// (-deps) or a file is replaced whole (-ifchanged).
bool check_standard_names() {
  const Settings& s = settings();
  const bool compiling = !s.dump_mode && !s.decompile_mode && s.compare_old == nullptr;
  // -dump and -decompile read the resource file, not the source, and -dump
  // no header; -compare reads the source argument as the new file.
  const bool source_in = standard(s.source_name) && !s.dump_mode && !s.decompile_mode;
  const bool header_in = standard(cmdline.header_value) && !s.new_header && !s.dump_mode;
  const bool header_out = standard(cmdline.header_value) && s.new_header;
  const bool output_out = standard(cmdline.output_value) && compiling;
  const int inputs = source_in + header_in + standard(s.compare_old) + standard(cmdline.old_header_value);
  if (standard(cmdline.header_value) && standard(cmdline.output_value)) {
    diag_error("Only one of -o and -h may be '-'.\n");
    return false;
  }
  if (inputs > 1) {
    diag_error("Standard input ('-') can be read only once.\n");
    return false;
  }
  if (standard(s.deps_name)) {
    diag_error("The dependency file may not be '-'.\n");
    return false;
  }
  if ((s.deps_name != nullptr || s.if_changed) && (output_out || header_out)) {
    diag_error("You may not supply %s with %s -.\n", s.deps_name != nullptr ? "-deps" : "-ifchanged",
               output_out ? "-o" : "-h");
    return false;
  }
  return true;
}

// Hands what the run prints for standard output to standard error: a
// compile that writes a file to standard output leaves it that file's
// bytes alone.
int print_on_error(int handle, const void* buffer, int count) {
  return cmdline.writer(handle == 1 ? 2 : handle, buffer, count);
}

// A compile: its status.
int compile_status() {
  const Settings& s = settings();
  if (!name_is_standard(s.output_name) && !(s.new_header && name_is_standard(s.header_name)))
    return buildopt_end(compile_source()) ? 0 : 1;
  cmdline.writer = msg_set_writer(print_on_error);
  const bool ok = buildopt_end(compile_source());
  msg_set_writer(cmdline.writer);
  return ok ? 0 : 1;
}

// The status of a run that failed: COMPARE_TROUBLE once -compare was met,
// else 1.
int failed() { return cmdline.comparing ? COMPARE_TROUBLE : 1; }

// The status of -compare: its result, or COMPARE_TROUBLE after the report
// of printed_status when standard output lost any of its lines. A
// comparison that ended so has no summary line.
int compared_status(CompareResult result) {
  if (result == COMPARE_TROUBLE) return result;
  if (printed_status() != 0) return COMPARE_TROUBLE;
  compare_summary();
  return result;
}

}  // namespace

int tabforge_main(int argc, char** argv) {
  settings_reset();
  cmdline.header_value = nullptr;
  cmdline.output_value = nullptr;
  cmdline.old_header_value = nullptr;
  cmdline.info = INFO_NONE;
  cmdline.comparing = false;
  cmdline.compare_option = nullptr;
  // --help and --version are enough by themselves.
  if (argc < 3 && (argc < 2 || !asks_for_information(argv[1]))) {
    print_usage();
    return 1;
  }
  if (!parse_arguments(argc, argv)) return failed();
  // Asked for, the usage text and the version are the run's whole job.
  if (cmdline.info != INFO_NONE) {
    return info_print(cmdline.info, HELP) ? 0 : lost_output();
  }
  if (!check_settings() || !check_standard_names()) return failed();
  // A compile reads the source "-" and a header "-" that it checks as it
  // reads the empty name: from standard input.
  const bool compiling = !settings().dump_mode && !settings().decompile_mode && settings().compare_old == nullptr;
  if (compiling && standard(settings().source_name)) settings_edit().source_name = "";
  if (!name_derive(settings_edit().header_name, cmdline.header_value, settings().source_name, "h")) return failed();
  if (!name_derive(settings_edit().output_name, cmdline.output_value, settings().source_name, "ri")) return failed();
  if (compiling && !settings().new_header && standard(settings().header_name)) settings_edit().header_name[0] = '\0';
  // -compare opens both of its files by the names given, and the old
  // file's header by the name derived from it.
  if (settings().compare_old != nullptr) {
    if (!name_check(settings().compare_old) ||
        !name_derive(settings_edit().old_header_name, cmdline.old_header_value, settings().compare_old, "h"))
      return COMPARE_TROUBLE;
    return compared_status(compare_run());
  }
  if (settings().decompile_mode) return decompile_run() ? printed_status() : 1;
  // With -h and -o both given the source name was not looked at yet; a
  // compile opens it whole.
  if (!settings().dump_mode && !name_check(settings().source_name)) return 1;
  if (settings().dump_mode) {
    resfile_dump();
    return 1;
  }
  return compile_status();
}
