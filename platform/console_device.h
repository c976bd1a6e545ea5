#pragma once

#include <string_view>

namespace quorvane::platform {

// Whether the standard handles are the console (a terminal), as the PC's
// device information of handles 0 and 1 tells.
class ConsoleCheck {
 public:
  virtual ~ConsoleCheck() = default;
  virtual bool InputIsConsole() = 0;
  virtual bool OutputIsConsole() = 0;
};

// The keyboard as the error stop uses it.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Throws away every key typed so far.
  virtual void DiscardTypedKeys() = 0;
  // Waits for one key press, without echo; the terminal is as before afterwards.
  virtual void WaitForKey() = 0;
};

// Where the error report goes: standard output, or the screen when that is the console.
class ReportOutput {
 public:
  virtual ~ReportOutput() = default;
  virtual void Write(std::string_view text) = 0;
  virtual void EndLine() = 0;
};

}  // namespace quorvane::platform
