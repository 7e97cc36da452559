// tabforge -decompile: prints a source text that compiles back to exactly
// the resource file, and with -new to the header file that was read with
// it, after proving so by compiling the text in memory.
//
// Operations: decompile_run.
#pragma once

// Reads the resource file and header file named by the settings and prints
// the source, once a compile in memory has shown that it rebuilds them;
// true when it printed one, false after reporting why not.
bool decompile_run();
