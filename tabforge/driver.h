// The entry of tabforge: the command line, its checks and the derived file
// names, then the listing, the decompiler or a compile.
//
// Operations: tabforge_main.
#pragma once

// Runs tabforge on its argument vector; the process exit status, 0 or 1.
int tabforge_main(int argc, char** argv);
