#pragma once

#include "platform/terminal_sink.h"

namespace quorvane::platform::posix {

// A terminal on a file descriptor that the caller keeps open. Each write is
// whole to the signal handlers: they run before it or after it.
class PosixTerminalSink final : public TerminalSink {
 public:
  explicit PosixTerminalSink(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override;
  TerminalSize Size() override;

 private:
  int fd_;
};

// kUtf8 when the user's locale (LC_ALL, LC_CTYPE, LANG) uses UTF-8, otherwise
// kAscii. Reads the locale without changing the program's own.
TerminalCharacterSet LocaleCharacterSet();

// Whether `fd` is a terminal that takes cursor codes: a terminal, with a
// TERM that is set and not "dumb" (Emacs' shell, some CI consoles).
bool IsScreenTerminal(int fd);

}  // namespace quorvane::platform::posix
