#pragma once

#include "platform/console_device.h"
#include "platform/tick_clock.h"

namespace quorvane::platform::win32 {

// "Is it the console": GetConsoleMode succeeds. A handle redirected to a
// file, a pipe or NUL is not (NUL is a character device, yet no console).
class Win32ConsoleCheck final : public ConsoleCheck {
 public:
  bool InputIsConsole() override;
  bool OutputIsConsole() override;
};

// Keys from the console's input, which must be a console.
class Win32Keyboard final : public Keyboard {
 public:
  // Drains what waits, the keys a terminal under the console still holds
  // included (FlushConsoleInputBuffer alone does not reach those under Wine).
  void DiscardTypedKeys() override;
  // Echo, line input and processed input off, and Ctrl-C a key.
  // One key pressed: a key-down event of a key that is not a shift key
  // alone; every other event is passed over. Never woken without a key.
  bool WaitForKey() override;

 private:
  // Echo, line input and processed input off, Ctrl-C a key; `saved_` the user's mode.
  void BeginKeyWait() override;
  bool waiting_ = false;
  unsigned long saved_ = 0;
};

// Standard input and output as bytes, untranslated, for the filter.
class Win32ByteStreams final : public ByteStreams {
 public:
  HostError ReadAllInput(std::string& bytes) override;
  HostError ReadSomeInput(char* buffer, std::size_t capacity, std::size_t& got) override;
  HostError WriteOutput(std::string_view bytes) override;
};

// Standard error: at the console as UTF-16, the rest of the row cleared;
// elsewhere the UTF-8 bytes. Lines end with CR LF.
class Win32StandardError final : public DiagnosticOutput {
 public:
  void WriteLine(std::string_view text) override;
};

// Plain lines on standard output, ended with CR LF.
class Win32StandardOutputReport final : public ReportOutput {
 public:
  void Write(std::string_view text) override;
  void EndLine() override;
};

// Ticks of 65536 / 1193180 seconds on the performance counter, which only
// moves forward; sleeps with Sleep().
class Win32TickClock final : public TickClock {
 public:
  std::uint32_t ReadTicks() override;
  void SleepTicks(std::uint32_t ticks) override;
};

}  // namespace quorvane::platform::win32
