#pragma once

#include <string_view>

#include "platform/screen_size.h"

namespace quorvane::platform {

struct TerminalSize {
  int rows = kScreenRows;
  int columns = kScreenColumns;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// What the terminal can show of code page 437.
enum class TerminalCharacterSet {
  kUtf8,   // every glyph
  kAscii,  // printable ASCII look-alikes (a locale that is not UTF-8)
};

// A terminal that takes bytes: standard output on the host, or an emulator in tests.
class TerminalSink {
 public:
  virtual ~TerminalSink() = default;
  // Sends every byte; a terminal that has gone away is not an error.
  virtual void Write(std::string_view bytes) = 0;
  // The window size now; the screen's own size when the terminal does not say.
  virtual TerminalSize Size() = 0;
};

}  // namespace quorvane::platform
