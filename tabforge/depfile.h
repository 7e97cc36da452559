// The dependency file (-deps): after a compile that succeeded, a rule in
// make syntax with the resource file (and the header file with -new) as
// its targets and the source, every include file as it was opened and the
// verified header file as its prerequisites, then an empty rule for each
// include file, so that make and ninja rebuild when any of them changes
// and a deleted include file does not stop them. The targets are named as
// given; a prerequisite named relative to the working directory is written
// with that directory in front.
//
// Operations: deps_reset, deps_note_include, deps_write, deps_remove.
#pragma once

// Forgets the include files of an earlier compile.
void deps_reset();
// Records an include file that has just been opened (once per name).
void deps_note_include(const char* name);
// Writes the dependency file named by -deps, if any; false after a report.
bool deps_write();
// Removes the dependency file named by -deps, if any: a failed compile
// leaves none.
void deps_remove();
