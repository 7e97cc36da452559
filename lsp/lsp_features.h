// The editor features over the findings of a compile: hover, definition,
// references, the outline, completion, rename, inlay hints, semantic
// tokens, folding, highlights, document links, the symbols of the
// workspace and the quick fixes. Each works on a compile that read the document (its file
// Analysis::document) at a byte offset of the document (hover and inlay
// hints on all of its compiles of one source, definition, references,
// highlights and rename on all of them) and answers in the protocol's
// JSON; places are given in UTF-8 bytes or UTF-16 units as the client
// chose.
//
// Operations: feature_hover, feature_definition, feature_references,
// feature_symbols, feature_completion, feature_prepare_rename,
// feature_rename, feature_range, label_name_problem, feature_label_hover,
// feature_label_by_place, feature_entry_end, feature_alias_definition,
// feature_inlay_hints, feature_semantic_tokens, feature_folding,
// feature_highlights, feature_is_keyword, feature_begins_statement,
// feature_links, feature_workspace_symbols, feature_code_actions.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "analysis.h"
#include "workspace.h"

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
// The hover of label l of compile owner, with what every compile of all
// (one source's) makes of it: once when they agree, else one paragraph per
// configuration.
nlohmann::json feature_label_hover(const std::vector<const Analysis*>& all, const Analysis& owner,
                                   const LabelFact& l);
// The label that the item of file path at begin defines in a, or nullptr.
const LabelFact* feature_label_by_place(const Analysis& a, const std::string& path, size_t begin);
// The last item of the value of the entry whose label is label_item (its
// alternatives included); label_item itself when it has none.
int feature_entry_end(const Analysis& a, int label_item);
// The definition of the glyph that the alias escape (^/ or ^?) at offset
// names, or null.
nlohmann::json feature_alias_definition(const Analysis& a, size_t offset, bool utf8);
// The inlay hints between the byte offsets begin and end of the document,
// from its compiles of one source, the first first: each label's number,
// each entry's size.
nlohmann::json feature_inlay_hints(const std::vector<const Analysis*>& all, size_t begin, size_t end, bool utf8);
// The legend and the requests taken, as initialize advertises them.
extern const char SEMANTIC_OPTIONS[];
// The semantic tokens between the byte offsets begin and end of the
// document, in the protocol's relative encoding.
nlohmann::json feature_semantic_tokens(const Analysis& a, size_t begin, size_t end, bool utf8);
// The folding ranges of the document: its statements, its comment blocks.
nlohmann::json feature_folding(const Analysis& a);
// Every place of the document that names the label at offset in the
// compiles: where they define it and where they use it.
nlohmann::json feature_highlights(const std::vector<const Analysis*>& all, size_t offset, bool utf8);
// True when item is a word that the parser took as a keyword in the state
// it stood in (a selector is none).
bool feature_is_keyword(const ItemFact& it);
// True when item is a keyword that begins a statement.
bool feature_begins_statement(const ItemFact& it);
// The links of the document's include statements to the files they open.
nlohmann::json feature_links(const Analysis& a, bool utf8);
// The labels of lists that query matches as a fuzzy prefix, each place once.
nlohmann::json feature_workspace_symbols(const std::string& query,
                                         const std::vector<const std::vector<LabelSymbol>*>& lists, bool utf8);
// Compiles the source of compile a again as a was compiled (its
// configuration and settings), with text in place of the text of its file
// file; nullptr when it cannot.
using Recompile = std::function<std::unique_ptr<Analysis>(const Analysis& a, int file, const std::string& text)>;
// The quick fixes (CodeAction, kind "quickfix") of the diagnostics of the
// document's compiles that touch the byte span begin to end of the
// document, in the order of the diagnostics: each fix-it of the core as an
// edit (the preferred one where a diagnostic has one alone), else, for a
// label not found, a new entry that defines it before its use, when the
// text with it compiled again (recompile) finds the label and does not
// stop at a definition of it further on. None when only (the client's
// filter of kinds, or nullptr for none) takes no quickfix.
nlohmann::json feature_code_actions(const Compiles& compiles, size_t begin, size_t end,
                                    const std::vector<std::string>* only, bool utf8, const Recompile& recompile);
