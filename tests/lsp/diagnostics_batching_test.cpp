/*
 * Runs the language server over a scripted session in memory and compares the document versions it
 * published diagnostics for. The source hands out one framed message after another and says
 * whether more is coming, which is the sole difference between the two passes. The sink gathers
 * the raw output, parsed back into messages once the server has returned.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/language_server.h"

namespace quorvane::lsp {
namespace {

using nlohmann::json;

// The client's messages, one a read, as a client that writes each on its
// own gives them; "more within the pause" while any is left when
// `bursting`, never otherwise.
class MessageByMessage final : public ByteSource {
 public:
  MessageByMessage(const std::vector<json>& messages, bool bursting) : bursting_(bursting) {
    for (const json& message : messages) {
      const std::string body = message.dump();
      frames_.push_back("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }
  }
  // Gives bytes of one frame at most, so a read never runs into the next message; what a small
  // buffer can't take stays in front for the next call, and 0 marks the end of input.
  std::size_t ReadSome(char* buffer, std::size_t capacity) override {
    if (frames_.empty()) return 0;
    std::string& frame = frames_.front();
    const std::size_t count = std::min(capacity, frame.size());
    std::memcpy(buffer, frame.data(), count);
    frame.erase(0, count);
    if (frame.empty()) frames_.pop_front();
    return count;
  }
  // A frame leaves the queue with its last byte, so after the last message this is false even in a
  // burst, which is the pause version 4 is told at.
  bool MoreWithin(int) override { return bursting_ && !frames_.empty(); }

 private:
  std::deque<std::string> frames_;
  bool bursting_;
};

class Recorded final : public ByteSink {
 public:
  bool Write(std::string_view bytes) override {
    written.append(bytes);
    return true;
  }
  // The versions of the diagnostics published, in order.
  std::vector<std::int64_t> DiagnosedVersions() const {
    std::vector<std::int64_t> versions;
    // A body runs from the blank line to the next Content-Length or, with npos as the count, to
    // the end; this needs that header first in each message and its name in no body.
    for (std::size_t at = written.find("\r\n\r\n"); at != std::string::npos; at = written.find("\r\n\r\n", at)) {
      at += 4;
      const std::size_t next = written.find("Content-Length: ", at);
      const json message = json::parse(written.substr(at, next == std::string::npos ? next : next - at));
      if (message.value("method", "") == "textDocument/publishDiagnostics") {
        versions.push_back(message["params"]["version"].get<std::int64_t>());
      }
    }
    return versions;
  }
  std::string written;
};

json Notify(const std::string& method, json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}
json ChangeTo(int version, const std::string& text) {
  return Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///a.prg"}, {"version", version}}},
                                           {"contentChanges", {{{"text", text}}}}});
}

// Changes that come one after another are analysed once, when the client
// pauses; each is analysed when the client pauses after each.
TEST(LspDiagnosticsBatching, ChangesInABurstAreToldOnceWhenTheClientPauses) {
  const std::vector<json> messages = {
      {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}},
      Notify("textDocument/didOpen",
             {{"textDocument", {{"uri", "file:///a.prg"}, {"version", 1}, {"text", "IF A\nENDIF\n"}}}}),
      ChangeTo(2, "IF A\nENDDO\n"), ChangeTo(3, "ENDDO\n"), ChangeTo(4, "IF A\nENDIF\n")};
  for (const bool bursting : {true, false}) {
    SCOPED_TRACE(bursting ? "a burst" : "a pause after each");
    MessageByMessage source(messages, bursting);
    Recorded sink;
    RunLanguageServer(source, sink, {});
    // Versions 1 and 4 have matched blocks and are expected all the same: a text without faults is
    // published too.
    const std::vector<std::int64_t> expected =
        bursting ? std::vector<std::int64_t>{4} : std::vector<std::int64_t>{1, 2, 3, 4};
    EXPECT_EQ(sink.DiagnosedVersions(), expected);
  }
}

}  // namespace
}  // namespace quorvane::lsp
