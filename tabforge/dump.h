// The -dump listing of a resource file, through the loader (loader.h).
//
// Operations: resfile_dump.
#pragma once

// Lists the resource file named by the settings' output name.
void resfile_dump();
