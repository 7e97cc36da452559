// The two requests that both programs answer the same way: --help and
// --version, spelled exactly so (not ignoring case, unlike the options),
// whose printed text is the run's whole job.
//
// Operations: info_request, info_print.
#pragma once

// What an argument asks for.
enum InfoRequest : unsigned char {
  INFO_NONE,     // any other argument
  INFO_HELP,     // --help: the program's help text
  INFO_VERSION,  // --version: the version block
};

// The request that arg spells; INFO_NONE for any other argument.
InfoRequest info_request(const char* arg);
// Prints on standard output the help text (help_format, a format with one
// %s for the version block) or the version block, and writes it out; true
// when all of it went out, false when standard output lost any of it (the
// caller reports that in its own way).
bool info_print(InfoRequest request, const char* help_format);
