// quorvane_bench_lsp QUORVANE LINES ROUNDS: how fast `quorvane --lsp`
// answers an editor on a generated dBASE program of at least LINES lines
// (badly indented, so that formatting changes nearly every line): the time
// from sending textDocument/formatting to its answer read whole, and from
// sending a textDocument/didChange of the whole text to its
// publishDiagnostics read whole. Prints the medians and the extremes of
// ROUNDS of each, in milliseconds, and the server's peak resident memory;
// asserts nothing about them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/program_generator.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

class Server {
 public:
  explicit Server(const char* program) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    child_ = fork();
    if (child_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      execl(program, "quorvane", "--lsp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Server() { Finish(); }

  // Ends the server (its input closed) and gives its peak resident memory, in KiB.
  long Finish() {
    if (child_ < 0) return 0;
    close(to_);
    close(from_);
    int status = 0;
    rusage usage{};
    wait4(child_, &status, 0, &usage);
    child_ = -1;
    return usage.ru_maxrss;
  }

  void Send(const json& message) { SendBody(message.dump()); }
  void SendBody(const std::string& body) {
    const std::string bytes = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    std::string_view rest = bytes;
    while (!rest.empty()) {
      const ssize_t written = write(to_, rest.data(), rest.size());
      if (written <= 0) throw std::runtime_error("the server takes no input");
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  // The next message's body, read whole; parsed only when asked.
  std::string ReceiveBody() {
    for (;;) {
      const std::size_t end = received_.find("\r\n\r\n");
      if (end != std::string::npos) {
        // For "Content-Length: 52" end is 18, so substr(16, 2) is "52", the body starts at 22 and
        // the message takes 74 bytes. Content-Length must be the first header.
        const std::size_t size = std::stoul(received_.substr(16, end - 16));  // after "Content-Length: "
        if (received_.size() >= end + 4 + size) {
          std::string body = received_.substr(end + 4, size);
          // Bytes read beyond this message stay in received_ for the next call.
          received_.erase(0, end + 4 + size);
          return body;
        }
      }
      char buffer[1 << 16];
      const ssize_t got = read(from_, buffer, sizeof buffer);
      if (got <= 0) throw std::runtime_error("the server ended");
      received_.append(buffer, static_cast<std::size_t>(got));
    }
  }

 private:
  pid_t child_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string received_;
};

// Starts from a guess of 30 bytes a line and generates anew, with the same seed, until the lines
// suffice. For 1000 lines the first target is 30000; if that gave 900 lines, the next would be
// 33333 + 1024 = 34357. The fixed addition makes the target grow even when the scaling rounds to
// little.
std::string Generated(std::uint64_t lines_wanted, std::uint64_t& lines) {
  std::uint64_t target = lines_wanted * 30;
  for (;;) {
    std::string text;
    const quorvane::bench::GeneratedProgram program =
        quorvane::bench::GenerateProgram(19, target, [&](std::string_view chunk) { text.append(chunk); });
    if (program.lines >= lines_wanted) {
      lines = program.lines;
      return text;
    }
    target = target * lines_wanted / std::max<std::uint64_t>(program.lines, 1) + 1024;
  }
}

struct Spread {
  double median = 0;
  double least = 0;
  double most = 0;
};

// Sorts its own copy, so the caller's order stays. The list must not be empty, which main ensures
// with at least one round; of an even number of times the upper middle one is taken, the third of
// four.
Spread SpreadOf(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front(), times.back()};
}

double Milliseconds(Clock::duration elapsed) {
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: quorvane_bench_lsp QUORVANE LINES ROUNDS\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  const std::uint64_t lines_wanted = std::strtoull(argv[2], nullptr, 10);
  const int rounds = std::max(1, std::atoi(argv[3]));
  std::uint64_t lines = 0;
  const std::string text = Generated(lines_wanted, lines);
  // The same program with its first line changed, for a change that is one.
  const std::string changed = "* changed\r\n" + text.substr(text.find('\n') + 1);

  Server server(argv[1]);
  server.Send({{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}});
  server.ReceiveBody();
  server.Send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  const std::string uri = "file:///bench/PROGRAM.PRG";
  server.Send({{"jsonrpc", "2.0"},
               {"method", "textDocument/didOpen"},
               {"params", {{"textDocument", {{"uri", uri}, {"languageId", "dbase"}, {"version", 1}, {"text", text}}}}}});
  if (json::parse(server.ReceiveBody())["params"]["diagnostics"].size() != 0) {
    std::fprintf(stderr, "quorvane_bench_lsp: the generated program stops\n");
    return 1;
  }

  std::vector<double> formatting;
  std::vector<double> changes;
  std::size_t edits = 0;
  for (int round = 0; round < rounds; ++round) {
    const json request = {{"jsonrpc", "2.0"},
                          {"id", round + 1},
                          {"method", "textDocument/formatting"},
                          {"params", {{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", 3}, {"insertSpaces", true}}}}}};
    const Clock::time_point sent = Clock::now();
    server.Send(request);
    const std::string answer = server.ReceiveBody();
    formatting.push_back(Milliseconds(Clock::now() - sent));
    if (round == 0) edits = json::parse(answer)["result"].size();

    const json change = {{"jsonrpc", "2.0"},
                         {"method", "textDocument/didChange"},
                         {"params", {{"textDocument", {{"uri", uri}, {"version", round + 2}}},
                                     {"contentChanges", {{{"text", round % 2 == 0 ? changed : text}}}}}}};
    const std::string body = change.dump();  // made before the clock starts: the server's time alone
    const Clock::time_point changed_at = Clock::now();
    server.SendBody(body);
    server.ReceiveBody();
    changes.push_back(Milliseconds(Clock::now() - changed_at));
  }
  // A burst: kQueued whole-text changes sent one after another, then a
  // formatting request; the time from the first change sent to the
  // formatting answer, the diagnostics that come meanwhile read past.
  constexpr int kQueued = 200;
  std::string queued[2];
  for (int parity = 0; parity < 2; ++parity) {
    queued[parity] = json{{"jsonrpc", "2.0"},
                          {"method", "textDocument/didChange"},
                          {"params", {{"textDocument", {{"uri", uri}, {"version", 1000 + parity}}},
                                      {"contentChanges", {{{"text", parity == 0 ? changed : text}}}}}}}
                         .dump();
  }
  const Clock::time_point burst = Clock::now();
  for (int change = 0; change < kQueued; ++change) server.SendBody(queued[change % 2]);
  server.Send({{"jsonrpc", "2.0"},
               {"id", "burst"},
               {"method", "textDocument/formatting"},
               {"params", {{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", 3}, {"insertSpaces", true}}}}}});
  std::size_t diagnostics_meanwhile = 0;
  while (server.ReceiveBody().find("\"id\":\"burst\"") == std::string::npos) ++diagnostics_meanwhile;
  const double burst_ms = Milliseconds(Clock::now() - burst);
  server.Send({{"jsonrpc", "2.0"}, {"id", -1}, {"method", "shutdown"}});
  server.ReceiveBody();
  server.Send({{"jsonrpc", "2.0"}, {"method", "exit"}});
  const long peak_kib = server.Finish();

  const Spread format = SpreadOf(formatting);
  const Spread change = SpreadOf(changes);
  std::printf("language server: a program of %llu lines (%zu bytes), %d rounds\n",
              static_cast<unsigned long long>(lines), text.size(), rounds);
  std::printf("  formatting (%zu edits) answered in %.2f ms (median; %.2f to %.2f)\n", edits, format.median,
              format.least, format.most);
  std::printf("  didChange of the whole text, diagnostics in %.2f ms (median; %.2f to %.2f)\n", change.median,
              change.least, change.most);
  std::printf("  %d whole-text changes sent at once, then formatting: answered after %.0f ms (%zu diagnostics "
              "before it)\n",
              kQueued, burst_ms, diagnostics_meanwhile);
  std::printf("  the server's peak memory: %.1f MB\n", static_cast<double>(peak_kib) / 1024.0);
  return 0;
}
