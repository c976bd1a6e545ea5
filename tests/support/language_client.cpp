/*
 * Runs a language server as a child process and exchanges Content-Length framed JSON with it over
 * two pipes. The constructor forks and connects the pipes; Send writes a framed message, and
 * Receive gathers bytes in `received_` until a whole message is there. CloseInput lets the server
 * see the end of its input, and Wait collects its exit status, killing it if it takes too long.
 */
#include "support/language_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

namespace quorvane::testing {

LanguageClient::LanguageClient(const std::vector<std::string>& arguments, const std::vector<std::string>& command) {
  int in[2];
  int out[2];
  // Close-on-exec keeps the original pipe ends out of the started program; the copies dup2 makes
  // on 0 and 1 do not carry the flag and survive.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> words = command.empty() ? std::vector<std::string>{"quorvane"} : command;
  const std::string executable = command.empty() ? std::string(QUORVANE_BINARY) : command.front();
  words.push_back("--lsp");
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into `words`, which must not change from here until execvp.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  child_ = fork();
  if (child_ == 0) {
    // An ignored signal stays ignored across exec, and an earlier client in this process has set
    // SIGPIPE so.
    signal(SIGPIPE, SIG_DFL);
    if (dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0) _exit(127);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    execvp(executable.c_str(), argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the test process.
    _exit(127);
  }
  // If the parent kept out[1] open, reading would never reach the end of the server's output.
  close(in[0]);
  close(out[1]);
  to_server_ = in[1];
  from_server_ = out[0];
  // A server that has gone must fail the write, not kill the test.
  signal(SIGPIPE, SIG_IGN);
}

LanguageClient::~LanguageClient() {
  // Input is closed first so that a server waiting for more can end by itself before Wait resorts
  // to killing it.
  CloseInput();
  if (from_server_ >= 0) close(from_server_);
  if (child_ > 0) Wait(std::chrono::seconds(5));
}

void LanguageClient::SendRaw(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(to_server_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the server takes no more input");
    }
    // A pipe may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string LanguageClient::Framed(const nlohmann::json& message) {
  const std::string body = message.dump();
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void LanguageClient::Send(const nlohmann::json& message) { SendRaw(Framed(message)); }

bool LanguageClient::ReadMore(std::chrono::steady_clock::time_point deadline) {
  // Rounded down to whole milliseconds, so less than one left counts as expired.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd ready{from_server_, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
  char buffer[65536];
  const ssize_t got = read(from_server_, buffer, sizeof buffer);
  if (got <= 0) return false;
  received_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

std::optional<nlohmann::json> LanguageClient::Receive(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Looks at the buffer before reading, since one read can bring several messages or part of
    // one.
    const std::size_t end = received_.find("\r\n\r\n");
    if (end != std::string::npos) {
      const std::string header = received_.substr(0, end);
      const std::string field = "Content-Length: ";
      if (header.rfind(field, 0) != 0) throw std::runtime_error("the server sent a header of " + header);
      const std::size_t size = std::stoul(header.substr(field.size()));
      // The 4 is the blank line's "\r\n\r\n". For "Content-Length: 2", `end` is 17, the body
      // starts at 21 and the message takes 23 bytes; what follows stays for the next call.
      if (received_.size() >= end + 4 + size) {
        const std::string body = received_.substr(end + 4, size);
        received_.erase(0, end + 4 + size);
        return nlohmann::json::parse(body);
      }
    }
    if (!ReadMore(deadline)) return std::nullopt;
  }
}

void LanguageClient::CloseInput() {
  if (to_server_ >= 0) close(to_server_);
  to_server_ = -1;
}

int LanguageClient::Wait(std::chrono::milliseconds timeout) {
  if (child_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child_, &status, WNOHANG);
    if (done == child_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child_, SIGKILL);
      // Reaps the killed child so that no zombie is left.
      waitpid(child_, &status, 0);
      child_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Forgets the pid, which the system may reuse; a later Wait returns -1 and the destructor does
  // not wait again.
  child_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace quorvane::testing
