// The entry of tabforge: the command line and the compile driver.
//
// Operations: tabforge_main, compile_source.
#pragma once

// Runs tabforge on its argument vector; the process exit status, 0 or 1.
int tabforge_main(int argc, char** argv);
// Compiles the source named in the settings; true when the whole source
// compiled and the resource file was written.
bool compile_source();
