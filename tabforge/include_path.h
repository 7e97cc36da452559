// Where an include file is looked for when it does not open from the
// current directory: beside the file that holds the include statement, then
// in each directory given with -i, in order. Each place is tried by the
// rules of every file that is read (file_open): the exact name first, then
// the target system's spelling.
//
// Operations: include_path_open.
#pragma once

// Opens the include file name in the directory of including and then in the
// -i directories; its handle (file_opened_name tells the path that was
// opened), or a negative result when none holds it. An absolute name is not
// looked for, nor a place that is the current directory (already tried) or
// whose path would pass the longest path.
int include_path_open(const char* name, const char* including);
