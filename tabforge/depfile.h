// The dependency file (-deps): after a compile that succeeded, a rule in
// make syntax with the resource file (and the header file with -new) as
// its targets and the source, every include file as it was opened and the
// verified header file as its prerequisites, then an empty rule for each
// include file, so that make and ninja rebuild when any of them changes
// and a deleted include file does not stop them. The targets are named as
// given; each prerequisite is named as the file that was opened (the reader
// and the header checker hand the name over), and one relative to the
// working directory is written with that directory in front. Only names
// that make and ninja both read back as that one name are written.
//
// Operations: deps_reset, deps_note_source, deps_note_include,
// deps_note_header, deps_write, deps_remove.
#pragma once

// Forgets the include files of an earlier compile.
void deps_reset();
// Records the name under which the source was opened.
void deps_note_source(const char* name);
// Records the name under which the header file to verify was opened.
void deps_note_header(const char* name);
// Records an include file that has just been opened (once per name).
void deps_note_include(const char* name);
// Writes the dependency file named by -deps, if any, as an output
// (output_files.h), so that -ifchanged replaces it whole; false after a report.
bool deps_write();
// Removes the dependency file named by -deps, if any, when it is a regular
// file of its own (never a link, a device, a pipe or another file of the
// compile): a failed compile leaves none. With -ifchanged it stays, as the
// outputs it describes do.
void deps_remove();
