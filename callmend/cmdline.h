// The command line of callmend and the run it chooses.
//
// Operations: callmend_main.
#pragma once

// Runs callmend on its arguments; returns the exit status of a completed run
// (errors end the program through sys_exit).
int callmend_main(int argc, char** argv);
