#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_device.h"
#include "platform/screen_display.h"
#include "platform/tick_clock.h"
#include "platform/termination_signals.h"
#include "session/session_screens.h"

namespace quorvane::testing {

// Records the screen points as short texts: "S2 A.PRG", "S4 10", ...
class RecordingScreens final : public session::SessionScreens {
 public:
  std::vector<std::string> points;

  void ShowNoFiles() override { points.push_back("S0"); }
  void ShowTitle() override { points.push_back("S1"); }
  void ShowFileStart(std::string_view name) override { points.push_back("S2 " + std::string(name)); }
  void ShowBackupDone() override { points.push_back("S3"); }
  void ShowReadCount(std::size_t count) override { points.push_back("R " + std::to_string(count)); }
  void ShowWriteCount(std::size_t count) override { points.push_back("W " + std::to_string(count)); }
  void ShowSessionEnd() override { points.push_back("S8"); }
};

class FakeConsoleCheck final : public platform::ConsoleCheck {
 public:
  bool input_is_console = false;
  bool output_is_console = false;
  bool InputIsConsole() override { return input_is_console; }
  bool OutputIsConsole() override { return output_is_console; }
};

// The report and the key wait in one transcript: "\n" for a line end,
// "<refresh>" for the report shown again, "<discard>" and "<key>" for the
// keyboard, and "<woken>" for each of the first `wakes_before_key` waits,
// which a signal ends without a key.
class ReportTranscript final : public platform::ReportOutput, public platform::Keyboard {
 public:
  std::string text;
  int wakes_before_key = 0;
  void Write(std::string_view part) override { text.append(part); }
  void EndLine() override { text.append("\n"); }
  void Refresh() override { text.append("<refresh>"); }
  void DiscardTypedKeys() override { text.append("<discard>"); }
  bool WaitForKey() override {
    if (wakes_before_key > 0) {
      --wakes_before_key;
      text.append("<woken>");
      return false;
    }
    text.append("<key>");
    return true;
  }
};

// Holds nest as on the real hosts; `interrupt_pending` plays a signal held
// back, which a run's jobs look at from their threads.
class FakeTerminationSignals final : public platform::TerminationSignals {
 public:
  bool deferred = false;
  int deferrals = 0;  // every Defer, nested ones too
  int holds = 0;      // in force now
  std::atomic<bool> interrupt_pending = false;
  void Defer() override {
    deferred = true;
    ++deferrals;
    ++holds;
  }
  void Allow() override {
    if (holds > 0) --holds;
    deferred = holds > 0;
  }
  bool InterruptPending() override { return interrupt_pending; }
};

// A tick counter that moves only when the program sleeps on it.
class FakeTickClock final : public platform::TickClock {
 public:
  std::uint32_t ticks = 1000;
  std::uint32_t slept = 0;
  std::uint32_t ReadTicks() override { return ticks; }
  void SleepTicks(std::uint32_t n) override {
    slept += n;
    ticks = (ticks + n) % kTicksPerDay;
  }
};

class RecordingDisplay final : public platform::ScreenDisplay {
 public:
  int updates = 0;
  int immediate_updates = 0;
  bool closed = false;
  bool refresh_due = true;
  void Update() override { ++updates; }
  bool RefreshDue() override { return refresh_due; }
  void UpdateNow() override { ++immediate_updates; }
  void Close() override { closed = true; }
};

}  // namespace quorvane::testing
