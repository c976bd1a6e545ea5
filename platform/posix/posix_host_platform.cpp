#include <signal.h>

#include "platform/host_platform.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_terminal_modes.h"
#include "platform/posix/posix_tick_clock.h"
#include "platform/terminal_host.h"

namespace quorvane::platform {

HostPlatform MakeHostPlatform() {
  // A file-size limit and a reader that has gone are failed writes with a
  // report and status 1, not a death half way through a file.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  HostPlatform host;
  host.files = std::make_unique<posix::PosixFileSystem>();
  host.console_check = std::make_unique<posix::PosixConsoleCheck>();
  host.keyboard = std::make_unique<posix::PosixKeyboard>();
  host.standard_output = std::make_unique<posix::StandardOutputReport>();
  host.standard_error = std::make_unique<posix::StandardErrorOutput>();
  host.standard_streams = std::make_unique<posix::StandardByteStreams>();
  host.termination_signals = std::make_unique<posix::PosixTerminationSignals>();
  host.tick_clock = std::make_unique<posix::PosixTickClock>();
  host.monotonic_clock = std::make_unique<SteadyClock>();
  host.terminal = OpenStandardOutputTerminal();
  if (host.terminal) {
    host.terminal_characters = LocaleCharacterSet();
    host.terminal_modes = std::make_unique<posix::PosixTerminalModes>();
  } else {
    host.terminal_modes = std::make_unique<NoTerminalModes>();
  }
  return host;
}

}  // namespace quorvane::platform
