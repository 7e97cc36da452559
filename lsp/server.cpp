// The server's dispatch table and its handlers, its documents, and the
// checks of a document in the sources that include it.
#include "server.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "formatting.h"
#include "lsp_features.h"
#include "options.h"
#include "publish.h"
#include "uri.h"
#include "version.h"

using nlohmann::json;

namespace {

// Error codes of JSON-RPC and of the protocol.
constexpr int PARSE_ERROR = -32700;
constexpr int INVALID_REQUEST = -32600;
constexpr int METHOD_NOT_FOUND = -32601;
constexpr int INVALID_PARAMS = -32602;
constexpr int SERVER_NOT_INITIALIZED = -32002;
constexpr int REQUEST_FAILED = -32803;

// The types of window/showMessage for an error and a warning.
constexpr int MESSAGE_ERROR = 1;
constexpr int MESSAGE_WARNING = 2;
// The kind of a workspace/didChangeWatchedFiles change for a file created.
constexpr int FILE_CREATED = 1;
// Largest source read from the disk to check an include file in.
constexpr size_t SOURCE_FILE_MAX = size_t{64} << 20;

// A request that the server refuses: the error reply's code and message.
struct Refusal {
  int code;
  std::string what;
};

// A request whose parameters are not what the method takes.
Refusal bad_params(const std::string& what) { return {INVALID_PARAMS, what}; }

// Bytes that are not valid UTF-8 are replaced, since the library's default is to throw on them and
// a reply may quote source text.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string error_reply(const json& id, int code, const std::string& message) {
  return dump({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

std::string result_reply(const json& id, const json& result) {
  return dump({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

// Member key of object j, which must be of the type that check accepts.
const json& member(const json& j, const char* key, bool (json::*check)() const, const char* what) {
  if (!j.is_object() || !j.contains(key) || !(j[key].*check)()) throw bad_params(std::string("missing or bad ") + what);
  return j[key];
}

const std::string& string_member(const json& j, const char* key) {
  return member(j, key, &json::is_string, key).get_ref<const std::string&>();
}

// The value at pointer of j, or null when there is none.
json at_pointer(const json& j, const char* pointer) {
  json::json_pointer p(pointer);
  return j.contains(p) ? j[p] : json();
}

// The version number of lib/version.h's block ("Version 2.4.0" and more).
std::string version_number() {
  const std::string block = VERSION_BLOCK;
  const std::string word = "Version ";
  return block.substr(word.size(), block.find('\n') - word.size());
}

}  // namespace

// One method of the protocol.
struct Server::Method {
  const char* name;                                 // as the protocol names it
  bool request;                                     // a request (answered); else a notification
  bool any_time;                                    // taken before initialize and after shutdown too
  json (Server::*handler)(const json& params);      // a request's result; null for a notification
  const char* capability;                           // a JSON pointer into the capabilities advertised, or nullptr
  const char* advertised;                           // the JSON text advertised there
  const char* dynamic;                              // a JSON pointer into the client's capabilities: true when
                                                    // it takes a registration of this method, or nullptr
  const char* register_options;                     // the JSON text of that registration's options
  const char* offered = nullptr;                    // a JSON pointer into the client's capabilities: the
                                                    // capability is advertised only when it is true there
};

// Every method the server takes. A method is added as one row here and its
// handler; initialize advertises what the rows name, and initialized
// registers the rows the client can take registrations for.
const Server::Method Server::METHODS[] = {
    {"initialize", true, true, &Server::on_initialize, nullptr, nullptr, nullptr, nullptr},
    {"initialized", false, false, &Server::on_initialized, nullptr, nullptr, nullptr, nullptr},
    {"shutdown", true, false, &Server::on_shutdown, nullptr, nullptr, nullptr, nullptr},
    {"exit", false, true, &Server::on_exit, nullptr, nullptr, nullptr, nullptr},
    {"textDocument/didOpen", false, false, &Server::on_did_open, "/textDocumentSync/openClose", "true", nullptr,
     nullptr},
    {"textDocument/didChange", false, false, &Server::on_did_change, "/textDocumentSync/change", "2", nullptr,
     nullptr},
    {"textDocument/didSave", false, false, &Server::on_did_save, "/textDocumentSync/save", R"({"includeText":false})",
     nullptr, nullptr},
    {"textDocument/didClose", false, false, &Server::on_did_close, "/textDocumentSync/openClose", "true", nullptr,
     nullptr},
    {"workspace/didChangeConfiguration", false, false, &Server::on_did_change_configuration, nullptr, nullptr,
     nullptr, nullptr},
    {"workspace/didChangeWatchedFiles", false, false, &Server::on_did_change_watched_files, nullptr, nullptr,
     "/workspace/didChangeWatchedFiles/dynamicRegistration",
     R"({"watchers":[{"globPattern":"**/*.[sS][rR][cC]"},{"globPattern":"**/*.[iI][nN][cC]"}]})"},
    {"textDocument/hover", true, false, &Server::on_hover, "/hoverProvider", "true", nullptr, nullptr},
    {"textDocument/definition", true, false, &Server::on_definition, "/definitionProvider", "true", nullptr, nullptr},
    {"textDocument/references", true, false, &Server::on_references, "/referencesProvider", "true", nullptr, nullptr},
    {"textDocument/documentSymbol", true, false, &Server::on_document_symbol, "/documentSymbolProvider", "true",
     nullptr, nullptr},
    {"textDocument/completion", true, false, &Server::on_completion, "/completionProvider",
     R"({"triggerCharacters":["^","/","?","!"]})", nullptr, nullptr},
    {"textDocument/rename", true, false, &Server::on_rename, "/renameProvider", "true", nullptr, nullptr},
    // For a client that offers it, in place of the row above's "true".
    {"textDocument/prepareRename", true, false, &Server::on_prepare_rename, "/renameProvider",
     R"({"prepareProvider":true})", nullptr, nullptr, "/textDocument/rename/prepareSupport"},
    {"textDocument/inlayHint", true, false, &Server::on_inlay_hint, "/inlayHintProvider", "true", nullptr, nullptr},
    {"textDocument/semanticTokens/full", true, false, &Server::on_semantic_tokens, "/semanticTokensProvider",
     SEMANTIC_OPTIONS, nullptr, nullptr},
    {"textDocument/semanticTokens/range", true, false, &Server::on_semantic_tokens, nullptr, nullptr, nullptr,
     nullptr},
    {"textDocument/foldingRange", true, false, &Server::on_folding_range, "/foldingRangeProvider", "true", nullptr,
     nullptr},
    {"textDocument/documentHighlight", true, false, &Server::on_document_highlight, "/documentHighlightProvider",
     "true", nullptr, nullptr},
    {"textDocument/documentLink", true, false, &Server::on_document_link, "/documentLinkProvider",
     R"({"resolveProvider":false})", nullptr, nullptr},
    {"workspace/symbol", true, false, &Server::on_workspace_symbol, "/workspaceSymbolProvider", "true", nullptr,
     nullptr},
    {"textDocument/codeAction", true, false, &Server::on_code_action, "/codeActionProvider",
     R"({"codeActionKinds":["quickfix"]})", nullptr, nullptr},
    {"textDocument/formatting", true, false, &Server::on_formatting, "/documentFormattingProvider", "true", nullptr,
     nullptr},
    {"textDocument/rangeFormatting", true, false, &Server::on_range_formatting, "/documentRangeFormattingProvider",
     "true", nullptr, nullptr},
};

// The id is null because a frame that could not be read has no request to name.
std::string Server::bad_frame(const std::string& reason) { return error_reply(nullptr, PARSE_ERROR, reason); }

std::vector<std::string> Server::handle(const std::string& body) {
  std::vector<std::string> out;
  json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) {
    out.push_back(error_reply(nullptr, PARSE_ERROR, "the message is not JSON"));
    return out;
  }
  if (!message.is_object()) {
    out.push_back(error_reply(nullptr, INVALID_REQUEST, "the message is not an object"));
    return out;
  }
  bool has_id = message.contains("id") && (message["id"].is_number_integer() || message["id"].is_string());
  bool has_method = message.contains("method") && message["method"].is_string();
  if (!has_method) {
    // A reply to a request of ours (which needs nothing), or nothing at all.
    if (!message.contains("result") && !message.contains("error"))
      out.push_back(error_reply(has_id ? message["id"] : json(nullptr), INVALID_REQUEST, "no method"));
    return out;
  }
  if (message.contains("id") && !has_id) {
    out.push_back(error_reply(nullptr, INVALID_REQUEST, "the id must be a number or a string"));
    return out;
  }
  dispatch(message, has_id, &out);
  return out;
}

void Server::dispatch(const json& message, bool is_request, std::vector<std::string>* out) {
  const std::string& name = message["method"].get_ref<const std::string&>();
  const json params = message.contains("params") ? message["params"] : json::object();
  const Method* method = nullptr;
  for (const Method& m : METHODS)
    if (m.request == is_request && name == m.name) method = &m;
  // What the handler sends comes after the reply to its request.
  std::vector<std::string> sent;
  out_ = &sent;
  try {
    if (method == nullptr || !method->any_time) {
      if (!initialized_) throw Refusal{SERVER_NOT_INITIALIZED, "the server is not initialized"};
      if (shutdown_) throw Refusal{INVALID_REQUEST, "the server is shutting down"};
    }
    if (method == nullptr) throw Refusal{METHOD_NOT_FOUND, "unknown method " + name};
    json result = (this->*method->handler)(params);
    if (is_request) out->push_back(result_reply(message["id"], result));
  } catch (const Refusal& r) {
    // A notification gets no reply, whatever is wrong with it.
    if (is_request) out->push_back(error_reply(message["id"], r.code, r.what));
  } catch (const json::exception& e) {
    if (is_request) out->push_back(error_reply(message["id"], INVALID_PARAMS, e.what()));
  }
  out_ = nullptr;
  out->insert(out->end(), sent.begin(), sent.end());
}

void Server::notify(const std::string& method, const json& params) {
  out_->push_back(dump({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}));
}

// --- The life of the server ------------------------------------------------

json Server::on_initialize(const json& params) {
  if (initialized_) throw Refusal{INVALID_REQUEST, "initialize came twice"};
  if (params.contains("capabilities") && params["capabilities"].is_object()) client_ = params["capabilities"];
  // UTF-8 positions when the client offers them, else the default UTF-16.
  json encodings = at_pointer(client_, "/general/positionEncodings");
  if (encodings.is_array())
    for (const json& e : encodings)
      if (e == "utf-8") utf8_ = true;
  std::string root;
  json folder = at_pointer(params, "/workspaceFolders/0/uri");
  if (params.contains("workspaceFolders") && params["workspaceFolders"].is_array() && folder.is_string())
    root = uri_to_path(folder.get<std::string>());
  else if (params.contains("rootUri") && params["rootUri"].is_string())
    root = uri_to_path(params["rootUri"].get<std::string>());
  else if (params.contains("rootPath") && params["rootPath"].is_string())
    root = params["rootPath"].get<std::string>();
  std::error_code ec;
  const std::string here = std::filesystem::current_path(ec).string();
  settings_.workspace = analysis_path(root.empty() ? here : root, here);
  if (params.contains("initializationOptions")) read_settings(params["initializationOptions"]);
  json caps = {{"positionEncoding", utf8_ ? "utf-8" : "utf-16"}};
  for (const Method& m : METHODS)
    if (m.capability != nullptr && (m.offered == nullptr || at_pointer(client_, m.offered) == true))
      caps[json::json_pointer(m.capability)] = json::parse(m.advertised);
  initialized_ = true;
  return {{"capabilities", caps}, {"serverInfo", {{"name", "tabforge-lsp"}, {"version", version_number()}}}};
}

json Server::on_initialized(const json&) {
  // The registrations the client takes, in one request.
  json registrations = json::array();
  for (const Method& m : METHODS)
    if (m.dynamic != nullptr && at_pointer(client_, m.dynamic) == true)
      registrations.push_back({{"id", m.name}, {"method", m.name}, {"registerOptions", json::parse(m.register_options)}});
  if (!registrations.empty())
    out_->push_back(dump({{"jsonrpc", "2.0"},
                          {"id", next_id_++},
                          {"method", "client/registerCapability"},
                          {"params", {{"registrations", registrations}}}}));
  return nullptr;
}

json Server::on_shutdown(const json&) {
  shutdown_ = true;
  return nullptr;
}

json Server::on_exit(const json&) {
  exited_ = true;
  return nullptr;
}

void Server::read_settings(const json& options) {
  for (const std::string& problem : options_read(options, &settings_))
    notify("window/showMessage", {{"type", MESSAGE_ERROR}, {"message", problem}});
}

// --- The documents -------------------------------------------------------

json Server::on_did_open(const json& params) {
  const json& item = member(params, "textDocument", &json::is_object, "textDocument");
  const std::string& uri = string_member(item, "uri");
  const std::string& text = string_member(item, "text");
  Document& doc = documents_[uri];
  doc.path = analysis_path(uri_to_path(uri), settings_.workspace);
  doc.text = text;
  doc.version = item.value("version", 0LL);
  check(uri);
  check_related(uri);
  return nullptr;
}

json Server::on_did_change(const json& params) {
  Document& doc = document(params);
  const json& changes = member(params, "contentChanges", &json::is_array, "contentChanges");
  for (const json& change : changes) {
    const std::string& text = string_member(change, "text");
    if (!change.contains("range")) {
      doc.text = text;
      continue;
    }
    LineIndex lines;
    lines.build(&doc.text);
    const json& range = change["range"];
    TextPosition b{range.at("start").at("line").get<int>(), range.at("start").at("character").get<int>()};
    TextPosition e{range.at("end").at("line").get<int>(), range.at("end").at("character").get<int>()};
    size_t from = lines.to_offset(b, utf8_);
    size_t to = lines.to_offset(e, utf8_);
    if (to < from) std::swap(from, to);
    doc.text.replace(from, to - from, text);
  }
  const json& item = params["textDocument"];
  if (item.contains("version") && item["version"].is_number_integer()) doc.version = item["version"].get<long long>();
  std::string uri = string_member(item, "uri");
  check(uri);
  check_related(uri);
  return nullptr;
}

json Server::on_did_save(const json& params) {
  Document& doc = document(params);
  // The file on disk is now the document's: what the sources that read it
  // include may have changed.
  workspace_.changed(doc.path, settings_);
  std::string uri = string_member(params["textDocument"], "uri");
  check(uri);
  check_related(uri);
  return nullptr;
}

json Server::on_did_close(const json& params) {
  const json& item = member(params, "textDocument", &json::is_object, "textDocument");
  std::string uri = string_member(item, "uri");
  if (documents_.erase(uri) > 0) notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
  check_related(uri);
  return nullptr;
}

json Server::on_did_change_configuration(const json& params) {
  json settings = params.contains("settings") ? params["settings"] : json::object();
  if (settings.is_object() && settings.contains("tabforge")) settings = settings["tabforge"];
  read_settings(settings);
  // The include directories and the first configuration decide what the
  // sources of the workspace include.
  workspace_.reset();
  for (auto& entry : documents_) check(entry.first);
  return nullptr;
}

json Server::on_did_change_watched_files(const json& params) {
  const json& changes = member(params, "changes", &json::is_array, "changes");
  std::set<std::string> changed;
  bool created = false;
  for (const json& change : changes) {
    changed.insert(analysis_path(uri_to_path(string_member(change, "uri")), settings_.workspace));
    created = created || change.value("type", 0) == FILE_CREATED;
  }
  for (const std::string& path : changed) workspace_.changed(path, settings_);
  // Again: every open document whose compiles read one of the files from
  // disk, or whose sources to be checked in are others now; after a file
  // was created, every one (a compile may have missed it).
  for (auto& [uri, doc] : documents_) {
    bool again = created || sources_of(doc) != doc.sources;
    for (const auto& a : doc.analyses)
      for (const auto& f : a->files) again = again || (!f->from_editor && changed.count(f->path) > 0);
    if (again) check(uri);
  }
  return nullptr;
}

Document& Server::document(const json& params) {
  const json& item = member(params, "textDocument", &json::is_object, "textDocument");
  auto it = documents_.find(string_member(item, "uri"));
  if (it == documents_.end()) throw bad_params("the document is not open");
  return it->second;
}

Reads Server::open_reads() const {
  // What the compiles of the open documents that are their own sources
  // read: the includes as the editor's texts have them.
  Reads reads;
  for (const auto& entry : documents_)
    for (const auto& a : entry.second.analyses)
      if (a->document == 0)
        for (size_t i = 1; i < a->files.size(); i++) reads[a->files[0]->path].insert(a->files[i]->path);
  return reads;
}

namespace {

// The sources of a document's contexts, as one text to compare.
std::string sources_key(const Contexts& c) {
  std::string key;
  for (const std::string& s : c.tops) key += s + '\n';
  key += '\n';
  for (const std::string& s : c.direct) key += s + '\n';
  return key;
}

}  // namespace

std::string Server::sources_of(const Document& doc) {
  return sources_key(workspace_.contexts(doc.path, settings_, open_reads()));
}

OpenText Server::open_text() const {
  return [this](const std::string& path) -> const std::string* {
    for (const auto& entry : documents_)
      if (entry.second.path == path) return &entry.second.text;
    return nullptr;
  };
}

Compiles Server::compile_in(const Document& doc, const std::vector<std::string>& sources) {
  const OpenText open_text = this->open_text();
  Compiles kept;
  for (const std::string& source : sources) {
    std::string disk;
    const std::string* text = open_text(source);
    if (text == nullptr) {
      if (!analysis_read_disk(source, SOURCE_FILE_MAX, &disk)) continue;
      text = &disk;
    }
    for (auto& a : analyze_configurations(source, *text, settings_, open_text)) {
      a->document = a->file_index(doc.path);
      if (a->document >= 0) kept.push_back(std::move(a));
    }
  }
  return kept;
}

void Server::check(const std::string& uri) {
  Document& doc = documents_[uri];
  Contexts c = workspace_.contexts(doc.path, settings_, open_reads());
  doc.sources = sources_key(c);
  // In the top-level sources that reach it; else in those that include it
  // (a source that is itself included cannot reach a second level); else
  // by itself.
  Compiles analyses = compile_in(doc, c.tops);
  if (analyses.empty()) {
    std::vector<std::string> direct;
    for (const std::string& s : c.direct)
      if (std::find(c.tops.begin(), c.tops.end(), s) == c.tops.end()) direct.push_back(s);
    analyses = compile_in(doc, direct);
  }
  if (analyses.empty()) {
    analyses = analyze_configurations(doc.path, doc.text, settings_, open_text());
    for (auto& a : analyses) a->files[0]->from_editor = true;
  }
  doc.analyses = std::move(analyses);
  notify("textDocument/publishDiagnostics", publish_diagnostics(uri, doc.version, doc.analyses, utf8_));
}

void Server::check_related(const std::string& uri) {
  // The other open documents whose compiles read this one, and those that
  // this one's compiles read (it may include them, or no longer).
  const std::string path = analysis_path(uri_to_path(uri), settings_.workspace);
  std::set<std::string> read;
  auto it = documents_.find(uri);
  if (it != documents_.end())
    for (const auto& a : it->second.analyses)
      for (const auto& f : a->files) read.insert(f->path);
  for (auto& [other, doc] : documents_) {
    if (other == uri) continue;
    bool again = read.count(doc.path) > 0;
    for (const auto& a : doc.analyses) again = again || a->file_index(path) >= 0;
    if (again) check(other);
  }
}

// --- The features --------------------------------------------------------

const Analysis* Server::compile_of(const Document& doc) const {
  return doc.analyses.empty() ? nullptr : doc.analyses[0].get();
}

std::vector<const Analysis*> Server::every_compile(const Document& doc) const {
  std::vector<const Analysis*> all;
  for (const auto& a : doc.analyses) all.push_back(a.get());
  return all;
}

size_t Server::offset(const Analysis& a, const json& params) const {
  const json& p = member(params, "position", &json::is_object, "position");
  TextPosition pos{member(p, "line", &json::is_number_integer, "line").get<int>(),
                   member(p, "character", &json::is_number_integer, "character").get<int>()};
  return a.files[static_cast<size_t>(a.document)]->lines.to_offset(pos, utf8_);
}

void Server::span(const Analysis& a, const json& params, size_t* begin, size_t* end) const {
  const SourceFile& doc = *a.files[static_cast<size_t>(a.document)];
  span_in(doc.lines, doc.text.size(), params, begin, end);
}

void Server::span_in(const LineIndex& lines, size_t size, const json& params, size_t* begin, size_t* end) const {
  *begin = 0;
  *end = size;
  if (!params.contains("range")) return;
  const json& r = member(params, "range", &json::is_object, "range");
  auto place = [&](const char* key) {
    const json& p = member(r, key, &json::is_object, "range");
    return lines.to_offset({member(p, "line", &json::is_number_integer, "line").get<int>(),
                            member(p, "character", &json::is_number_integer, "character").get<int>()},
                           utf8_);
  };
  *begin = place("start");
  *end = place("end");
  if (*end < *begin) std::swap(*begin, *end);
}

std::vector<const Analysis*> Server::same_source(const Document& doc) const {
  // The configurations of the first source it is checked in.
  std::vector<const Analysis*> same;
  const Analysis* a = compile_of(doc);
  for (const auto& each : doc.analyses)
    if (each->files[0]->path == a->files[0]->path) same.push_back(each.get());
  return same;
}

json Server::on_hover(const json& params) {
  const Document& doc = document(params);
  const Analysis* a = compile_of(doc);
  if (a == nullptr) return nullptr;
  return feature_hover(same_source(doc), offset(*a, params), utf8_);
}

json Server::on_definition(const json& params) {
  const Document& doc = document(params);
  const Analysis* a = compile_of(doc);
  if (a == nullptr) return nullptr;
  size_t at = offset(*a, params);
  json glyph = feature_alias_definition(*a, at, utf8_);
  return glyph.is_null() ? feature_definition(every_compile(doc), at, utf8_) : glyph;
}

json Server::on_references(const json& params) {
  const Document& doc = document(params);
  const Analysis* a = compile_of(doc);
  if (a == nullptr) return nullptr;
  size_t at = offset(*a, params);
  bool declaration = params.contains("context") && params["context"].is_object() &&
                     params["context"].value("includeDeclaration", false);
  return feature_references(every_compile(doc), at, declaration, utf8_);
}

json Server::on_document_symbol(const json& params) {
  const Analysis* a = compile_of(document(params));
  return a == nullptr ? json() : feature_symbols(*a, utf8_);
}

json Server::on_completion(const json& params) {
  const Analysis* a = compile_of(document(params));
  return a == nullptr ? json() : feature_completion(*a, offset(*a, params), utf8_);
}

json Server::on_prepare_rename(const json& params) {
  const Document& doc = document(params);
  const Analysis* a = compile_of(doc);
  if (a == nullptr) return nullptr;
  json result;
  std::string error;
  if (!feature_prepare_rename(every_compile(doc), offset(*a, params), utf8_, &result, &error))
    throw Refusal{REQUEST_FAILED, error};
  return result;
}

json Server::on_rename(const json& params) {
  const Document& doc = document(params);
  const Analysis* a = compile_of(doc);
  if (a == nullptr) return nullptr;
  size_t at = offset(*a, params);
  const std::string& name = string_member(params, "newName");
  json edit;
  std::string error;
  if (!feature_rename(every_compile(doc), at, name, utf8_, &edit, &error)) throw Refusal{REQUEST_FAILED, error};
  return edit;
}

json Server::on_inlay_hint(const json& params) {
  const Document& doc = document(params);
  const Analysis* a = compile_of(doc);
  if (a == nullptr) return json::array();
  size_t begin = 0, end = 0;
  span(*a, params, &begin, &end);
  return feature_inlay_hints(same_source(doc), begin, end, utf8_);
}

json Server::on_semantic_tokens(const json& params) {
  const Analysis* a = compile_of(document(params));
  if (a == nullptr) return {{"data", json::array()}};
  size_t begin = 0, end = 0;
  span(*a, params, &begin, &end);
  return feature_semantic_tokens(*a, begin, end, utf8_);
}

json Server::on_folding_range(const json& params) {
  const Analysis* a = compile_of(document(params));
  return a == nullptr ? json::array() : feature_folding(*a);
}

json Server::on_document_highlight(const json& params) {
  const Document& doc = document(params);
  const Analysis* a = compile_of(doc);
  return a == nullptr ? json::array() : feature_highlights(every_compile(doc), offset(*a, params), utf8_);
}

json Server::on_document_link(const json& params) {
  const Analysis* a = compile_of(document(params));
  return a == nullptr ? json::array() : feature_links(*a, utf8_);
}

json Server::on_workspace_symbol(const json& params) {
  const std::string query = params.value("query", "");
  // The open documents as the editor has them, every other file as the
  // scan of the disk found it.
  std::vector<LabelSymbol> all;
  std::set<std::string> open;
  for (const auto& entry : documents_) open.insert(entry.second.path);
  for (const auto& entry : documents_)
    if (const Analysis* a = compile_of(entry.second))
      for (LabelSymbol& s : workspace_label_symbols(*a))
        if (s.path == entry.second.path || open.count(s.path) == 0) all.push_back(std::move(s));
  for (const auto& [file, symbols] : workspace_.symbols(settings_))
    for (const LabelSymbol& s : symbols)
      if (open.count(s.path) == 0) all.push_back(s);
  return feature_workspace_symbols(query, {&all}, utf8_);
}

json Server::on_code_action(const json& params) {
  const Document& doc = document(params);
  const Analysis* a = compile_of(doc);
  if (a == nullptr) return json::array();
  size_t begin = 0, end = 0;
  span(*a, params, &begin, &end);
  // The kinds the client asks for, when it names them.
  std::vector<std::string> only;
  const json context = params.contains("context") && params["context"].is_object() ? params["context"] : json();
  const bool filtered = context.is_object() && context.contains("only");
  if (filtered) {
    for (const json& kind : member(context, "only", &json::is_array, "only"))
      if (kind.is_string()) only.push_back(kind.get<std::string>());
  }
  // A compile as one of the document's, with another text of one of its
  // files: the source's, or an include's in place of the editor's or the
  // disk's.
  const OpenText open = open_text();
  const Recompile recompile = [&](const Analysis& c, int file, const std::string& text) {
    const std::string& path = c.files[static_cast<size_t>(file)]->path;
    const OpenText edited = [&](const std::string& p) { return p == path ? &text : open(p); };
    return analyze(c.files[0]->path, file == 0 ? text : c.files[0]->text, c.config, settings_, edited);
  };
  return feature_code_actions(doc.analyses, begin, end, filtered ? &only : nullptr, utf8_, recompile);
}

json Server::formatting(const Document& doc, long begin, long end) {
  std::string refusal;
  json edits = format_edits(doc.path, doc.text, begin, end, settings_, open_text(), utf8_, &refusal);
  if (!edits.is_null()) return edits;
  // No edit: the editor keeps the text, and the user is told why.
  notify("window/showMessage", {{"type", MESSAGE_WARNING}, {"message", refusal}});
  return json::array();
}

json Server::on_formatting(const json& params) { return formatting(document(params), -1, -1); }

json Server::on_range_formatting(const json& params) {
  const Document& doc = document(params);
  member(params, "range", &json::is_object, "range");
  LineIndex lines;
  lines.build(&doc.text);
  size_t begin = 0, end = 0;
  span_in(lines, doc.text.size(), params, &begin, &end);
  return formatting(doc, static_cast<long>(begin), static_cast<long>(end));
}
