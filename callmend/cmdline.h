// The command line of callmend and the run it chooses.
//
// Operations: callmend_main.
#pragma once

// Exit statuses of a run.
constexpr int CALLMEND_DONE = 0;    // the run did its job
constexpr int CALLMEND_FAILED = 1;  // the usage text or an error was printed

// Runs callmend on its arguments and returns its exit status; nothing in
// callmend ends the process itself.
int callmend_main(int argc, char** argv);
