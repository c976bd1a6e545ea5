// Quorvane: re-indents the dBASE program files of the current directory.
// Wires the real host to the session and does nothing else.
#include <string>

#include "platform/emulated_video_adapter.h"
#include "platform/host_platform.h"
#include "platform/terminal_display.h"
#include "platform/terminal_renderer.h"
#include "session/console_report.h"
#include "session/console_screens.h"
#include "session/session_driver.h"
#include "session/session_screens.h"

int main() {
  using namespace quorvane;
  platform::HostPlatform host = platform::MakeHostPlatform();
  std::string stop_explanation;

  if (!host.terminal) {
    // Output to a file or a pipe: no screens, the report as plain lines.
    session::NoScreens screens;
    session::SessionServices services{*host.files,           *host.console_check,
                                      *host.keyboard,        *host.standard_output,
                                      *host.termination_signals, screens, &stop_explanation};
    const int status = session::RunSession(services);
    if (!stop_explanation.empty()) host.standard_error->WriteLine(stop_explanation);
    return status;
  }

  platform::EmulatedVideoAdapter adapter;
  platform::TerminalRenderer renderer(adapter, *host.terminal, *host.monotonic_clock,
                                      host.terminal_characters);
  platform::TerminalDisplay display(adapter, renderer, *host.terminal_modes);
  session::ConsoleScreens screens(adapter, *host.tick_clock, display);
  session::ConsoleReportOutput report(screens.console(), display);
  session::SessionServices services{*host.files,           *host.console_check,
                                    *host.keyboard,        report,
                                    *host.termination_signals, screens, &stop_explanation};
  const int status = session::RunSession(services);
  screens.EndOfRun();
  // After the screen is given back, so the last screen stays readable above it.
  if (!stop_explanation.empty()) host.standard_error->WriteLine(stop_explanation);
  return status;
}
