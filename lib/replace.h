// A file replaced whole: the new content goes to a temporary file in the
// directory of the file it replaces, which is then renamed over it, so that
// whoever reads the file, and a run killed at any moment, sees the old
// content or the new one and never a mix. A name that is a symbolic link
// keeps its link: what the link leads to is replaced. The new file gets the
// permission bits of the old one (a file that is new gets those a creation
// gives), and its owner and group where the process may give them.
//
// Operations: replace_begin, replace_commit, replace_abandon.
#pragma once

#include "path.h"

// One file being replaced; the caller owns it.
struct Replacement {
  char target[PATH_SIZE];  // the file replaced: the name, or what its links lead to
  char temp[PATH_SIZE];    // the temporary file; "" when there is none
  unsigned mode;           // the permission bits the new file gets
};

// Starts replacing name (a regular file, or a name no file has): creates
// the temporary file beside it; its handle, open for writing, or negative
// when it cannot be created or the file is one the process may not write.
int replace_begin(Replacement* r, const char* name);
// Puts the temporary file, closed by the caller, in the place of the file;
// 0, or negative when it could not (the temporary file is then removed).
int replace_commit(Replacement* r);
// Removes the temporary file, if there is one; the file stays as it was.
void replace_abandon(Replacement* r);
