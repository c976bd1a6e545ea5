// The language server over a byte stream of arbitrary input: the message
// reader, the dispatch, the document store and the edits. No crash, no
// sanitizer report, no hang; whatever comes in, what goes out is whole
// frames, each a JSON-RPC 2.0 message with its right Content-Length; the
// edits of a formatting answer (and of an on-type one, and of each quick
// fix) come in order, apart; folds span lines; symbols hold their names and
// children.
//
// Input: the first byte's lowest bit chooses the dialect (1: xbase), the
// others how many bytes each read gives (1 to 128, as a pipe may cut them);
// the rest is what the client sends. A 4 KiB body limit
// stands in for the server's 64 MiB, so that the skip of a body over it is
// reached.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "lsp/language_server.h"

namespace {

using namespace quorvane::lsp;

class ChunkedSource final : public ByteSource {
 public:
  ChunkedSource(std::string_view bytes, std::size_t chunk) : bytes_(bytes), chunk_(chunk) {}
  std::size_t ReadSome(char* buffer, std::size_t capacity) override {
    std::size_t count = chunk_ < capacity ? chunk_ : capacity;
    if (count > bytes_.size()) count = bytes_.size();
    std::memcpy(buffer, bytes_.data(), count);
    bytes_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view bytes_;
  std::size_t chunk_;
};

class RecordingSink final : public ByteSink {
 public:
  bool Write(std::string_view bytes) override {
    written.append(bytes);
    return true;
  }
  std::string written;
};

void Require(bool holds) {
  if (!holds) std::abort();
}

std::pair<std::size_t, std::size_t> PositionOf(const nlohmann::json& position) {
  return {position.at("line").get<std::size_t>(), position.at("character").get<std::size_t>()};
}

// Edits in order and apart, each ending no earlier than it starts.
void CheckEdits(const nlohmann::json& edits) {
  std::pair<std::size_t, std::size_t> last_end{0, 0};
  bool first = true;
  for (const nlohmann::json& edit : edits) {
    const nlohmann::json& range = edit.at("range");
    const std::pair<std::size_t, std::size_t> start = PositionOf(range.at("start"));
    const std::pair<std::size_t, std::size_t> end = PositionOf(range.at("end"));
    Require(start <= end);
    Require(first || last_end < start);
    Require(edit.at("newText").is_string());
    last_end = end;
    first = false;
  }
}

// A symbol's name within its range, and its children within it too.
void CheckSymbol(const nlohmann::json& symbol) {
  Require(!symbol.at("name").get<std::string>().empty());
  const nlohmann::json& range = symbol.contains("location") ? symbol["location"].at("range") : symbol.at("range");
  Require(PositionOf(range.at("start")) <= PositionOf(range.at("end")));
  if (!symbol.contains("selectionRange")) return;
  const nlohmann::json& name = symbol.at("selectionRange");
  Require(PositionOf(range.at("start")) <= PositionOf(name.at("start")));
  Require(PositionOf(name.at("end")) <= PositionOf(range.at("end")));
  for (const nlohmann::json& child : symbol.at("children")) {
    CheckSymbol(child);
    Require(PositionOf(range.at("start")) <= PositionOf(child.at("range").at("start")));
    Require(PositionOf(child.at("range").at("end")) <= PositionOf(range.at("end")));
  }
}

// Every frame whole, its length right, its body a JSON-RPC 2.0 object; a
// formatting answer's edits in order and apart, and the other answers whole.
void CheckOutput(std::string_view out) {
  constexpr std::string_view kField = "Content-Length: ";
  while (!out.empty()) {
    Require(out.substr(0, kField.size()) == kField);
    out.remove_prefix(kField.size());
    const std::size_t end = out.find("\r\n\r\n");
    Require(end != std::string_view::npos && end > 0 && end <= 10);
    std::size_t size = 0;
    for (const char c : out.substr(0, end)) {
      Require(c >= '0' && c <= '9');
      size = size * 10 + static_cast<std::size_t>(c - '0');
    }
    out.remove_prefix(end + 4);
    Require(size <= out.size());
    const nlohmann::json message = nlohmann::json::parse(out.substr(0, size), nullptr, false);
    out.remove_prefix(size);
    Require(message.is_object() && message.value("jsonrpc", "") == "2.0");
    const nlohmann::json result = message.value("result", nlohmann::json());
    if (!result.is_array() || result.empty()) continue;
    const nlohmann::json& sample = result.front();
    if (sample.contains("newText")) {
      CheckEdits(result);  // formatting, on-type formatting
    } else if (sample.contains("startLine")) {
      for (const nlohmann::json& fold : result) {
        Require(fold.at("startLine").get<std::size_t>() < fold.at("endLine").get<std::size_t>());
      }
    } else if (sample.contains("title")) {
      for (const nlohmann::json& action : result) {
        for (const auto& [uri, edits] : action.at("edit").at("changes").items()) CheckEdits(edits);
      }
    } else {
      for (const nlohmann::json& symbol : result) CheckSymbol(symbol);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const quorvane::rules::Dialect dialect =
      (data[0] & 1) != 0 ? quorvane::rules::Dialect::kXbase : quorvane::rules::Dialect::kDbase;
  const std::size_t chunk = std::size_t{data[0]} / 2 + 1;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  ChunkedSource source(input, chunk);
  RecordingSink sink;
  quorvane::lsp::ServerOptions options;
  options.dialect = dialect;
  options.max_message_bytes = 4096;
  const int status = RunLanguageServer(source, sink, options);
  Require(status == 0 || status == 1);
  CheckOutput(sink.written);
  return 0;
}
