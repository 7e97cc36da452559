// What a build tool needs of a compile: the dependency file (-deps),
// outputs replaced whole and left untouched when their bytes stay the same
// (-ifchanged), warnings that fail the compile (-strict) and outputs that
// never overwrite another file of the compile. The compile pipeline and
// the driver call these around every compile; the pieces live in depfile,
// output_files, strict and distinct.
//
// Operations: buildopt_reset, buildopt_start, buildopt_finish, buildopt_end.
#pragma once

#include "file.h"

// Starts a compile afresh (compile_reset calls it): no files recorded, no
// replacement of an output left, no dependency file watched for.
void buildopt_reset();
// The first step of a compile once the source is open (source its
// identity, nullptr when it cannot be told), before any file is created:
// false, after its report, when an output would be another file of the
// compile (distinct.h).
bool buildopt_start(const FileId* source);
// The last step of a compile that went well, before its summary line:
// false, after its report, when -strict finds warnings or the dependency
// file cannot be written.
bool buildopt_finish();
// Ends a compile whose outcome is ok. When it failed: without -ifchanged
// puts what each output got in its place (output_files.h), with it drops the
// new outputs; then removes the dependency file. Returns ok.
bool buildopt_end(bool ok);
