#pragma once

#include "platform/console_device.h"
#include "platform/host_file_system.h"
#include "platform/termination_signals.h"
#include "session/session_screens.h"

namespace quorvane::session {

// Exit statuses of a run.
inline constexpr int kExitFinished = 0;  // every file done, or no file matched
inline constexpr int kExitFailed = 1;    // the run stopped with an error report

// What a run works with; the real host or test doubles.
struct SessionServices {
  platform::HostFileSystem& files;
  platform::ConsoleCheck& console_check;
  platform::Keyboard& keyboard;
  platform::ReportOutput& report_output;
  platform::TerminationSignals& termination_signals;
  SessionScreens& screens;
};

// The whole run in the current directory: every ordinary file matching
// "*.prg" is backed up, read, re-indented and rewritten, one after the other.
// Gives the exit status.
int RunSession(SessionServices& services);

}  // namespace quorvane::session
