#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvane::testing {

// The built quorvane started as `quorvane --lsp ARGUMENTS` with pipes on
// its standard input and output, driven as an editor drives it. `command`,
// when given, is the program and what goes before "--lsp" instead
// ({"wine-run.sh", "quorvane.exe"}, say).
class LanguageClient {
 public:
  explicit LanguageClient(const std::vector<std::string>& arguments = {},
                          const std::vector<std::string>& command = {});
  ~LanguageClient();
  LanguageClient(const LanguageClient&) = delete;
  LanguageClient& operator=(const LanguageClient&) = delete;

  // Bytes as they are, in one write.
  void SendRaw(std::string_view bytes);
  // A message framed with its Content-Length.
  void Send(const nlohmann::json& message);
  static std::string Framed(const nlohmann::json& message);
  // The next message the server sends, or none within `timeout` (or after its output ends).
  std::optional<nlohmann::json> Receive(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Closes the server's standard input.
  void CloseInput();
  // Waits for the server to end; its exit status, -1 when it did not end
  // normally or within `timeout` (then it is killed).
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  bool ReadMore(std::chrono::steady_clock::time_point deadline);

  pid_t child_ = -1;
  int to_server_ = -1;
  int from_server_ = -1;
  std::string received_;
};

}  // namespace quorvane::testing
