#pragma once

#include <string_view>

#include "platform/console_device.h"
#include "platform/screen_display.h"
#include "session/console.h"

namespace quorvane::session {

// The error report on the screen: written character by character at the
// console cursor over whatever the screen shows, and shown at once, since a
// key wait may follow.
class ConsoleReportOutput final : public platform::ReportOutput {
 public:
  ConsoleReportOutput(Console& console, platform::ScreenDisplay& display)
      : console_(console), display_(display) {}

  void Write(std::string_view text) override {
    for (const char character : text) console_.WriteCharacter(character);
    display_.UpdateNow();
  }
  void EndLine() override {
    console_.EndLine();
    display_.UpdateNow();
  }
  void Refresh() override { display_.UpdateNow(); }

 private:
  Console& console_;
  platform::ScreenDisplay& display_;
};

}  // namespace quorvane::session
