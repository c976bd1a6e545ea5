#pragma once

#include <chrono>

namespace quorvane::platform {

// Time that only moves forward, for pacing; tests advance a fake by hand.
class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  virtual std::chrono::nanoseconds Now() = 0;
};

class SteadyClock final : public MonotonicClock {
 public:
  std::chrono::nanoseconds Now() override {
    return std::chrono::steady_clock::now().time_since_epoch();
  }
};

}  // namespace quorvane::platform
