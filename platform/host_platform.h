#pragma once

#include <memory>

#include "platform/console_device.h"
#include "platform/host_file_system.h"
#include "platform/monotonic_clock.h"
#include "platform/terminal_modes.h"
#include "platform/terminal_sink.h"
#include "platform/termination_signals.h"
#include "platform/tick_clock.h"

namespace quorvane::platform {

// The real host services of this machine, made in one place (one factory per OS).
struct HostPlatform {
  std::unique_ptr<HostFileSystem> files;
  std::unique_ptr<ConsoleCheck> console_check;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<ReportOutput> standard_output;  // plain lines on standard output
  std::unique_ptr<DiagnosticOutput> standard_error;
  std::unique_ptr<ByteStreams> standard_streams;  // for the filter
  std::unique_ptr<TerminationSignals> termination_signals;
  std::unique_ptr<TickClock> tick_clock;
  std::unique_ptr<MonotonicClock> monotonic_clock;
  // The terminal on standard output; null when standard output is not one,
  // and then nothing of the screens is shown.
  std::unique_ptr<TerminalSink> terminal;
  TerminalCharacterSet terminal_characters = TerminalCharacterSet::kUtf8;
  std::unique_ptr<TerminalModes> terminal_modes;
};

HostPlatform MakeHostPlatform();

}  // namespace quorvane::platform
