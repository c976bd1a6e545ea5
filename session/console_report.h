#pragma once

#include <string_view>

#include "platform/console_device.h"
#include "platform/screen_display.h"
#include "session/console_screens.h"

namespace quorvane::session {

// The error report on the screen: written character by character at the
// console cursor over whatever the screen shows (its counts drawn first), and
// shown at once, since a key wait may follow.
class ConsoleReportOutput final : public platform::ReportOutput {
 public:
  ConsoleReportOutput(ConsoleScreens& screens, platform::ScreenDisplay& display)
      : screens_(screens), display_(display) {}

  void Write(std::string_view text) override {
    screens_.DrawPendingCounts();
    for (const char character : text) screens_.console().WriteCharacter(character);
    display_.UpdateNow();
  }
  void EndLine() override {
    screens_.DrawPendingCounts();
    screens_.console().EndLine();
    display_.UpdateNow();
  }
  void Refresh() override {
    screens_.DrawPendingCounts();
    display_.UpdateNow();
  }

 private:
  ConsoleScreens& screens_;
  platform::ScreenDisplay& display_;
};

}  // namespace quorvane::session
