/*
 * Builds JSON-RPC 2.0 answers, errors and notifications as JSON values and writes them to a sink.
 * WriteMessage serialises a value and passes it to WriteBody, which adds the header.
 */
#include "lsp/json_rpc.h"

namespace quorvane::lsp {

using nlohmann::json;

json ResultResponse(const json& id, json result) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

json ErrorResponse(const json& id, ErrorCode code, std::string_view message) {
  return {{"jsonrpc", "2.0"},
          {"id", id},
          {"error", {{"code", static_cast<int>(code)}, {"message", std::string(message)}}}};
}

json Notification(std::string_view method, json params) {
  return {{"jsonrpc", "2.0"}, {"method", std::string(method)}, {"params", std::move(params)}};
}

bool WriteMessage(ByteSink& sink, const json& message) {
  return WriteBody(sink, message.dump(-1, ' ', false, json::error_handler_t::replace));
}

bool WriteBody(ByteSink& sink, std::string_view body) {
  // The length counts bytes, not characters: a body holding one "é" more is two longer.
  const std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  return sink.Write(header) && sink.Write(body);
}

}  // namespace quorvane::lsp
