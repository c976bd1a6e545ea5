#include "platform/terminal_display.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/terminal_renderer.h"
#include "support/manual_clock.h"
#include "support/vterm_screen.h"
#include "support/vterm_terminal_sink.h"

namespace quorvane::platform {
namespace {

using testing::ManualClock;
using testing::VtermScreen;
using testing::VtermTerminalSink;

// Terminal modes whose run is stopped and continued when the test says.
class FakeTerminalModes final : public TerminalModes {
 public:
  bool taken = false;
  bool resumed = false;
  void Take() override { taken = true; }
  void NoteCursor(int, int) override {}
  bool ResumedAfterStop() override { return std::exchange(resumed, false); }
  void Release() override { taken = false; }
};

// Each way the session reaches the display draws the whole screen again
// after the run was stopped and continued, once.
TEST(PlatformTerminalDisplay, EveryUpdateAfterAStopDrawsTheWholeScreenAgain) {
  const struct {
    const char* what;
    std::function<void(TerminalDisplay&)> update;
  } cases[] = {
      {"Update", [](TerminalDisplay& display) { display.Update(); }},
      {"UpdateNow", [](TerminalDisplay& display) { display.UpdateNow(); }},
      {"Close", [](TerminalDisplay& display) { display.Close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedVideoAdapter adapter;
    VtermScreen screen(25, 80);
    VtermTerminalSink sink(screen);
    ManualClock clock;
    TerminalRenderer renderer(adapter, sink, clock, TerminalCharacterSet::kUtf8);
    FakeTerminalModes modes;
    TerminalDisplay display(adapter, renderer, modes);
    for (int column = 1; column <= 12; ++column) adapter.PutVisibleCell(4, column, {'Q', 0x07});
    display.UpdateNow();
    ASSERT_TRUE(modes.taken);

    const std::size_t sent = sink.BytesSent();
    display.UpdateNow();
    EXPECT_EQ(sink.BytesSent(), sent) << "no stop, no repaint";

    screen.Feed("\x1b[4;1H$ fg\x1b[K");  // the shell's prompt over the screen
    modes.resumed = true;
    c.update(display);
    EXPECT_EQ(screen.Text(4, 4, 14), std::string(12, 'Q') + "  \n");
    EXPECT_FALSE(modes.resumed) << "asked";
  }
}

}  // namespace
}  // namespace quorvane::platform
