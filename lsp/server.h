// The language server: JSON-RPC 2.0 requests and notifications of the
// language server protocol in, replies and notifications out. It keeps the
// open documents (their text as the editor has it, unsaved changes
// included) and the settings, compiles a document for every configuration
// it checks after each open, change and save, and publishes the
// diagnostics; hover, definition, references, the outline, completion and
// rename answer from the compile of its first configuration. A message it
// cannot take gets the protocol's error reply, and the server goes on.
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

// An open document.
struct Document {
  std::string path;                                 // the path of its URI
  std::string text;                                 // its text as the editor has it
  long long version = 0;                            // the editor's version of it
  std::vector<std::unique_ptr<Analysis>> analyses;  // one compile per configuration checked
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
  void request(const nlohmann::json& message, std::vector<std::string>* out);
  void notification(const nlohmann::json& message, std::vector<std::string>* out);
  nlohmann::json initialize(const nlohmann::json& params);
  void read_settings(const nlohmann::json& options);
  void check(const std::string& uri, std::vector<std::string>* out);
  void check_dependents(const std::string& uri, std::vector<std::string>* out);
  nlohmann::json publish(const std::string& uri, const Document& doc);
  Document& document(const nlohmann::json& params);
  size_t offset(const Document& doc, const nlohmann::json& params) const;

  std::map<std::string, Document> documents_;  // the open documents by URI
  CheckSettings settings_;                     // how documents are compiled
  bool initialized_ = false;                   // initialize was answered
  bool shutdown_ = false;                      // shutdown was asked for
  bool exited_ = false;                        // exit came
  bool utf8_ = false;                          // positions count bytes, not UTF-16 units
};
