// Where an include file is looked for: by its name from the current
// directory, then beside the file that holds the include statement, then in
// each directory given with -i, in order. Each place is tried by the rules
// of every file that is read (file_open): the exact name first, then the
// target system's spelling. A caller that compiles for another directory (a
// language server for its workspace folder) names a base directory, which
// stands for the current one: every relative name and directory is taken
// from there. The places tried are kept, in order, for the report of a
// file that none of them holds.
//
// Operations: include_path_open, include_path_tries, include_path_tried.
#pragma once

// What a place tried was.
enum IncludePlace : unsigned char {
  INCLUDE_AS_WRITTEN,  // the name from the current directory (or the base)
  INCLUDE_BESIDE,      // the directory of the including file
  INCLUDE_DIR,         // a directory given with -i
};

// Opens the include file name from the current directory (or from base when
// it is not nullptr), else in the directory of including and then in the -i
// directories; its handle (file_opened_name tells the path that was
// opened), or a negative result when none holds it. An absolute name is
// only tried as it stands; a place that is the current directory (already
// tried) or whose path would pass the longest path is not tried. Each place
// is opened in mode (file.h): FILE_READ_ONLY, or FILE_READ_REGULAR where
// only a regular file may be read.
int include_path_open(const char* name, const char* including, const char* base, int mode);
// How many places the last include_path_open tried.
int include_path_tries();
// The path of the place tried i-th (from 0) by the last include_path_open
// of name, which must be given again, and into *kind what the place was;
// valid until the next call of this module.
const char* include_path_tried(int i, const char* name, IncludePlace* kind);
