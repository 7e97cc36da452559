// Skip selectors: a token of "_", "?" or "!" followed by configuration
// letters or "*", which picks what belongs to the configuration compiled.
//
// Operations: selector_match, selector_seen, selector_passed_over,
// selector_letters.
#pragma once

#include <cstdint>

// Evaluates a skip selector against the configuration of the settings:
// true with *not_selected set or clear; false after reporting a bad
// character.
bool selector_match(const char* token, bool* not_selected);
// A skip selector token met, examined or dropped unexamined: for -warn and
// the observer (events.h), the configurations it names.
void selector_seen(const char* token);
// A token that the parse passes over unexamined (a value or a list element
// that a selector drops, a list dropped whole): a skip selector among them
// is met as any other is (selector_seen).
void selector_passed_over(const char* token);
// The configurations a skip selector token names: bit c - 'a' for each
// letter c after its first character.
uint32_t selector_letters(const char* token);
