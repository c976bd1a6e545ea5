#include "platform/posix/posix_tick_clock.h"

#include <time.h>

namespace quorvane::platform::posix {
namespace {

// The PC's timer runs at 1193180 Hz and ticks every 65536 counts.
constexpr unsigned long long kTimerHz = 1'193'180;
constexpr unsigned long long kCountsPerTick = 65'536;

}  // namespace

std::uint32_t PosixTickClock::ReadTicks() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Timer counts since boot; the products stay far inside 64 bits.
  const unsigned long long counts =
      static_cast<unsigned long long>(now.tv_sec) * kTimerHz +
      static_cast<unsigned long long>(now.tv_nsec) * kTimerHz / 1'000'000'000ULL;
  const unsigned long long ticks = counts / kCountsPerTick;
  return static_cast<std::uint32_t>(ticks % kTicksPerDay);
}

void PosixTickClock::SleepTicks(std::uint32_t ticks) {
  const unsigned long long nanoseconds = ticks * kCountsPerTick * 1'000'000ULL / kTimerHz * 1000;
  timespec duration{static_cast<time_t>(nanoseconds / 1'000'000'000ULL),
                    static_cast<long>(nanoseconds % 1'000'000'000ULL)};
  nanosleep(&duration, nullptr);  // an early wake is fine: the caller reads the ticks again
}

}  // namespace quorvane::platform::posix
