// The editor features over the findings of a compile: hover, definition,
// references, the outline, completion and rename. Each works on a compile
// that read the document (its file Analysis::document) at a byte offset of
// the document (hover on all of its compiles of one source, definition,
// references and rename on all of them) and answers in the protocol's
// JSON; places are given in UTF-8 bytes or UTF-16 units as the client
// chose.
//
// Operations: feature_hover, feature_definition, feature_references,
// feature_symbols, feature_completion, feature_prepare_rename,
// feature_rename, feature_range, label_name_problem.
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
// The definition of the label or include file at offset in the compiles,
// or null; a label that the configurations define in different places has
// each.
nlohmann::json feature_definition(const std::vector<const Analysis*>& all, size_t offset, bool utf8);
// The uses (and with declaration the definitions) of the label at offset,
// in every compile.
nlohmann::json feature_references(const std::vector<const Analysis*>& all, size_t offset, bool declaration,
                                  bool utf8);
// The tables with their entries, and the glyphs, of the document.
nlohmann::json feature_symbols(const Analysis& a, bool utf8);
// What may stand at offset: keywords, labels, aliases or caret escapes.
nlohmann::json feature_completion(const Analysis& a, size_t offset, bool utf8);
// The range of the label at offset and its name, for a rename to begin
// there; false with the reason in *error when no rename can begin there (a
// keyword, a number, no label, a use the source does not spell out).
bool feature_prepare_rename(const std::vector<const Analysis*>& all, size_t offset, bool utf8,
                            nlohmann::json* result, std::string* error);
// The edits that rename the label at offset to name in every compile,
// exactly its characters; false with the reason in *error when it cannot be
// renamed so: the reasons of feature_prepare_rename, a name that is no
// label or reads as a number, one defined already.
bool feature_rename(const std::vector<const Analysis*>& all, size_t offset, const std::string& name, bool utf8,
                    nlohmann::json* edit, std::string* error);
// Why name cannot be a label, or empty when it can.
std::string label_name_problem(const std::string& name);
