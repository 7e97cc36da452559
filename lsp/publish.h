// The diagnostics of a document as the editor is sent them: those of every
// compile of the document (one per source that includes it and
// configuration), each once, with the configurations that give it named
// when not all of those checked do. A diagnostic stands where its compile
// placed it in the document; one in an include file of a document that is
// the compile's source stands at the include statement, with its place in
// the include file as related information; one in another file of a compile
// of an include file belongs to that file and is left out here. A message
// about another file (the header) stands at the item the compile was at,
// its file and line in front.
//
// Operations: publish_diagnostics.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "analysis.h"

// The parameters of textDocument/publishDiagnostics for the document of
// uri at version, from its compiles.
nlohmann::json publish_diagnostics(const std::string& uri, long long version, const Compiles& compiles, bool utf8);
