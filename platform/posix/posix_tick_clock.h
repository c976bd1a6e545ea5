#pragma once

#include "platform/tick_clock.h"

namespace quorvane::platform::posix {

// Ticks of 65536 / 1193180 seconds on the monotonic clock, so a change of the
// wall clock never stretches or cuts a pause.
class PosixTickClock final : public TickClock {
 public:
  std::uint32_t ReadTicks() override;
  void SleepTicks(std::uint32_t ticks) override;
};

}  // namespace quorvane::platform::posix
