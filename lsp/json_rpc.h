#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lsp/byte_channel.h"

namespace quorvane::lsp {

// The error codes of JSON-RPC 2.0 and of the Language Server Protocol.
enum class ErrorCode : int {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  kServerNotInitialized = -32002,
  kRequestFailed = -32803,
  kRequestCancelled = -32800,
};

nlohmann::json ResultResponse(const nlohmann::json& id, nlohmann::json result);
// `id` null when the request's own could not be read.
nlohmann::json ErrorResponse(const nlohmann::json& id, ErrorCode code, std::string_view message);
nlohmann::json Notification(std::string_view method, nlohmann::json params);

// `message` framed with its Content-Length, as UTF-8 (any byte that is not,
// replaced); false when the sink could not take it.
bool WriteMessage(ByteSink& sink, const nlohmann::json& message);
// A message's body, JSON text already, framed with its Content-Length.
bool WriteBody(ByteSink& sink, std::string_view body);

}  // namespace quorvane::lsp
