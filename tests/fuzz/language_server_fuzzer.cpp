// The language server over a byte stream of arbitrary input: the message
// reader, the dispatch, the document store and the edits. No crash, no
// sanitizer report, no hang; whatever comes in, what goes out is whole
// frames, each a JSON-RPC 2.0 message with its right Content-Length, and a
// formatting answer's edits come in order, apart.
//
// Input: the first byte's lowest bit chooses the dialect (1: xbase), the
// others how many bytes each read gives (1 to 128, as a pipe may cut them);
// the rest is what the client sends. A 4 KiB body limit
// stands in for the server's 64 MiB, so that the skip of a body over it is
// reached.

#include <algorithm>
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

// Every frame whole, its length right, its body a JSON-RPC 2.0 object; a
// formatting answer's edits each within a line's start.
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
    // Edits (a formatting answer's): in order and apart, each ending no
    // earlier than it starts. Other requests answer arrays of other things.
    const bool edits = result.is_array() && std::all_of(result.begin(), result.end(), [](const nlohmann::json& item) {
      return item.is_object() && item.contains("newText") && item.contains("range");
    });
    if (!edits) continue;
    std::pair<std::size_t, std::size_t> last_end{0, 0};
    bool first = true;
    for (const nlohmann::json& edit : result) {
      const nlohmann::json& range = edit.at("range");
      const std::pair<std::size_t, std::size_t> start{range.at("start").at("line").get<std::size_t>(),
                                                      range.at("start").at("character").get<std::size_t>()};
      const std::pair<std::size_t, std::size_t> finish{range.at("end").at("line").get<std::size_t>(),
                                                       range.at("end").at("character").get<std::size_t>()};
      Require(start <= finish);
      Require(first || last_end < start);
      Require(edit.at("newText").is_string());
      last_end = finish;
      first = false;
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
  const int status = RunLanguageServer(source, sink, {dialect, 4096});
  Require(status == 0 || status == 1);
  CheckOutput(sink.written);
  return 0;
}
