#include "platform/win32/win32_console.h"

#include <windows.h>

#include "platform/win32/win32_console_control.h"
#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_text.h"

namespace quorvane::platform::win32 {
namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

HostError WriteBytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD ask = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(handle, bytes.data(), ask, &written, nullptr)) return LastError();
    bytes.remove_prefix(written);
  }
  return {};
}

// Text for the user: UTF-16 at the console (whatever its code page), the
// bytes elsewhere; nowhere left to report a failure to.
void WriteText(HANDLE handle, std::string_view text) {
  if (IsConsole(handle)) {
    const std::wstring wide = Widen(text);
    const ConsoleHeld held;
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  WriteBytes(handle, text);
}

bool IsShiftKeyAlone(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN: return true;
    default: return false;
  }
}

// The PC's timer runs at 1193180 Hz and ticks every 65536 counts.
constexpr unsigned long long kTimerHz = 1'193'180;
constexpr unsigned long long kCountsPerTick = 65'536;

}  // namespace

bool Win32ConsoleCheck::InputIsConsole() { return IsConsole(GetStdHandle(STD_INPUT_HANDLE)); }
bool Win32ConsoleCheck::OutputIsConsole() { return IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)); }

void Win32Keyboard::DiscardTypedKeys() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  INPUT_RECORD records[64];
  while (WaitForSingleObject(input, 50) == WAIT_OBJECT_0) {
    DWORD got = 0;
    if (!ReadConsoleInputW(input, records, 64, &got)) break;
    // In the wait's mode a Ctrl-C comes only after the prompt: it is the answer.
    for (DWORD i = 0; waiting_ && i < got; ++i) {
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      if (records[i].EventType == KEY_EVENT && key.bKeyDown && key.uChar.UnicodeChar == 3) NoteControlKey();
    }
  }
  FlushConsoleInputBuffer(input);
}

void Win32Keyboard::BeginKeyWait() {
  if (waiting_) return;
  DWORD saved = 0;
  if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &saved)) return;  // no console
  saved_ = saved;
  // Without processed input Ctrl-C arrives as a key like any other: the wait
  // ends, and the run's report and stop line stand.
  ApplyInputMode(saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT));
  SetInKeyWait(true);
  waiting_ = true;
}

bool Win32Keyboard::WaitForKey() {
  BeginKeyWait();
  if (!waiting_) return true;  // no console: nothing to wait for
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  while (!TakeControlKey()) {
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!ReadConsoleInputW(input, &record, 1, &got)) break;  // the console is gone
    if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !IsShiftKeyAlone(record.Event.KeyEvent.wVirtualKeyCode)) {
      break;
    }
  }
  SetInKeyWait(false);
  TakeControlKey();  // one that came with the key itself
  // Its release and the rest of a key that sends several must not reach the shell.
  FlushConsoleInputBuffer(input);
  ApplyInputMode(saved_);
  waiting_ = false;
  return true;
}

HostError Win32ByteStreams::ReadAllInput(std::string& bytes) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(input, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD code = GetLastError();
      if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return {};  // the writer is done
      return ErrorFromWindows(code);
    }
    if (got == 0) return {};
    bytes.append(buffer, got);
  }
}

HostError Win32ByteStreams::ReadSomeInput(char* buffer, std::size_t capacity, std::size_t& got) {
  got = 0;
  DWORD read_now = 0;
  const DWORD ask = capacity > 0x40000000 ? 0x40000000 : static_cast<DWORD>(capacity);
  if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, ask, &read_now, nullptr)) {
    const DWORD code = GetLastError();
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return {};  // the writer is done
    return ErrorFromWindows(code);
  }
  got = read_now;
  return {};
}

HostError Win32ByteStreams::WriteOutput(std::string_view bytes) {
  return WriteBytes(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

void Win32StandardError::WriteLine(std::string_view text) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  WriteText(error, text);
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (IsConsole(error) && GetConsoleScreenBufferInfo(error, &screen)) {
    // Erase what a screen left right of the line's end.
    const ConsoleHeld held;
    const SHORT rest = static_cast<SHORT>(screen.dwSize.X - screen.dwCursorPosition.X);
    DWORD written = 0;
    if (rest > 0) {
      FillConsoleOutputCharacterW(error, L' ', static_cast<DWORD>(rest), screen.dwCursorPosition,
                                  &written);
      FillConsoleOutputAttribute(error, screen.wAttributes, static_cast<DWORD>(rest),
                                 screen.dwCursorPosition, &written);
    }
  }
  WriteText(error, "\r\n");
}

void Win32StandardOutputReport::Write(std::string_view text) {
  WriteText(GetStdHandle(STD_OUTPUT_HANDLE), text);
}

void Win32StandardOutputReport::EndLine() { WriteText(GetStdHandle(STD_OUTPUT_HANDLE), "\r\n"); }

std::uint32_t Win32TickClock::ReadTicks() {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER now{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  const auto per_second = static_cast<unsigned long long>(frequency.QuadPart);
  const auto count = static_cast<unsigned long long>(now.QuadPart);
  // Timer counts since boot, in two parts so the products stay inside 64 bits.
  const unsigned long long counts =
      count / per_second * kTimerHz + count % per_second * kTimerHz / per_second;
  return static_cast<std::uint32_t>(counts / kCountsPerTick % kTicksPerDay);
}

void Win32TickClock::SleepTicks(std::uint32_t ticks) {
  const unsigned long long milliseconds = ticks * kCountsPerTick * 1000ULL / kTimerHz;
  Sleep(static_cast<DWORD>(milliseconds));  // the caller reads the ticks again
}

}  // namespace quorvane::platform::win32
