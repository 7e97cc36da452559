// The editor features over the findings of a compile: hover, definition,
// references, the outline, completion and rename. Each works on a compile
// that read the document (its file Analysis::document) at a byte offset of
// the document (hover on all of its compiles) and answers in the protocol's
// JSON; places are given in UTF-8 bytes or UTF-16 units as the client
// chose.
//
// Operations: feature_hover, feature_definition, feature_references,
// feature_symbols, feature_completion, feature_rename, feature_range,
// label_name_problem.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "analysis.h"

// The protocol range of a byte span of file.
nlohmann::json feature_range(const SourceFile& file, size_t begin, size_t end, bool utf8);
// The hover at offset of the document, or null, from its compiles of one
// source, the first first; a label's shows what each configuration makes of
// it when they differ.
nlohmann::json feature_hover(const std::vector<const Analysis*>& all, size_t offset, bool utf8);
// The definition of the label or include file at offset, or null.
nlohmann::json feature_definition(const Analysis& a, size_t offset, bool utf8);
// The uses (and with declaration the definition) of the label at offset.
nlohmann::json feature_references(const Analysis& a, size_t offset, bool declaration, bool utf8);
// The tables with their entries, and the glyphs, of the document.
nlohmann::json feature_symbols(const Analysis& a, bool utf8);
// What may stand at offset: keywords, labels, aliases or caret escapes.
nlohmann::json feature_completion(const Analysis& a, size_t offset, bool utf8);
// The edits that rename the label at offset to name; false with the reason
// in *error when it cannot be renamed so.
bool feature_rename(const Analysis& a, size_t offset, const std::string& name, bool utf8, nlohmann::json* edit,
                    std::string* error);
// Why name cannot be a label, or empty when it can.
std::string label_name_problem(const std::string& name);
