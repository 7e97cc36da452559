// Skip selectors: a token of "_", "?" or "!" followed by configuration
// letters or "*", which picks what belongs to the configuration compiled.
//
// Operations: selector_match.
#pragma once

// Evaluates a skip selector against the configuration of the settings:
// true with *not_selected set or clear; false after reporting a bad
// character.
bool selector_match(const char* token, bool* not_selected);
