#include "platform/win32/win32_console_control.h"

#include <windows.h>

namespace quorvane::platform::win32 {
namespace {

// Ends a process the way Windows' own Ctrl-C handler does.
constexpr UINT kControlExitCode = 0xC000013AU;  // STATUS_CONTROL_C_EXIT

// What the handler needs, guarded by g_lock. The handler runs on a thread of
// its own, so it is an ordinary lock rather than the async-signal care POSIX needs.
struct ConsoleState {
  bool taken = false;
  bool have_user_mode = false;
  DWORD user_input_mode = 0;  // as found at Take(), given back at every way out
  bool have_cursor_info = false;
  CONSOLE_CURSOR_INFO user_cursor{};
  int cursor_row = 25;  // where the cursor is to stand, 1-based, within the visible window
  int cursor_column = 1;
  int deferrals = 0;
  bool exit_pending = false;
  bool in_key_wait = false;
  bool control_key = false;  // a Ctrl-C or Ctrl-Break that is the wait's key
};

SRWLOCK g_lock = SRWLOCK_INIT;
ConsoleState g_state;

HANDLE Input() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE Output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

// With g_lock held.
void GiveBackLocked() {
  if (!g_state.taken) return;
  if (g_state.have_user_mode) SetConsoleMode(Input(), g_state.user_input_mode);
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (GetConsoleScreenBufferInfo(Output(), &screen)) {
    const COORD at{static_cast<SHORT>(screen.srWindow.Left + g_state.cursor_column - 1),
                   static_cast<SHORT>(screen.srWindow.Top + g_state.cursor_row - 1)};
    SetConsoleCursorPosition(Output(), at);
  }
  CONSOLE_CURSOR_INFO shown = g_state.user_cursor;
  if (!g_state.have_cursor_info) GetConsoleCursorInfo(Output(), &shown);
  shown.bVisible = TRUE;
  SetConsoleCursorInfo(Output(), &shown);
}

// With g_lock held; does not return. The prompt that follows goes below the
// screen's text, not into its window: the cursor to the screen's last row,
// then a new line under it.
[[noreturn]] void GiveBackAndExit() {
  if (g_state.taken) {
    g_state.cursor_row = 25;
    g_state.cursor_column = 1;
  }
  const bool was_taken = g_state.taken;
  GiveBackLocked();
  if (was_taken) {
    DWORD written = 0;
    WriteConsoleW(Output(), L"\n", 1, &written, nullptr);
  }
  ExitProcess(kControlExitCode);
}

BOOL WINAPI OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: break;
    default: return FALSE;
  }
  AcquireSRWLockExclusive(&g_lock);
  if (g_state.in_key_wait && (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)) {
    // The key the wait is for, noted, and a key press of its own to end a
    // ReadConsoleInputW in progress.
    g_state.control_key = true;
    INPUT_RECORD key{};
    key.EventType = KEY_EVENT;
    key.Event.KeyEvent.bKeyDown = TRUE;
    key.Event.KeyEvent.wRepeatCount = 1;
    key.Event.KeyEvent.wVirtualKeyCode = 'C';
    key.Event.KeyEvent.uChar.UnicodeChar = 3;
    key.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
    DWORD written = 0;
    WriteConsoleInputW(Input(), &key, 1, &written);
    ReleaseSRWLockExclusive(&g_lock);
    return TRUE;
  }
  if (g_state.deferrals == 0) GiveBackAndExit();
  // The run ends in Allow(), once the file is closed; this thread waits for
  // it, which also keeps a closing window open until then.
  g_state.exit_pending = true;
  ReleaseSRWLockExclusive(&g_lock);
  Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void InstallConsoleControl() {
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
  TouchConsoleInput();
}

void TouchConsoleInput() {
  const HANDLE input = Input();
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return;
  DWORD waiting = 0;
  GetNumberOfConsoleInputEvents(input, &waiting);
  WaitForSingleObject(input, 0);
}

ConsoleHeld::ConsoleHeld() { AcquireSRWLockExclusive(&g_lock); }
ConsoleHeld::~ConsoleHeld() { ReleaseSRWLockExclusive(&g_lock); }

void ApplyInputMode(unsigned long mode) {
  const ConsoleHeld held;
  SetConsoleMode(Input(), mode);
}

void SetInKeyWait(bool waiting) {
  const ConsoleHeld held;
  g_state.in_key_wait = waiting;
}

bool TakeControlKey() {
  const ConsoleHeld held;
  const bool taken = g_state.control_key;
  g_state.control_key = false;
  return taken;
}

void NoteControlKey() {
  const ConsoleHeld held;
  g_state.control_key = true;
}

void Win32ConsoleModes::Take() {
  if (taken_) return;
  taken_ = true;
  const ConsoleHeld held;
  g_state.cursor_row = 25;
  g_state.cursor_column = 1;
  DWORD mode = 0;
  g_state.have_user_mode = GetConsoleMode(Input(), &mode) != 0;
  g_state.user_input_mode = mode;
  g_state.have_cursor_info = GetConsoleCursorInfo(Output(), &g_state.user_cursor) != 0;
  g_state.taken = true;
  if (g_state.have_user_mode) {
    SetConsoleMode(Input(), mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT));
    TouchConsoleInput();
  }
}

void Win32ConsoleModes::NoteCursor(int row, int column) {
  const ConsoleHeld held;
  g_state.cursor_row = row;
  g_state.cursor_column = column;
}

void Win32ConsoleModes::Release() {
  if (!taken_) return;
  taken_ = false;
  const ConsoleHeld held;
  GiveBackLocked();
  g_state.taken = false;
}

void Win32TerminationSignals::Defer() {
  const ConsoleHeld held;
  ++g_state.deferrals;
}

void Win32TerminationSignals::Allow() {
  const ConsoleHeld held;
  if (g_state.deferrals > 0) --g_state.deferrals;
  if (g_state.deferrals == 0 && g_state.exit_pending) GiveBackAndExit();
}

bool Win32TerminationSignals::InterruptPending() {
  const ConsoleHeld held;
  return g_state.exit_pending;
}

}  // namespace quorvane::platform::win32
