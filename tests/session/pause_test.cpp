#include "session/pause.h"

#include <gtest/gtest.h>

#include "support/session_fakes.h"

namespace quorvane::session {
namespace {

// A tick counter whose sleeps end early, as a signal may end them, and which
// can stand just before midnight.
class WakefulClock final : public platform::TickClock {
 public:
  WakefulClock(std::uint32_t start, std::uint32_t longest_sleep)
      : ticks(start), longest_sleep_(longest_sleep) {}

  std::uint32_t ticks;
  std::uint32_t reads = 0;
  std::uint32_t sleeps = 0;
  std::uint32_t ReadTicks() override {
    ++reads;
    return ticks;
  }
  void SleepTicks(std::uint32_t n) override {
    ++sleeps;
    ticks = (ticks + std::min(n, longest_sleep_)) % kTicksPerDay;
  }

 private:
  std::uint32_t longest_sleep_;
};

TEST(SessionPause, WaitsEighteenTicksPerSecondWhateverWakesIt) {
  const struct {
    const char* what;
    std::uint32_t start;
    std::uint32_t longest_sleep;
    std::uint32_t seconds;
    std::uint32_t end;
    std::uint32_t sleeps;
  } cases[] = {
      {"one sleep", 1000, 1000, 5, 1090, 1},
      {"woken early, again and again", 1000, 7, 5, 1090, 13},
      {"across midnight", platform::TickClock::kTicksPerDay - 10, 1000, 5, 80, 1},
      {"across midnight in small steps", platform::TickClock::kTicksPerDay - 10, 4, 5, 80, 23},
      {"no pause", 1000, 1000, 0, 1000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WakefulClock clock(c.start, c.longest_sleep);
    testing::RecordingDisplay display;
    PauseSeconds(clock, c.seconds, display);
    EXPECT_EQ(clock.ticks, c.end);
    EXPECT_EQ(clock.sleeps, c.sleeps);
    // A wake may follow a stop, after which the screen must come back at once.
    EXPECT_EQ(display.immediate_updates, static_cast<int>(c.sleeps)) << "the display after every wake";
    if (c.seconds == 0) {
      EXPECT_EQ(clock.reads, 0u);
    }
  }
}

}  // namespace
}  // namespace quorvane::session
