// File URIs of the protocol and the paths they name.
//
// Operations: uri_to_path, path_to_uri.
#pragma once

#include <string>

// The path of a "file://" URI, percent escapes decoded; any other URI is
// its own path (an editor's unsaved buffer, for one).
std::string uri_to_path(const std::string& uri);
// The "file://" URI of an absolute path; a name that is not absolute is
// taken to be a URI already.
std::string path_to_uri(const std::string& path);
