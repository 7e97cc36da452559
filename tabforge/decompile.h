// tabforge -decompile: prints a source text that compiles back to exactly
// the resource file, and with -new to the header file that was read with
// it, after proving so by compiling the text in memory.
//
// Operations: decompile_run.
#pragma once

// The compile that proves the source, given by the driver: compiles length
// bytes of text held in memory, named name in messages, keeping the image
// and the header lines of -new in memory; true when the whole source
// compiled.
using DecompileCompileFn = bool (*)(const char* name, const char* text, int length);
// The header lines that the last such compile kept, and their length.
using DecompileHeaderFn = const char* (*)(int* length);

// Reads the resource file and header file named by the settings and prints
// the source, once compile has shown that it rebuilds them; true when it
// printed one, false after reporting why not.
bool decompile_run(DecompileCompileFn compile, DecompileHeaderFn compiled_header);
