// The server's dispatch of requests and notifications, its documents and
// the publishing of diagnostics.
#include "server.h"

#include <algorithm>
#include <filesystem>

#include "lsp_features.h"
#include "uri.h"

using nlohmann::json;

namespace {

// Error codes of JSON-RPC and of the protocol.
constexpr int PARSE_ERROR = -32700;
constexpr int INVALID_REQUEST = -32600;
constexpr int METHOD_NOT_FOUND = -32601;
constexpr int INVALID_PARAMS = -32602;
constexpr int SERVER_NOT_INITIALIZED = -32002;
constexpr int REQUEST_FAILED = -32803;

// A request whose parameters are not what the method takes.
struct BadParams {
  std::string what;  // what is wrong
};

// Bytes that are not valid UTF-8 are replaced, since the library's default is to throw on them and
// a reply may quote source text.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string error_reply(const json& id, int code, const std::string& message) {
  return dump({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

std::string result_reply(const json& id, const json& result) {
  return dump({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

std::string notify(const std::string& method, const json& params) {
  return dump({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

// Member key of object j, which must be of the type that check accepts.
const json& member(const json& j, const char* key, bool (json::*check)() const, const char* what) {
  // The order of the tests matters: contains is asked of an object, and the const [] may be used
  // just for a key that exists. The result refers into j, so j must outlive it.
  if (!j.is_object() || !j.contains(key) || !(j[key].*check)()) throw BadParams{std::string("missing or bad ") + what};
  return j[key];
}

const std::string& string_member(const json& j, const char* key) {
  return member(j, key, &json::is_string, key).get_ref<const std::string&>();
}

}  // namespace

// The id is null because a frame that could not be read has no request to name.
std::string Server::bad_frame(const std::string& reason) { return error_reply(nullptr, PARSE_ERROR, reason); }

std::vector<std::string> Server::handle(const std::string& body) {
  std::vector<std::string> out;
  // With exceptions turned off, bad JSON comes back as a discarded value, tested next.
  json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) {
    out.push_back(error_reply(nullptr, PARSE_ERROR, "the message is not JSON"));
    return out;
  }
  if (!message.is_object()) {
    out.push_back(error_reply(nullptr, INVALID_REQUEST, "the message is not an object"));
    return out;
  }
  // Whether a usable id is there decides between a request, which is answered, and a notification,
  // which is not.
  bool has_id = message.contains("id") && (message["id"].is_number_integer() || message["id"].is_string());
  bool has_method = message.contains("method") && message["method"].is_string();
  if (!has_method) {
    // A reply to a request of ours (we send none), or nothing at all.
    if (!message.contains("result") && !message.contains("error"))
      out.push_back(error_reply(has_id ? message["id"] : json(nullptr), INVALID_REQUEST, "no method"));
    return out;
  }
  // An id of another type, such as null or 1.5, is refused here; without this the message would
  // run as a notification and its sender would wait for a reply.
  if (message.contains("id") && !has_id) {
    out.push_back(error_reply(nullptr, INVALID_REQUEST, "the id must be a number or a string"));
    return out;
  }
  try {
    if (has_id)
      request(message, &out);
    else
      notification(message, &out);
  } catch (const BadParams& e) {
    // An error in a notification is dropped, as there is no id to answer to.
    if (has_id) out.push_back(error_reply(message["id"], INVALID_PARAMS, e.what));
  } catch (const json::exception& e) {
    // Catches what the JSON library throws on wrong parameters, such as the at() calls in
    // notification for a change range without a start.
    if (has_id) out.push_back(error_reply(message["id"], INVALID_PARAMS, e.what()));
  }
  return out;
}

void Server::request(const json& message, std::vector<std::string>* out) {
  const json& id = message["id"];
  const std::string& method = message["method"].get_ref<const std::string&>();
  // A copy that lives for the whole call; references such as the new name of a rename point into
  // it.
  const json params = message.contains("params") ? message["params"] : json::object();
  if (method == "initialize") {
    if (initialized_) {
      out->push_back(error_reply(id, INVALID_REQUEST, "initialize came twice"));
      return;
    }
    out->push_back(result_reply(id, initialize(params)));
    // Set after initialize has returned, so a call that throws leaves the server uninitialized and
    // the client may try again.
    initialized_ = true;
    return;
  }
  if (!initialized_) {
    out->push_back(error_reply(id, SERVER_NOT_INITIALIZED, "the server is not initialized"));
    return;
  }
  // Also refuses a second shutdown. Of what may still come, exit is a notification and is taken
  // there.
  if (shutdown_) {
    out->push_back(error_reply(id, INVALID_REQUEST, "the server is shutting down"));
    return;
  }
  if (method == "shutdown") {
    shutdown_ = true;
    out->push_back(result_reply(id, nullptr));
    return;
  }
  bool known = method == "textDocument/hover" || method == "textDocument/definition" ||
               method == "textDocument/references" || method == "textDocument/documentSymbol" ||
               method == "textDocument/completion" || method == "textDocument/rename";
  // Settled before the document is looked up, so an unknown method is reported as such and not as
  // one with bad parameters.
  if (!known) {
    out->push_back(error_reply(id, METHOD_NOT_FOUND, "unknown method " + method));
    return;
  }
  Document& doc = document(params);
  if (doc.analyses.empty()) {
    out->push_back(result_reply(id, nullptr));
    return;
  }
  // The first configuration's compile answers every request but hover, which is given all of them.
  const Analysis& a = *doc.analyses[0];
  // Answered before the offset is worked out, because this request carries no position and offset
  // would throw.
  if (method == "textDocument/documentSymbol") {
    out->push_back(result_reply(id, feature_symbols(a, utf8_)));
    return;
  }
  size_t at = offset(doc, params);
  if (method == "textDocument/hover") {
    out->push_back(result_reply(id, feature_hover(doc.analyses, at, utf8_)));
  } else if (method == "textDocument/definition") {
    out->push_back(result_reply(id, feature_definition(a, at, utf8_)));
  } else if (method == "textDocument/references") {
    bool declaration = params.contains("context") && params["context"].is_object() &&
                       params["context"].value("includeDeclaration", false);
    out->push_back(result_reply(id, feature_references(a, at, declaration, utf8_)));
  } else if (method == "textDocument/completion") {
    out->push_back(result_reply(id, feature_completion(a, at, utf8_)));
  } else {
    // This branch is rename because it is the one name left from the list in known. A method added
    // to that list needs its own branch above, or it would be taken for a rename.
    const std::string& name = string_member(params, "newName");
    json edit;
    std::string error;
    if (feature_rename(a, at, name, utf8_, &edit, &error))
      out->push_back(result_reply(id, edit));
    else
      out->push_back(error_reply(id, REQUEST_FAILED, error));
  }
}

void Server::notification(const json& message, std::vector<std::string>* out) {
  const std::string& method = message["method"].get_ref<const std::string&>();
  const json params = message.contains("params") ? message["params"] : json::object();
  // Handled ahead of the state check below, so the client can end the server before initialize and
  // after shutdown.
  if (method == "exit") {
    exited_ = true;
    return;
  }
  if (!initialized_ || shutdown_) return;
  if (method == "textDocument/didOpen") {
    const json& item = member(params, "textDocument", &json::is_object, "textDocument");
    const std::string& uri = string_member(item, "uri");
    // Makes the document, or reuses the one open under this URI, whose text and version are then
    // replaced.
    Document& doc = documents_[uri];
    doc.path = uri_to_path(uri);
    doc.text = string_member(item, "text");
    doc.version = item.value("version", 0LL);
    check(uri, out);
    // Other open documents may include this one and now have to be compiled with its open text.
    check_dependents(uri, out);
  } else if (method == "textDocument/didChange") {
    Document& doc = document(params);
    const json& changes = member(params, "contentChanges", &json::is_array, "contentChanges");
    for (const json& change : changes) {
      const std::string& text = string_member(change, "text");
      // A change without a range carries the whole new text.
      if (!change.contains("range")) {
        doc.text = text;
        continue;
      }
      // Built anew for each change, since the positions of a change count in the text that the
      // changes before it have left.
      LineIndex lines;
      lines.build(&doc.text);
      const json& range = change["range"];
      TextPosition b{range.at("start").at("line").get<int>(), range.at("start").at("character").get<int>()};
      TextPosition e{range.at("end").at("line").get<int>(), range.at("end").at("character").get<int>()};
      size_t from = lines.to_offset(b, utf8_);
      size_t to = lines.to_offset(e, utf8_);
      // The length below is unsigned, so a range given backwards must be turned round first: from
      // 9 and to 4 would otherwise wrap to a huge count.
      if (to < from) std::swap(from, to);
      doc.text.replace(from, to - from, text);
    }
    // The const [] needs the key to exist; the call of document above has already checked it.
    const json& item = params["textDocument"];
    if (item.contains("version") && item["version"].is_number_integer()) doc.version = item["version"].get<long long>();
    std::string uri = string_member(item, "uri");
    check(uri, out);
    check_dependents(uri, out);
  } else if (method == "textDocument/didSave") {
    // Called for its check alone: it throws when the document is not open, before check would
    // create an empty one under that URI.
    document(params);
    std::string uri = string_member(params["textDocument"], "uri");
    check(uri, out);
    check_dependents(uri, out);
  } else if (method == "textDocument/didClose") {
    const json& item = member(params, "textDocument", &json::is_object, "textDocument");
    std::string uri = string_member(item, "uri");
    // The empty list takes the document's diagnostics off the client's display. The erase comes
    // before the dependents are checked, so that their compiles no longer find its open text.
    if (documents_.erase(uri) > 0)
      out->push_back(notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}}));
    check_dependents(uri, out);
  } else if (method == "workspace/didChangeConfiguration") {
    json settings = params.contains("settings") ? params["settings"] : json::object();
    // Takes the settings either under "tabforge" or bare.
    if (settings.is_object() && settings.contains("tabforge")) settings = settings["tabforge"];
    read_settings(settings);
    for (auto& entry : documents_) check(entry.first, out);
  }
  // Other notifications ($/cancelRequest, $/setTrace, initialized) need nothing.
}

json Server::initialize(const json& params) {
  // UTF-8 positions when the client offers them, else the default UTF-16.
  const json* encodings = nullptr;
  if (params.contains("capabilities") && params["capabilities"].is_object()) {
    const json& caps = params["capabilities"];
    if (caps.contains("general") && caps["general"].is_object() && caps["general"].contains("positionEncodings"))
      encodings = &caps["general"]["positionEncodings"];
  }
  if (encodings != nullptr && encodings->is_array())
    for (const json& e : *encodings)
      if (e == "utf-8") utf8_ = true;
  // The first workspace folder is preferred, then rootUri, then rootPath. When none is a string,
  // or the path comes out empty, the current directory is used.
  std::string root;
  if (params.contains("workspaceFolders") && params["workspaceFolders"].is_array() &&
      !params["workspaceFolders"].empty() && params["workspaceFolders"][0].is_object() &&
      params["workspaceFolders"][0].contains("uri") && params["workspaceFolders"][0]["uri"].is_string())
    root = uri_to_path(params["workspaceFolders"][0]["uri"].get<std::string>());
  else if (params.contains("rootUri") && params["rootUri"].is_string())
    root = uri_to_path(params["rootUri"].get<std::string>());
  else if (params.contains("rootPath") && params["rootPath"].is_string())
    root = params["rootPath"].get<std::string>();
  std::error_code ec;
  settings_.workspace = root.empty() ? std::filesystem::current_path(ec).string() : root;
  if (params.contains("initializationOptions")) read_settings(params["initializationOptions"]);
  json sync = {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}};
  // Tells the client which unit was chosen above; all later positions, in both directions, are
  // counted in it.
  json caps = {{"positionEncoding", utf8_ ? "utf-8" : "utf-16"},
               {"textDocumentSync", sync},
               {"hoverProvider", true},
               {"definitionProvider", true},
               {"referencesProvider", true},
               {"documentSymbolProvider", true},
               {"completionProvider", {{"triggerCharacters", {"^", "/", "?", "!"}}}},
               {"renameProvider", true}};
  return {{"capabilities", caps}, {"serverInfo", {{"name", "tabforge-lsp"}, {"version", "2.4.0"}}}};
}

// A key that is absent leaves its setting as it was, so a client can send just what changed.
void Server::read_settings(const json& o) {
  if (!o.is_object()) return;
  if (o.contains("configurations")) {
    std::string letters;
    // Collects letters in small form, once each and in the order given: "BaB" becomes "ba", and
    // other characters are dropped. From an array, one character of each string is taken, so ["b",
    // "a2"] also gives "ba".
    auto take = [&](const std::string& s) {
      for (char c : s) {
        char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (l >= 'a' && l <= 'z' && letters.find(l) == std::string::npos) letters += l;
      }
    };
    const json& c = o["configurations"];
    if (c.is_string()) take(c.get<std::string>());
    if (c.is_array())
      for (const json& e : c)
        if (e.is_string()) take(e.get<std::string>().substr(0, 1));
    // May be empty, which makes check find the letters from the selectors in the text.
    settings_.configurations = letters;
  }
  auto text = [&](const char* key, bool* has, std::string* value) {
    // A key that is present but not a string, such as null, clears the setting; an absent one
    // keeps it.
    if (!o.contains(key)) return;
    *has = o[key].is_string();
    *value = *has ? o[key].get<std::string>() : "";
  };
  text("codePage", &settings_.has_code_page, &settings_.code_page);
  text("language", &settings_.has_language, &settings_.language);
  bool has_header = false;
  text("header", &has_header, &settings_.header);
  if (o.contains("includeDirectories") && o["includeDirectories"].is_array()) {
    // A new list replaces the old one instead of adding to it, and what goes past 32 directories
    // is left out.
    settings_.include_dirs.clear();
    for (const json& d : o["includeDirectories"])
      if (d.is_string() && settings_.include_dirs.size() < 32) settings_.include_dirs.push_back(d.get<std::string>());
  }
  if (o.contains("warn") && o["warn"].is_boolean()) settings_.warn = o["warn"].get<bool>();
}

Document& Server::document(const json& params) {
  const json& item = member(params, "textDocument", &json::is_object, "textDocument");
  // Uses find and not [], so that asking about an unknown URI does not create a document.
  auto it = documents_.find(string_member(item, "uri"));
  if (it == documents_.end()) throw BadParams{"the document is not open"};
  return it->second;
}

size_t Server::offset(const Document& doc, const json& params) const {
  const json& p = member(params, "position", &json::is_object, "position");
  TextPosition pos{member(p, "line", &json::is_number_integer, "line").get<int>(),
                   member(p, "character", &json::is_number_integer, "character").get<int>()};
  // Needs at least one analysis; request makes sure of that before it calls here. The lines are
  // those of the text that was compiled, which the features' offsets refer to.
  return doc.analyses[0]->files[0]->lines.to_offset(pos, utf8_);
}

void Server::check(const std::string& uri, std::vector<std::string>* out) {
  Document& doc = documents_[uri];
  // Lets a compile read an include file from the editor's text when that file is open too; nullptr
  // tells that it is not.
  OpenText open_text = [this](const std::string& path) -> const std::string* {
    for (const auto& entry : documents_)
      if (entry.second.path == path) return &entry.second.text;
    return nullptr;
  };
  doc.analyses.clear();
  std::string letters = settings_.configurations;
  if (letters.empty()) {
    // The letters the selectors of the document and its includes name.
    auto first = analyze(doc.path, doc.text, selector_letters({&doc.text})[0], settings_, open_text);
    // These point into the files that first owns, so first must not be moved before
    // selector_letters has read them.
    std::vector<const std::string*> texts;
    for (const auto& f : first->files) texts.push_back(&f->text);
    letters = selector_letters(texts);
    // Copied out because first is moved from in the loop below, after which its config could no
    // longer be read. If the letters come to "ab" and kept is 'b', 'a' is compiled anew and the
    // compile for 'b' is reused.
    const char kept = first->config;
    if (letters.find(kept) != std::string::npos) {
      // Its compile is kept, in its place among the letters.
      std::vector<std::unique_ptr<Analysis>> all;
      for (char c : letters)
        all.push_back(c == kept ? std::move(first) : analyze(doc.path, doc.text, c, settings_, open_text));
      doc.analyses = std::move(all);
      out->push_back(notify("textDocument/publishDiagnostics", publish(uri, doc)));
      return;
    }
  }
  // Compiles each letter when the settings name them, or when the first compile's letter is not
  // among those found.
  for (char c : letters) doc.analyses.push_back(analyze(doc.path, doc.text, c, settings_, open_text));
  out->push_back(notify("textDocument/publishDiagnostics", publish(uri, doc)));
}

void Server::check_dependents(const std::string& uri, std::vector<std::string>* out) {
  std::string path = uri_to_path(uri);
  for (auto& entry : documents_) {
    if (entry.first == uri || entry.second.analyses.empty()) continue;
    const Analysis& a = *entry.second.analyses[0];
    // Index 0 is the document itself, so above 0 means that it includes the path. The URI is
    // already a key, so check adds no document during this loop, and as check does not call back
    // here, documents that include each other cause no endless round.
    if (a.file_index(path) > 0) check(entry.first, out);
  }
}

json Server::publish(const std::string& uri, const Document& doc) {
  // Each diagnostic once, with the configurations that give it.
  struct Seen {
    json diagnostic;       // without the configurations
    std::string letters;  // the configurations that give it
  };
  std::vector<Seen> seen;
  std::map<std::string, size_t> index;
  for (const auto& a : doc.analyses) {
    const SourceFile& top = *a->files[0];
    for (const CompileDiag& d : a->diags) {
      int file = a->file_index(d.file);
      std::string message = d.text;
      json related;
      size_t begin = 0, end = 0;
      const SourceFile* place = file >= 0 ? a->files[static_cast<size_t>(file)].get() : nullptr;
      int line = d.line, column = d.column, length = d.length;
      if (place == nullptr) {
        // About another file (the header): at the item the compile was at.
        if (!d.file.empty()) message = d.file + " line " + std::to_string(d.line) + ": " + message;
        file = a->file_index(d.at_file);
        // With no known file at all, the document itself is taken, so place is not null from here
        // on.
        place = file >= 0 ? a->files[static_cast<size_t>(file)].get() : &top;
        line = d.at_line;
        column = d.at_column;
        length = d.at_length;
      }
      if (line > 0) {
        // Columns count from 1. With a line start of 40, column 5 and length 3 the span is 44 to
        // 47; without a column the whole line is marked, and without a line the span stays at the
        // start of the file.
        begin = place->lines.line_start(line) + (column > 0 ? static_cast<size_t>(column - 1) : 0);
        end = column > 0 ? begin + static_cast<size_t>(length > 0 ? length : 1)
                         : place->lines.line_start(line) + place->lines.line_length(line);
        // The end is cut to the text first and the begin to the end after it, which keeps begin <=
        // end <= size.
        end = std::min(end, place->text.size());
        begin = std::min(begin, end);
      }
      json range = feature_range(*place, begin, end, utf8_);
      if (file > 0) {
        // In an include file: shown at the include statement that opened it.
        related = json::array({{{"location", {{"uri", path_to_uri(place->path)}, {"range", range}}},
                                {"message", d.text}}});
        message = std::filesystem::path(place->path).filename().string() + " line " + std::to_string(line) + ": " +
                  message;
        // Stands when no include statement in the document itself opens the file, as when it is
        // included by another include file.
        range = feature_range(top, 0, 0, utf8_);
        for (const IncludeFact& inc : a->includes)
          if (inc.target == file && inc.item >= 0 && a->items[static_cast<size_t>(inc.item)].file == 0) {
            const ItemFact& it = a->items[static_cast<size_t>(inc.item)];
            range = feature_range(top, it.begin, it.end, utf8_);
            break;
          }
      }
      json diagnostic = {
          {"range", range}, {"severity", d.warning ? 2 : 1}, {"source", "tabforge"}, {"message", message}};
      if (!related.is_null()) diagnostic["relatedInformation"] = related;
      // The key is made before configurations are added to the message, so the same finding from
      // two compiles gives the same key and is merged.
      std::string key = dump(diagnostic);
      auto found = index.find(key);
      if (found == index.end()) {
        index[key] = seen.size();
        seen.push_back({diagnostic, std::string(1, a->config)});
      } else if (seen[found->second].letters.find(a->config) == std::string::npos) {
        seen[found->second].letters += a->config;
      }
    }
  }
  json list = json::array();
  for (Seen& s : seen) {
    // Letters are named when not every compile gave the diagnostic. Of the compiles a, b and c,
    // one given by a and c ends in " (configurations a, c)".
    if (s.letters.size() < doc.analyses.size()) {
      std::string which = s.letters.size() == 1 ? " (configuration " : " (configurations ";
      for (size_t i = 0; i < s.letters.size(); i++) which += (i > 0 ? ", " : "") + std::string(1, s.letters[i]);
      s.diagnostic["message"] = s.diagnostic["message"].get<std::string>() + which + ")";
    }
    list.push_back(s.diagnostic);
  }
  return {{"uri", uri}, {"version", doc.version}, {"diagnostics", list}};
}
