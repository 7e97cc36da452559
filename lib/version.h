// The version-and-credits block that both programs' usage texts end with.
#pragma once

inline constexpr const char VERSION_BLOCK[] =
    "Version 2.4.0\n"
    "Resource and executable tools for the target system.\n";
