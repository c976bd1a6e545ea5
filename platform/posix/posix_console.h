#pragma once

#include <termios.h>

#include "platform/console_device.h"
#include "platform/termination_signals.h"

namespace quorvane::platform::posix {

class PosixConsoleCheck final : public ConsoleCheck {
 public:
  bool InputIsConsole() override;
  bool OutputIsConsole() override;
};

// Reads keys from standard input, which must be a terminal.
class PosixKeyboard final : public Keyboard {
 public:
  void DiscardTypedKeys() override;
  bool WaitForKey() override;

 private:
  // The wait's mode: raw, Ctrl-C and Ctrl-\ plain bytes; `saved_` the user's.
  void BeginKeyWait() override;
  bool waiting_ = false;
  bool control_key_ = false;  // a Ctrl-C or Ctrl-\ that DiscardTypedKeys kept
  termios saved_{};
};

// Plain lines on standard output.
class StandardByteStreams final : public ByteStreams {
 public:
  HostError ReadAllInput(std::string& bytes) override;
  HostError ReadSomeInput(char* buffer, std::size_t capacity, std::size_t& got) override;
  bool InputWithin(int milliseconds) override;
  HostError WriteOutput(std::string_view bytes) override;
};

class StandardErrorOutput final : public DiagnosticOutput {
 public:
  void WriteLine(std::string_view text) override;
};

class StandardOutputReport final : public ReportOutput {
 public:
  void Write(std::string_view text) override;
  void EndLine() override;
};

// Blocks kTerminationSignals (posix_signals.h) at the outermost Defer and
// unblocks them at its Allow; the holds in between only count.
class PosixTerminationSignals final : public TerminationSignals {
 public:
  void Defer() override;
  void Allow() override;
  bool InterruptPending() override;
  void EndByHeldSignal() override;

 private:
  int holds_ = 0;
};

}  // namespace quorvane::platform::posix
