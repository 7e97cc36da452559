// The files of a compile kept apart, so that no output destroys another
// file of it: before anything is created, the header file (with -new), the
// resource file and the dependency file must each be another file than the
// source, the resource file another than the header file, and the
// dependency file none of the three; an include file that turns out to be
// the header file being written, the resource file or the dependency file
// stops the compile, and that output then never replaces it. Files are told
// apart by identity (file_identify), so a link or another spelling of a
// name counts as that file, a link that leads nowhere yet as the file it
// would make. Only a regular file, or a name no file has yet, can be shared: a
// device or a pipe (/dev/null for two outputs) is no file to destroy.
//
// Operations: distinct_reset, distinct_check, distinct_include,
// distinct_deps_ours.
#pragma once

#include "file.h"

// Forgets what an earlier compile knew: no dependency file to watch for.
void distinct_reset();
// Checks the names of the compile against each other and against the
// source (source: its identity, nullptr when it cannot be told), before
// anything is created; false after
// "Output file '%s' is also the source file.", "... is also the header
// file." or "Dependency file '%s' is also an input or output of the
// compile.".
bool distinct_check(const FileId* source);
// Checks an include file just opened on handle; false after "Output file
// '%s' is also the include file." when it is the header file of -new or the
// resource file (which then keeps its old file, outfile_keep_old), or after
// the dependency file's message when it is that.
bool distinct_include(int handle);
// False once the dependency file was found to be another file of the
// compile: then it is neither written nor removed.
bool distinct_deps_ours();
