/*
 * Turns batches of framed JSON-RPC messages into answers and notifications for an editor, keeping
 * the open documents' text between them. RunLanguageServer gathers frames and gives them to
 * Handle, which reads the whole batch first and then carries out the messages in order, as
 * requests or notifications. Opened, changed and reconfigured documents are marked due; their
 * stops are looked for later, in PublishDueDiagnostics, once the client pauses. Requests on a
 * document take its style from StyleOf, whose cached styles_ is dropped when settings change or a
 * document opens. initialized_, shutdown_ and finished_ decide what is still accepted.
 */
#include "lsp/language_server.h"

#include <quorvane_version.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <variant>

#include "lsp/client_style.h"
#include "session/run_styles.h"
#include "lsp/document_symbols.h"
#include "lsp/folding_ranges.h"
#include "lsp/edits_answer.h"
#include "lsp/json_rpc.h"
#include "lsp/line_edits.h"
#include "lsp/message_screening.h"
#include "lsp/on_type_formatting.h"
#include "lsp/stop_code_actions.h"
#include "lsp/stop_diagnostic.h"

namespace quorvane::lsp {

using nlohmann::json;

namespace {

// A request's id: a string or an integer.
bool IsValidId(const json& id) { return id.is_string() || id.is_number_integer() || id.is_number_unsigned(); }

// A line or character number of the client's, negative ones taken as 0
// (positions are clamped to the document anyway).
std::size_t Number(const json& value) {
  // A string or null here throws json::exception, which HandleMessage answers as InvalidParams for
  // a request and swallows for a notification.
  const std::int64_t number = value.get<std::int64_t>();
  return number < 0 ? 0 : static_cast<std::size_t>(number);
}

Position PositionOf(const json& position) {
  return {Number(position.at("line")), Number(position.at("character"))};
}

json PositionJson(const Position& position) { return {{"line", position.line}, {"character", position.character}}; }

json EditJson(const TextEdit& edit) {
  return {{"range", {{"start", PositionJson(edit.start)}, {"end", PositionJson(edit.end)}}}, {"newText", edit.new_text}};
}

// The last part of a URI's path, as the user knows the file.
std::string FileNameOf(const std::string& uri) {
  const std::size_t slash = uri.find_last_of('/');
  return slash == std::string::npos || slash + 1 == uri.size() ? uri : uri.substr(slash + 1);
}

std::string StopText(const session::EngineStop& stop) {
  return "line " + std::to_string(stop.line_number) + ": " + stop.explanation;
}

}  // namespace

// Works in two passes over the batch. The first parses every frame and collects the ids to cancel,
// so that a cancellation standing behind its request is known before the request is carried out;
// the second answers in arrival order.
void LanguageServer::Handle(std::vector<FramedMessage> frames) {
  std::vector<ReadMessage> messages;
  std::vector<json> cancelled;
  messages.reserve(frames.size());
  for (FramedMessage& frame : frames) {
    messages.push_back(Read(frame));
    std::string().swap(frame.body);  // parsed: a document's text is held once
    const std::optional<json>& message = messages.back().message;
    if (messages.back().problem == ReadProblem::kNone && message->is_object() &&
        message->value("method", json()) == "$/cancelRequest") {
      const json params = message->value("params", json::object());
      // The ids are compared later as JSON values, so cancelling "7" does not touch the request
      // whose id is the number 7.
      if (params.is_object() && params.contains("id")) cancelled.push_back(params["id"]);
    }
  }
  // An `exit`, or a failed write, sets finished_ and leaves the rest of the batch unanswered.
  for (std::size_t at = 0; at < frames.size() && !finished_; ++at) {
    ReadMessage& read = messages[at];
    switch (read.problem) {
      case ReadProblem::kBadFrame:
        Send(ErrorResponse(nullptr, ErrorCode::kInvalidRequest, frames[at].problem));
        break;
      case ReadProblem::kTooDeep:
        Send(ErrorResponse(nullptr, ErrorCode::kInvalidRequest,
                           "the message nests deeper than " + std::to_string(kMaxNesting)));
        break;
      case ReadProblem::kNotJson:
        Send(ErrorResponse(nullptr, ErrorCode::kParseError, "the message is not JSON (or not UTF-8)"));
        break;
      case ReadProblem::kBadText:
        RefuseText(*read.message);
        break;
      case ReadProblem::kNone:
        HandleMessage(*read.message, cancelled);
        break;
    }
  }
}

// Sorts a frame by what can be done with it, without touching the server's state. Nesting is
// measured before the parse, so too deep a value is never built. The parse is told not to throw
// and gives a discarded value on failure; only then is the costlier question asked whether bad
// text was the cause.
LanguageServer::ReadMessage LanguageServer::Read(const FramedMessage& frame) {
  if (frame.kind != FramedMessage::Kind::kMessage) return {ReadProblem::kBadFrame, std::nullopt};
  if (NestsDeeperThan(frame.body, kMaxNesting)) return {ReadProblem::kTooDeep, std::nullopt};
  json message = json::parse(frame.body, nullptr, false);
  if (!message.is_discarded()) return {ReadProblem::kNone, std::move(message)};
  // Text that is not UTF-8 in a document's text loses that document, not
  // only the message: the server says so and waits for a good didOpen.
  const std::string replaced = WithInvalidTextReplaced(frame.body);
  // If nothing was replaced, the text was not what broke the parse, and the message is plain bad
  // JSON. If something was, the repaired copy serves only to learn the method and the URI; its
  // text is never stored.
  if (replaced != frame.body) {
    json readable = json::parse(replaced, nullptr, false);
    if (readable.is_object() && readable.contains("params") && readable["params"].is_object()) {
      const json method = readable.value("method", json());
      if (method == "textDocument/didOpen" || method == "textDocument/didChange") {
        return {ReadProblem::kBadText, std::move(readable)};
      }
    }
  }
  return {ReadProblem::kNotJson, std::nullopt};
}

// Has no answer to give, since didOpen and didChange are notifications. The kept text no longer
// matches the editor's once a change is lost, so the document is closed and its diagnostics
// cleared. Its name stays in refused_, which makes Format answer with no edits instead of an
// error, until a didOpen or didClose takes it out.
void LanguageServer::RefuseText(const json& message) {
  const json identifier = message["params"].value("textDocument", json());
  const json uri = identifier.is_object() ? identifier.value("uri", json()) : json();
  if (!initialized_ || shutdown_ || !uri.is_string()) return;
  const std::string name = uri.get<std::string>();
  due_.erase(name);
  if (documents_.Close(name)) PublishDiagnostics(name, nullptr);
  refused_.insert(name);
  Send(Notification("window/showMessage",
                    {{"type", 1},
                     {"message", "quorvane: " + name +
                                     " is not formatted: the editor sent text that is not UTF-8 (or a lone "
                                     "surrogate); open it in its own encoding (CP437, say) to format it"}}));
}

// Checks the envelope in a fixed order (object, version, method, id) before anything is carried
// out. An error found here carries the request's id if that is a string or an integer, and null
// otherwise.
void LanguageServer::HandleMessage(json& message, const std::vector<json>& cancelled) {
  if (!message.is_object()) {
    Send(ErrorResponse(nullptr, ErrorCode::kInvalidRequest, "a message must be a JSON object"));
    return;
  }
  const json id = message.value("id", json());
  const bool has_id = message.contains("id");
  if (message.value("jsonrpc", json()) != "2.0") {
    Send(ErrorResponse(IsValidId(id) ? id : json(), ErrorCode::kInvalidRequest, "jsonrpc must be \"2.0\""));
    return;
  }
  if (!message.contains("method")) {
    // A response to a request of ours (there are none) is dropped.
    if (has_id && (message.contains("result") || message.contains("error"))) return;
    Send(ErrorResponse(IsValidId(id) ? id : json(), ErrorCode::kInvalidRequest, "a message without a method"));
    return;
  }
  const json& method = message["method"];
  if (!method.is_string() || (has_id && !IsValidId(id))) {
    Send(ErrorResponse(IsValidId(id) ? id : json(), ErrorCode::kInvalidRequest,
                       "the method must be a string and the id a string or an integer"));
    return;
  }
  json no_params = json::object();
  // A reference into the message, not a copy, so that DidOpen and DidChange can move a document's
  // text out of it. Missing params become an empty object, and the first required member looked up
  // in it then throws.
  json& params = message.contains("params") ? message["params"] : no_params;
  if (!has_id) {
    try {
      HandleNotification(method.get<std::string>(), params);
    } catch (const json::exception&) {
      // A notification's wrong parameters have no one to be told to.
    } catch (const std::bad_alloc&) {
    }
    return;
  }
  if (std::find(cancelled.begin(), cancelled.end(), id) != cancelled.end()) {
    Send(ErrorResponse(id, ErrorCode::kRequestCancelled, "cancelled"));
    return;
  }
  try {
    // The handlers do not check their parameters one by one: a missing member or a wrong type
    // throws json::exception out of them, and the catch below makes it the InvalidParams answer.
    HandleRequest(id, method.get<std::string>(), params);
  } catch (const json::exception& error) {
    Send(ErrorResponse(id, ErrorCode::kInvalidParams, error.what()));
  } catch (const std::bad_alloc&) {
    Send(ErrorResponse(id, ErrorCode::kInternalError, "out of memory"));
  }
}

// The order of the checks is the protocol's life cycle: `initialize` is looked at first, then
// whether it has come, then whether `shutdown` has. A second `initialize` is therefore refused as
// such even after a shutdown.
void LanguageServer::HandleRequest(const json& id, const std::string& method, const json& params) {
  if (method == "initialize") {
    if (initialized_) {
      Send(ErrorResponse(id, ErrorCode::kInvalidRequest, "initialize came twice"));
      return;
    }
    json result = Initialize(params);
    // Set only after Initialize has returned: if its parameters make it throw, the client gets an
    // error and may send `initialize` again.
    initialized_ = true;
    Send(ResultResponse(id, std::move(result)));
    return;
  }
  if (!initialized_) {
    Send(ErrorResponse(id, ErrorCode::kServerNotInitialized, "initialize must come first"));
    return;
  }
  if (shutdown_) {
    Send(ErrorResponse(id, ErrorCode::kInvalidRequest, "the server has been shut down"));
    return;
  }
  if (method == "shutdown") {
    shutdown_ = true;
    Send(ResultResponse(id, nullptr));
  } else if (method == "textDocument/formatting" || method == "textDocument/rangeFormatting") {
    // Format gives a finished JSON text, not a value, hence SendBody; passing it to Send would
    // write it as one quoted string.
    SendBody(Format(id, params, method == "textDocument/rangeFormatting"));
  } else if (method == "textDocument/foldingRange" || method == "textDocument/documentSymbol" ||
             method == "textDocument/onTypeFormatting" || method == "textDocument/codeAction") {
    Send(AnswerOutlineRequest(id, method, params));
  } else {
    Send(ErrorResponse(id, ErrorCode::kMethodNotFound, "no method " + method));
  }
}

// `exit` is obeyed at any time, even before `initialize`; the other notifications count only
// between `initialize` and `shutdown`.
void LanguageServer::HandleNotification(const std::string& method, json& params) {
  if (method == "exit") {
    finished_ = true;
    return;
  }
  if (!initialized_ || shutdown_) return;
  if (method == "textDocument/didOpen") {
    DidOpen(params);
  } else if (method == "textDocument/didChange") {
    DidChange(params);
  } else if (method == "textDocument/didClose") {
    DidClose(params);
  } else if (method == "workspace/didChangeConfiguration") {
    DidChangeConfiguration(params);
  }
  // Any other ($/cancelRequest, initialized, $/setTrace, ...) needs nothing.
}

// Settles the position encoding, which holds for every position read or written afterwards, and
// the form of the symbol answer. An unknown dialect in the options costs a warning, not the
// handshake: the protocol lets window/showMessage go out before the answer to `initialize`.
json LanguageServer::Initialize(const json& params) {
  // UTF-8 when the client offers it: the server's own; else UTF-16, which every client has.
  const json capabilities = params.value("capabilities", json::object());
  if (capabilities.is_object()) {
    const json general = capabilities.value("general", json::object());
    const json encodings = general.is_object() ? general.value("positionEncodings", json::array()) : json();
    if (encodings.is_array() && std::find(encodings.begin(), encodings.end(), "utf-8") != encodings.end()) {
      encoding_ = PositionEncoding::kUtf8;
    }
    const json symbols = capabilities.value("/textDocument/documentSymbol/hierarchicalDocumentSymbolSupport"_json_pointer, json());
    hierarchical_symbols_ = symbols.is_boolean() && symbols.get<bool>();
  }
  if (params.contains("initializationOptions") && !TakeSettings(params["initializationOptions"])) {
    Send(Notification("window/showMessage",
                      {{"type", 2}, {"message", "quorvane: unknown dialect in initializationOptions; "
                                                "valid are \"dbase\" and \"xbase\""}}));
  }
  return {{"capabilities",
           {{"positionEncoding", encoding_ == PositionEncoding::kUtf8 ? "utf-8" : "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
            {"documentFormattingProvider", true},
            {"documentRangeFormattingProvider", true},
            {"documentOnTypeFormattingProvider",
             {{"firstTriggerCharacter", kOnTypeFirstTrigger}, {"moreTriggerCharacter", OnTypeMoreTriggers()}}},
            {"foldingRangeProvider", true},
            {"documentSymbolProvider", true},
            {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}}}},
          {"serverInfo", {{"name", "quorvane"}, {"version", QUORVANE_VERSION}}}};
}

bool LanguageServer::TakeSettings(const json& settings) {
  if (!settings.is_object()) return true;
  if (settings.contains("dialect") && !settings["dialect"].is_null()) {  // null: not set
    const json& name = settings["dialect"];
    // Leaves before anything is stored, so a refused dialect keeps all the earlier settings in
    // force, the layout keys sent with it included.
    if (!name.is_string() || !rules::DialectNamed(name.get<std::string>())) return false;
  }
  std::vector<std::string> problems;
  // Replaces the client's earlier settings as a whole: a key it no longer sends falls back to the
  // command line's.
  client_style_ = ClientStyleSettings(settings, problems);
  for (const std::string& problem : problems) {
    Send(Notification("window/showMessage", {{"type", 2}, {"message", problem}}));
  }
  styles_.reset();
  style_refusals_told_.clear();
  return true;
}

// Builds styles_ on the first call after a reset, then settles each document from it. May send a
// message to the user, so a caller's own answer can come after one.
settings::SettledStyle LanguageServer::StyleOf(const std::string& uri) {
  if (!styles_) {
    settings::GivenSettings given = options_.style;
    // A server made with a dialect alone (no command line) has it set.
    std::optional<settings::GivenSetting>& dialect = given[settings::IndexOf(settings::StyleKey::kDialect)];
    if (!dialect && options_.dialect != rules::Dialect::kDbase) {
      dialect = settings::GivenSetting{"xbase", {format::SettingSource::Kind::kCommandLine, {}, 0}};
    }
    // Key by key, the client's value wins over the command line's. Started with xbase and sent
    // {"dialect": "dbase"}, the server uses dbase; a key the client left out keeps the command
    // line's value.
    for (std::size_t at = 0; at < given.size(); ++at) {
      if (client_style_[at]) given[at] = client_style_[at];
    }
    styles_.emplace(std::move(given), options_.read_editorconfig);
  }
  const std::optional<std::string> path = PathOfFileUri(uri);
  if (!path || !options_.read_editorconfig) return styles_->CommandLineStyle();
  const std::variant<settings::SettledStyle, settings::SettingRefusal> settled = styles_->Settle(*path);
  if (const auto* style = std::get_if<settings::SettledStyle>(&settled)) return *style;
  const std::string& message = std::get<settings::SettingRefusal>(settled).message;
  // insert tells whether the message is new, so many documents under one bad .editorconfig bring
  // one notice. A didOpen or new settings empty the set, and the notice may come again.
  if (style_refusals_told_.insert(message).second) {
    Send(Notification("window/showMessage", {{"type", 1}, {"message", "quorvane: " + message}}));
  }
  return styles_->CommandLineStyle();
}

// Lays out the whole document even for a range, since a line's indent depends on the blocks opened
// above it; first and last, counted from 0, only choose which edits are given back.
std::string LanguageServer::Format(const json& id, const json& params, bool range) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  const Document* document = documents_.Find(uri);
  // The user has been told why at its didOpen; the save goes on unformatted.
  if (document == nullptr && refused_.contains(uri)) return EditsAnswerBody(id, {});
  if (document == nullptr) return ErrorResponse(id, ErrorCode::kInvalidParams, "not open: " + uri).dump();
  std::size_t first = 0;
  // The largest value stands for "to the end of the document" when no range is asked for.
  std::size_t last = static_cast<std::size_t>(-1);
  if (range) {
    const Position start = PositionOf(params.at("range").at("start"));
    const Position end = PositionOf(params.at("range").at("end"));
    first = start.line;
    last = end.line;
    // A range that ends at the start of a line does not take that line.
    if (end.character == 0 && end.line > start.line) --last;
    if (last < first) return EditsAnswerBody(id, {});
  }
  const LineEditsResult result = FormattingEdits(*document, session::WithProgramHabits(StyleOf(uri), document->text()), encoding_, first, last);
  if (result.stop) {
    // No edits, and no error: an editor shows an error answer as a fault
    // of its own at every save. The user is told why once for each stop.
    std::string told = StopText(*result.stop);
    if (stops_told_[uri] != told) {
      Send(Notification("window/showMessage",
                        {{"type", 2}, {"message", "quorvane: " + FileNameOf(uri) + " is not formatted: " + told}}));
      stops_told_[uri] = std::move(told);
    }
    return EditsAnswerBody(id, {});
  }
  return EditsAnswerBody(id, result.edits);
}

// Answers four methods, told apart by name; whatever is not one of the first three is taken as
// codeAction, so a method added to the list in HandleRequest needs its own branch here.
json LanguageServer::AnswerOutlineRequest(const json& id, const std::string& method, const json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  const Document* document = documents_.Find(uri);
  if (document == nullptr) return ErrorResponse(id, ErrorCode::kInvalidParams, "not open: " + uri);
  if (method == "textDocument/foldingRange") return ResultResponse(id, FoldingRanges(*document, StyleOf(uri).style.dialect));
  if (method == "textDocument/documentSymbol") {
    return ResultResponse(id, DocumentSymbols(*document, uri, StyleOf(uri).style.dialect, encoding_, hierarchical_symbols_));
  }
  if (method == "textDocument/onTypeFormatting") {
    json edits = json::array();
    // The style formatting lays the document out in, so a line re-indented as
    // it is typed gets the start a formatting request would give it.
    const format::Style style = session::WithProgramHabits(StyleOf(uri), document->text());
    for (const TextEdit& edit : OnTypeEdits(*document, style, PositionOf(params.at("position")),
                                            params.at("ch").get<std::string>(), encoding_)) {
      edits.push_back(EditJson(edit));
    }
    return ResultResponse(id, std::move(edits));
  }
  // textDocument/codeAction: only quick fixes, when the client takes them.
  const json only = params.value("/context/only"_json_pointer, json());
  if (only.is_array() && std::none_of(only.begin(), only.end(), [](const json& kind) {
        return kind == "quickfix" || kind == "";
      })) {
    return ResultResponse(id, json::array());
  }
  const Position start = PositionOf(params.at("range").at("start"));
  const Position end = PositionOf(params.at("range").at("end"));
  // The larger of the two lines keeps the span from running backwards when the client sends an end
  // above its start.
  return ResultResponse(id, StopCodeActions(*document, uri, StyleOf(uri).style.dialect, encoding_, start.line,
                                            std::max(start.line, end.line)));
}

// Makes a fresh start for the URI: an earlier refusal is lifted, and a stop already told may be
// told again.
void LanguageServer::DidOpen(json& params) {
  json& item = params.at("textDocument");
  const std::string uri = item.at("uri").get<std::string>();
  refused_.erase(uri);
  stops_told_.erase(uri);
  // The .editorconfig files read afresh: one edited since is taken at an open.
  styles_.reset();
  style_refusals_told_.clear();
  const std::int64_t version = item.value("version", std::int64_t{0});
  // get_ref throws unless the text is a string; the move then takes the buffer without copying a
  // large program.
  documents_.Open(uri, std::move(item.at("text").get_ref<std::string&>()), version);
  due_.insert(uri);
}

void LanguageServer::DidChange(json& params) {
  const json& identifier = params.at("textDocument");
  const std::string uri = identifier.at("uri").get<std::string>();
  Document* document = documents_.Find(uri);
  if (document == nullptr) return;
  // The changes are applied in order, each range counted in the text the one before it left. After
  // "ab" is inserted at 0:0, what stood at 0:0 is at 0:2 for the next change, so they must not be
  // reordered or merged.
  for (json& change : params.at("contentChanges")) {
    if (change.contains("range")) {
      const json& range = change["range"];
      document->Change(PositionOf(range.at("start")), PositionOf(range.at("end")),
                       change.at("text").get_ref<const std::string&>(), encoding_);
    } else {
      // A change without a range carries the full text. The old version number is passed on for
      // now; the new one belongs to the whole notification and is set after the loop.
      document->Replace(std::move(change.at("text").get_ref<std::string&>()), document->version());
    }
  }
  const json version = identifier.value("version", json());
  if (version.is_number_integer()) document->SetVersion(version.get<std::int64_t>());
  due_.insert(uri);
}

void LanguageServer::DidClose(const json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  refused_.erase(uri);
  stops_told_.erase(uri);
  due_.erase(uri);
  // Publishing with no document sends an empty list, which takes the last marks off the editor's
  // display. A URI that was not open has none to clear.
  if (documents_.Close(uri)) PublishDiagnostics(uri, nullptr);
}

// Only the "quorvane" section counts. Once it is taken, every open document is marked due, changed
// or not.
void LanguageServer::DidChangeConfiguration(const json& params) {
  const json settings = params.value("settings", json::object());
  if (!settings.is_object() || !settings.contains("quorvane")) return;
  if (!TakeSettings(settings["quorvane"])) {
    Send(Notification("window/showMessage",
                      {{"type", 2}, {"message", "quorvane: unknown dialect in the settings; "
                                                "valid are \"dbase\" and \"xbase\""}}));
    return;
  }
  // The stops may be others under another dialect.
  documents_.ForEach([&](const std::string& uri, const Document&) { due_.insert(uri); });
}

void LanguageServer::PublishDueDiagnostics() {
  std::set<std::string, std::less<>> due;
  // Emptied before the work, so each URI is analysed once per call however many changes it had;
  // one closed in the meantime is no longer found and is passed over.
  due.swap(due_);
  for (const std::string& uri : due) {
    if (finished_) return;
    if (const Document* document = documents_.Find(uri)) PublishDiagnostics(uri, document);
  }
}

// Sends the full list each time, as the client replaces the old one with it: one entry for a stop,
// none to clear. The version lets the client tell which text the list was made from, and is left
// out when there is no document.
void LanguageServer::PublishDiagnostics(const std::string& uri, const Document* document) {
  json params = {{"uri", uri}, {"diagnostics", json::array()}};
  if (document != nullptr) {
    params["version"] = document->version();
    if (const std::optional<session::EngineStop> stop = FindStop(*document, StyleOf(uri).style.dialect)) {
      params["diagnostics"].push_back(StopDiagnostic(uri, *document, *stop, encoding_));
    }
  }
  Send(Notification("textDocument/publishDiagnostics", std::move(params)));
}

void LanguageServer::Send(const json& message) {
  // A sink that fails once ends the server: finished_ stops both the batch in Handle and the loop
  // in RunLanguageServer.
  if (!WriteMessage(output_, message)) finished_ = true;
}

void LanguageServer::SendBody(const std::string& body) {
  if (!WriteBody(output_, body)) finished_ = true;
}

// How long the client must send nothing for the documents' stops to be found.
constexpr int kPauseMilliseconds = 2;

// Handles one batch per turn: the next frame and those already buffered whole. The end of the
// input leaves the loop as `exit` does, and the status is 0 only if `shutdown` came before.
int RunLanguageServer(ByteSource& input, ByteSink& output, ServerOptions options) {
  MessageReader reader(input, options.max_message_bytes);
  LanguageServer server(output, options);
  while (!server.finished()) {
    std::vector<FramedMessage> frames;
    frames.push_back(reader.Next());
    if (frames.back().kind == FramedMessage::Kind::kEndOfInput) break;
    // What has come already is handled together, so a cancellation behind a request is seen.
    while (reader.HasWholeFrameBuffered()) frames.push_back(reader.Next());
    server.Handle(std::move(frames));
    // The documents' stops are found once the client pauses: while the next
    // message is arriving (or comes at once, as the next of a burst of
    // changes does), the changes it may bring would make them stale.
    if (server.HasDueDiagnostics() && !reader.HasFrameBegun() && !input.MoreWithin(kPauseMilliseconds)) {
      server.PublishDueDiagnostics();
    }
  }
  return server.exit_status();
}

}  // namespace quorvane::lsp
