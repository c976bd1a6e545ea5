#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/host_platform.h"
#include "platform/path_names.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_terminal.h"
#include "platform/posix/posix_terminal_display.h"
#include "platform/posix/posix_tick_clock.h"

namespace quorvane::platform {

HostPlatform MakeHostPlatform() {
  // A file-size limit and a reader that has gone are failed writes with a
  // report and status 1, not a death half way through a file.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  HostPlatform host;
  host.files = MakeHostFileSystem();
  host.console_check = std::make_unique<posix::PosixConsoleCheck>();
  host.keyboard = std::make_unique<posix::PosixKeyboard>();
  host.standard_output = std::make_unique<posix::StandardOutputReport>();
  host.standard_error = std::make_unique<posix::StandardErrorOutput>();
  host.standard_streams = std::make_unique<posix::StandardByteStreams>();
  host.termination_signals = std::make_unique<posix::PosixTerminationSignals>();
  host.tick_clock = std::make_unique<posix::PosixTickClock>();
  if (rlimit limit{}; getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    host.open_files_limit = static_cast<std::size_t>(limit.rlim_cur);
  }
  host.open_display = [](const EmulatedVideoAdapter& adapter) -> std::unique_ptr<ScreenDisplay> {
    // A dumb terminal gets no screens, as a file or a pipe gets none.
    if (!posix::IsScreenTerminal(STDOUT_FILENO)) return nullptr;
    return std::make_unique<posix::PosixTerminalDisplay>(adapter, STDOUT_FILENO,
                                                         posix::LocaleCharacterSet());
  };
  return host;
}

PathStyle HostPathStyle() { return PathStyle::kPosix; }

std::unique_ptr<HostFileSystem> MakeHostFileSystem() {
  return std::make_unique<posix::PosixFileSystem>();
}

}  // namespace quorvane::platform
