// The language server: JSON-RPC 2.0 requests and notifications of the
// language server protocol in, replies, notifications and its own requests
// out. It keeps the open documents (their text as the editor has it, unsaved
// changes included) and the settings, compiles a document for every
// configuration it checks after each open, change and save (an include file
// as part of the sources that include it), and publishes the diagnostics;
// hover and inlay hints answer from the compiles of the first source that
// read the document, definition, references, highlights and rename from
// all of its compiles, the outline, completion, semantic tokens, folding
// and links from the first, and the symbols of the workspace from the open
// documents and the scan; the quick fixes come from the diagnostics of all
// of its compiles, and the formatting from the formatter of tabforge
// -format. A message it cannot take
// gets the protocol's error reply, and the server goes on.
//
// Every method it takes is one row of its dispatch table (METHODS,
// server.cpp): the name, whether it is a request or a notification, the
// handler, and the capability that initialize advertises for it or the
// registration it asks the client for.
//
// Operations: Server::handle, Server::bad_frame, Server::exited,
// Server::exit_code.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis.h"
#include "workspace.h"

// An open document.
struct Document {
  std::string path;        // the path of its URI, in plain form
  std::string text;        // its text as the editor has it
  long long version = 0;   // the editor's version of it
  Compiles analyses;       // its compiles: per source it is checked in, per configuration
  std::string sources;     // the sources the workspace gave to check it in, when it was checked
};

class Server {
 public:
  // Handles the body of one message; the bodies to send, in order.
  std::vector<std::string> handle(const std::string& body);
  // The reply to a frame that could not be read (reason says why).
  std::string bad_frame(const std::string& reason);
  // True once the exit notification came.
  bool exited() const { return exited_; }
  // The status to end with: 0 after shutdown, 1 otherwise.
  int exit_code() const { return shutdown_ ? 0 : 1; }

 private:
  struct Method;
  // The dispatch table: every method the server takes, once.
  static const Method METHODS[];

  // The handlers of the table: a request's result, or null.
  nlohmann::json on_initialize(const nlohmann::json& params);
  nlohmann::json on_initialized(const nlohmann::json& params);
  nlohmann::json on_shutdown(const nlohmann::json& params);
  nlohmann::json on_exit(const nlohmann::json& params);
  nlohmann::json on_did_open(const nlohmann::json& params);
  nlohmann::json on_did_change(const nlohmann::json& params);
  nlohmann::json on_did_save(const nlohmann::json& params);
  nlohmann::json on_did_close(const nlohmann::json& params);
  nlohmann::json on_did_change_configuration(const nlohmann::json& params);
  nlohmann::json on_did_change_watched_files(const nlohmann::json& params);
  nlohmann::json on_hover(const nlohmann::json& params);
  nlohmann::json on_definition(const nlohmann::json& params);
  nlohmann::json on_references(const nlohmann::json& params);
  nlohmann::json on_document_symbol(const nlohmann::json& params);
  nlohmann::json on_completion(const nlohmann::json& params);
  nlohmann::json on_prepare_rename(const nlohmann::json& params);
  nlohmann::json on_rename(const nlohmann::json& params);
  nlohmann::json on_inlay_hint(const nlohmann::json& params);
  nlohmann::json on_semantic_tokens(const nlohmann::json& params);
  nlohmann::json on_folding_range(const nlohmann::json& params);
  nlohmann::json on_document_highlight(const nlohmann::json& params);
  nlohmann::json on_document_link(const nlohmann::json& params);
  nlohmann::json on_workspace_symbol(const nlohmann::json& params);
  nlohmann::json on_code_action(const nlohmann::json& params);
  nlohmann::json on_formatting(const nlohmann::json& params);
  nlohmann::json on_range_formatting(const nlohmann::json& params);

  void dispatch(const nlohmann::json& message, bool is_request, std::vector<std::string>* out);
  void read_settings(const nlohmann::json& options);
  void notify(const std::string& method, const nlohmann::json& params);
  void check(const std::string& uri);
  void check_related(const std::string& uri);
  Compiles compile_in(const Document& doc, const std::vector<std::string>& sources);
  OpenText open_text() const;
  Reads open_reads() const;
  std::string sources_of(const Document& doc);
  Document& document(const nlohmann::json& params);
  const Analysis* compile_of(const Document& doc) const;
  std::vector<const Analysis*> every_compile(const Document& doc) const;
  size_t offset(const Analysis& a, const nlohmann::json& params) const;
  void span(const Analysis& a, const nlohmann::json& params, size_t* begin, size_t* end) const;
  void span_in(const LineIndex& lines, size_t size, const nlohmann::json& params, size_t* begin, size_t* end) const;
  nlohmann::json formatting(const Document& doc, long begin, long end);
  std::vector<const Analysis*> same_source(const Document& doc) const;

  std::map<std::string, Document> documents_;  // the open documents by URI
  CheckSettings settings_;                     // how documents are compiled
  Workspace workspace_;                        // the sources of the workspace and what they include
  nlohmann::json client_;                      // the capabilities the client offered
  std::vector<std::string>* out_ = nullptr;    // where the message being handled sends to
  int next_id_ = 1;                            // the id of the next request of ours
  bool initialized_ = false;                   // initialize was answered
  bool shutdown_ = false;                      // shutdown was asked for
  bool exited_ = false;                        // exit came
  bool utf8_ = false;                          // positions count bytes, not UTF-16 units
};
