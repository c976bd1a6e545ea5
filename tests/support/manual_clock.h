#pragma once

#include <chrono>

#include "platform/monotonic_clock.h"

namespace quorvane::testing {

// A clock that moves only when the test says so.
class ManualClock final : public platform::MonotonicClock {
 public:
  std::chrono::nanoseconds Now() override { return now_; }
  void Advance(std::chrono::nanoseconds by) { now_ += by; }

 private:
  std::chrono::nanoseconds now_{1'000'000'000};
};

}  // namespace quorvane::testing
