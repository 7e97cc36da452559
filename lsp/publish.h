// The diagnostics of a document as the editor is sent them: those of every
// compile of the document (one per source that includes it and
// configuration), each once, with the configurations that give it named
// when not all of those checked do. A diagnostic stands where its compile
// placed it in the document; one in an include file of a document that is
// the compile's source stands at the include statement, with its place in
// the include file as related information; one in another file of a compile
// of an include file belongs to that file and is left out here. A message
// about another file (the header) stands at the item the compile was at,
// its file and line in front. Each note of a diagnostic follows as related
// information at its own place (in whichever file of the compile it is);
// a note without a place, or in a file the compile did not read (the
// header), at the place where the diagnostic stands.
//
// Operations: publish_diagnostics, publish_shown.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "analysis.h"

// A diagnostic as the document shows it, with the diagnostics of the
// compiles that it stands for.
struct ShownDiag {
  nlohmann::json diagnostic;  // as publishDiagnostics sends it
  size_t begin;               // its range in the document's text, in bytes
  size_t end;
  std::vector<std::pair<const Analysis*, const CompileDiag*>> from;  // each compile's that gives it, in order
};

// The parameters of textDocument/publishDiagnostics for the document of
// uri at version, from its compiles.
nlohmann::json publish_diagnostics(const std::string& uri, long long version, const Compiles& compiles, bool utf8);
// The diagnostics of the document, in the order publish_diagnostics sends
// them, each with what it stands for.
std::vector<ShownDiag> publish_shown(const Compiles& compiles, bool utf8);
