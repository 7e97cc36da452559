// The settings the client sends (initializationOptions, and
// workspace/didChangeConfiguration), checked member by member: a member of
// the wrong type, an unknown configuration letter, more include
// directories than a compile takes and a charset that names no code page
// are each named in a message and left out; the other members apply. A
// header that is not a regular file is named too: it stays set, and the
// compiles do not read it. Members the server does not know (a client's
// own, such as the path of the server) are passed over.
//
// Operations: options_read.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis.h"

// Applies the valid members of options to settings; the messages about
// those left out, in order.
std::vector<std::string> options_read(const nlohmann::json& options, CheckSettings* settings);
