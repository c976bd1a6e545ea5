#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/byte_channel.h"
#include "lsp/document_store.h"
#include "lsp/message_reader.h"
#include "rules/dialect.h"
#include "settings/program_styles.h"

namespace quorvane::lsp {

// What the command line sets; the client's initializationOptions and its
// configuration (section "quorvane") override it.
struct ServerOptions {
  rules::Dialect dialect = rules::Dialect::kDbase;
  // The layout options of the command line (--dialect among them), and how a
  // document's .editorconfig files are read; none reads no file.
  settings::GivenSettings style;
  settings::ProgramStyles::EditorConfigReader read_editorconfig;
  std::size_t max_message_bytes = kMaxMessageBytes;  // a body over it is skipped and answered
};

// The language server: JSON-RPC 2.0 messages in, answers and notifications
// out, one message at a time. Formatting gives the edits of a run's
// re-indent; each open or changed document gets its stop, if any, as a
// diagnostic, once for all the changes the client sent before it paused. No message, however wrong, ends it: a wrong one gets the
// protocol's error answer (or is dropped, for a notification), and it goes
// on until `exit`.
class LanguageServer {
 public:
  LanguageServer(ByteSink& output, ServerOptions options) : output_(output), options_(options) {}

  // Handles the frames in order. A request that a $/cancelRequest among
  // them cancels is answered RequestCancelled, not carried out.
  void Handle(std::vector<FramedMessage> frames);
  // Each document opened or changed since the last call (or all, after the
  // settings changed) analysed once, its stop, if any, published.
  void PublishDueDiagnostics();
  bool HasDueDiagnostics() const { return !due_.empty(); }
  // After `exit`, or when the client can no longer be written to.
  bool finished() const { return finished_; }
  // The exit status: 0 after shutdown then exit, 1 otherwise.
  int exit_status() const { return shutdown_ ? 0 : 1; }

 private:
  enum class ReadProblem { kNone, kBadFrame, kTooDeep, kNotJson, kBadText };
  struct ReadMessage {
    ReadProblem problem = ReadProblem::kNone;
    std::optional<nlohmann::json> message;  // kNone: the message; kBadText: it with its text replaced
  };
  static ReadMessage Read(const FramedMessage& frame);
  // A didOpen or didChange whose text is not UTF-8: the document is dropped
  // and the user told, until a good didOpen.
  void RefuseText(const nlohmann::json& message);
  void HandleMessage(nlohmann::json& message, const std::vector<nlohmann::json>& cancelled);
  void HandleRequest(const nlohmann::json& id, const std::string& method, const nlohmann::json& params);
  void HandleNotification(const std::string& method, nlohmann::json& params);
  nlohmann::json Initialize(const nlohmann::json& params);
  // The answer's body, written straight (see EditsAnswerBody).
  std::string Format(const nlohmann::json& id, const nlohmann::json& params, bool range);
  // The requests over a document's blocks: folding, symbols, on-type formatting, quick fixes.
  nlohmann::json AnswerOutlineRequest(const nlohmann::json& id, const std::string& method,
                                      const nlohmann::json& params);
  // Each takes the text out of `params`.
  void DidOpen(nlohmann::json& params);
  void DidChange(nlohmann::json& params);
  void DidClose(const nlohmann::json& params);
  void DidChangeConfiguration(const nlohmann::json& params);
  // Takes a dialect from `settings` ({"dialect": "xbase"}) and the layout
  // keys (see ClientStyleSettings); false when it names no dialect known.
  bool TakeSettings(const nlohmann::json& settings);
  // The style of the document at `uri`: the command line's and the client's
  // settings over its file's .editorconfig files; the command line's and the
  // client's alone for a document that is not a file, or whose files hold a
  // value that cannot be used (the user told once).
  settings::SettledStyle StyleOf(const std::string& uri);
  void PublishDiagnostics(const std::string& uri, const Document* document);
  void Send(const nlohmann::json& message);
  void SendBody(const std::string& body);

  ByteSink& output_;
  ServerOptions options_;
  settings::GivenSettings client_style_;  // the client's settings, over the command line's
  std::optional<settings::ProgramStyles> styles_;  // made afresh when the settings change
  std::set<std::string, std::less<>> style_refusals_told_;
  DocumentStore documents_;
  std::set<std::string, std::less<>> due_;  // opened or changed: their diagnostics are due
  std::set<std::string, std::less<>> refused_;
  std::map<std::string, std::string, std::less<>> stops_told_;  // the stop each document's user was last told of  // dropped for their text; formatting them gives no edits
  PositionEncoding encoding_ = PositionEncoding::kUtf16;
  bool hierarchical_symbols_ = false;  // the client takes DocumentSymbol[]
  bool initialized_ = false;
  bool shutdown_ = false;
  bool finished_ = false;
};

// Reads framed messages from `input` and hands them to a server writing to
// `output` until `exit` or the end of the input; gives the exit status.
int RunLanguageServer(ByteSource& input, ByteSink& output, ServerOptions options);

}  // namespace quorvane::lsp
