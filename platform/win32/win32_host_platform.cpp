/*
 * Gathers the Windows implementations of the host interfaces into one HostPlatform for the
 * portable code above. The display is the exception: open_display is a factory, so the console is
 * looked up and tested when it is called, not when the platform is made.
 */
#include <windows.h>

#include "platform/host_platform.h"
#include "platform/path_names.h"
#include "platform/win32/win32_console.h"
#include "platform/win32/win32_console_control.h"
#include "platform/win32/win32_console_display.h"
#include "platform/win32/win32_file_system.h"

namespace quorvane::platform {

HostPlatform MakeHostPlatform() {
  win32::InstallConsoleControl();
  HostPlatform host;
  host.files = MakeHostFileSystem();
  host.console_check = std::make_unique<win32::Win32ConsoleCheck>();
  host.keyboard = std::make_unique<win32::Win32Keyboard>();
  host.standard_output = std::make_unique<win32::Win32StandardOutputReport>();
  host.standard_error = std::make_unique<win32::Win32StandardError>();
  host.standard_streams = std::make_unique<win32::Win32ByteStreams>();
  host.termination_signals = std::make_unique<win32::Win32TerminationSignals>();
  host.tick_clock = std::make_unique<win32::Win32TickClock>();
  host.open_display = [](const EmulatedVideoAdapter& adapter) -> std::unique_ptr<ScreenDisplay> {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails on a handle that is not a console, so output redirected to a file or
    // pipe gives a null display, as does a missing or invalid handle.
    if (output == nullptr || output == INVALID_HANDLE_VALUE || !GetConsoleMode(output, &mode)) {
      return nullptr;
    }
    return std::make_unique<win32::Win32ConsoleDisplay>(adapter, output);
  };
  return host;
}

PathStyle HostPathStyle() { return PathStyle::kWindows; }

std::unique_ptr<HostFileSystem> MakeHostFileSystem() {
  return std::make_unique<win32::Win32FileSystem>();
}

}  // namespace quorvane::platform
