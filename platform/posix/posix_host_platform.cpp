#include "platform/host_platform.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_file_system.h"

namespace quorvane::platform {

HostPlatform MakeHostPlatform() {
  HostPlatform host;
  host.files = std::make_unique<posix::PosixFileSystem>();
  host.console_check = std::make_unique<posix::PosixConsoleCheck>();
  host.keyboard = std::make_unique<posix::PosixKeyboard>();
  host.standard_output = std::make_unique<posix::StandardOutputReport>();
  host.termination_signals = std::make_unique<posix::PosixTerminationSignals>();
  return host;
}

}  // namespace quorvane::platform
