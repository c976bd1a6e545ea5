#pragma once

#include <memory>

#include "platform/terminal_sink.h"

namespace quorvane::platform {

// The terminal on standard output, or null when standard output is not a
// terminal (a file, a pipe): then nothing of the screens is shown.
std::unique_ptr<TerminalSink> OpenStandardOutputTerminal();

// kUtf8 when the user's locale (LC_ALL, LC_CTYPE, LANG) uses UTF-8, otherwise
// kAscii. Reads the locale without changing the program's own.
TerminalCharacterSet LocaleCharacterSet();

}  // namespace quorvane::platform
