// The formatting of a document: the layout of tabforge -format (canon.h),
// with its proof, of the text as the editor has it, whole or the
// statements that a range touches. The proof's compiles run with the
// document's settings (code page, language, charset, include directories)
// and find and read include files as the server's own compiles do: from
// the workspace folder, an open document's text in place of its file's.
// The new text comes back as one edit of the protocol, in the client's
// units; a text already laid out gives none, and one the layout refuses
// gives the reason as -format says it.
//
// Operations: format_edits.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "analysis.h"

// The TextEdit list that lays out the text of the document at path (all
// of it when begin is -1, else the statements that the bytes begin to end
// touch); an empty list when it is laid out. Null when the layout is
// refused, with "Cannot format NAME: REASON." in *refusal.
nlohmann::json format_edits(const std::string& path, const std::string& text, long begin, long end,
                            const CheckSettings& settings, const OpenText& open_text, bool utf8,
                            std::string* refusal);
