#pragma once

#include <cstdint>

namespace quorvane::platform {

// The PC's time-of-day tick counter: about 18.2 ticks a second, counted from
// midnight, starting again from 0 after kTicksPerDay ticks.
class TickClock {
 public:
  static constexpr std::uint32_t kTicksPerDay = 1'573'040;

  virtual ~TickClock() = default;
  virtual std::uint32_t ReadTicks() = 0;
  // Sleeps about `ticks` ticks (possibly less, when a signal wakes it).
  virtual void SleepTicks(std::uint32_t ticks) = 0;
};

}  // namespace quorvane::platform
