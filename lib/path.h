// Names as the target system reads them. Sources and map files come from a
// system where letter case in file names does not matter and `\` separates
// directories. A file that does not open by its exact name is looked for
// again: `\` counts as a separator like `/`, and each part of the path is
// matched to a directory entry that differs from it only in ASCII letter
// case, when exactly one does. A part that exists exactly is always taken,
// even when entries differing only in case exist beside it.
//
// Operations: path_match, path_retry_name.
#pragma once

// Size of a path with its terminator: the longest path the platform takes
// (4095 bytes) and one more.
constexpr int PATH_SIZE = 4096;

// Writes into found (PATH_SIZE bytes) the path of the entry that name
// designates in directory dir read as above: dir as it stands (empty for
// the current directory; not used when name is absolute), then each part of
// name as it is spelled on disk, joined by "/". Empty parts are dropped,
// "." and ".." are kept as they are and a trailing separator stays. False
// when a part matches no entry or several, when the name is empty, or when
// the path would not fit.
bool path_match(char* found, const char* dir, const char* name);

// The name to open instead of name after opening name failed with error:
// path_match's result in the current directory when the error says no file
// has that name and the match found a different spelling; nullptr
// otherwise. Held until the next call; errno is left as it was.
const char* path_retry_name(const char* name, int error);
