#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/console_device.h"
#include "platform/emulated_video_adapter.h"
#include "platform/host_file_system.h"
#include "platform/screen_display.h"
#include "platform/termination_signals.h"
#include "platform/tick_clock.h"

namespace quorvane::platform {

// The real host services of this machine, made in one place (one factory per
// OS). Everything here names only the interfaces: what a host is made of
// stays in its own folder of platform/.
struct HostPlatform {
  std::unique_ptr<HostFileSystem> files;
  std::unique_ptr<ConsoleCheck> console_check;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<ReportOutput> standard_output;  // plain lines on standard output
  std::unique_ptr<DiagnosticOutput> standard_error;
  std::unique_ptr<ByteStreams> standard_streams;  // for the filter
  std::unique_ptr<TerminationSignals> termination_signals;
  std::unique_ptr<TickClock> tick_clock;
  // The most files the process may have open at once; 0 where the host sets no such limit.
  std::size_t open_files_limit = 0;

  // The display that shows `adapter` on the console of standard output (a
  // terminal on POSIX, the console window on Windows), drawn the host's own
  // way; null when standard output is not the console (a file, a pipe, NUL),
  // and then nothing of the screens is shown. At most one display at a time;
  // it keeps a reference to `adapter`.
  std::unique_ptr<ScreenDisplay> OpenDisplay(const EmulatedVideoAdapter& adapter) const {
    return open_display ? open_display(adapter) : nullptr;
  }
  std::function<std::unique_ptr<ScreenDisplay>(const EmulatedVideoAdapter&)> open_display;
};

HostPlatform MakeHostPlatform();

// The host's file calls alone, without taking over anything else of the
// process (its signals or console), for tools and tests.
std::unique_ptr<HostFileSystem> MakeHostFileSystem();

}  // namespace quorvane::platform
