// Quorvane: re-indents the dBASE program files of the current directory.
// Wires the real host to the session and does nothing else.
#include "platform/host_platform.h"
#include "session/session_driver.h"
#include "session/session_screens.h"

int main() {
  using namespace quorvane;
  platform::HostPlatform host = platform::MakeHostPlatform();
  session::NoScreens screens;
  session::SessionServices services{*host.files,           *host.console_check,
                                    *host.keyboard,        *host.standard_output,
                                    *host.termination_signals, screens};
  return session::RunSession(services);
}
