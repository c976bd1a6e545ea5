#pragma once

#include <memory>

#include "platform/console_device.h"
#include "platform/host_file_system.h"
#include "platform/termination_signals.h"

namespace quorvane::platform {

// The real host services of this machine, made in one place (one factory per OS).
struct HostPlatform {
  std::unique_ptr<HostFileSystem> files;
  std::unique_ptr<ConsoleCheck> console_check;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<ReportOutput> standard_output;  // plain lines on standard output
  std::unique_ptr<TerminationSignals> termination_signals;
};

HostPlatform MakeHostPlatform();

}  // namespace quorvane::platform
