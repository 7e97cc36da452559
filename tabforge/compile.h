// The compile pipeline, shared by a compile of the command line and the
// in-memory compiles of -decompile: one call resets the state of every
// module of a compile, one token loop feeds the parser, and a compile either
// writes the output files and prints the summary line or keeps its image and
// header lines in memory.
//
// Operations: compile_source, compile_reset, compile_memory,
// compile_memory_header.
#pragma once

// Compiles the source named in the settings; true when the whole source
// compiled and the resource file was written.
bool compile_source();
// Resets the state of a compile in every module (reader, parser, labels,
// header, glyphs and lists, image, the build options' include names and
// compared outputs, and the warnings counted), so that a next compile in
// the same process starts afresh. The settings are left as they are.
void compile_reset();
// Compiles length bytes of source text held in memory, named name in
// messages, into the image and (with -new) header lines in memory, writing
// no file and printing no summary; true when the whole source compiled.
bool compile_memory(const char* name, const char* text, int length);
// The header lines that the last compile_memory wrote with -new, and their
// length in bytes.
const char* compile_memory_header(int* length);
