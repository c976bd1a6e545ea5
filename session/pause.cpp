/*
 * Waits by the tick counter, reading it again after each sleep, so an early wake only leads to
 * another sleep.
 */
#include "session/pause.h"

namespace quorvane::session {
namespace {

constexpr std::uint32_t kTicksPerSecond = 18;

std::uint32_t TicksSince(std::uint32_t start, std::uint32_t now) {
  // A smaller `now` means the counter wrapped: from kTicksPerDay - 10 to 5 is 15 ticks.
  return now >= start ? now - start : now + platform::TickClock::kTicksPerDay - start;
}

}  // namespace

void PauseSeconds(platform::TickClock& clock, std::uint32_t seconds,
                  platform::ScreenDisplay& display) {
  PauseTicks(clock, seconds * kTicksPerSecond, display);
}

void PauseTicks(platform::TickClock& clock, std::uint32_t wait, platform::ScreenDisplay& display) {
  if (wait == 0) return;
  const std::uint32_t start = clock.ReadTicks();
  for (std::uint32_t passed = 0; passed < wait; passed = TicksSince(start, clock.ReadTicks())) {
    clock.SleepTicks(wait - passed);
    display.UpdateNow();
  }
}

}  // namespace quorvane::session
