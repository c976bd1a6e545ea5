#pragma once

#include <cstdint>

#include "platform/tick_clock.h"

namespace quorvane::session {

// Waits `seconds` × 18 ticks of the tick counter, sleeping; no key ends it
// and keys typed meanwhile stay unread. Also right across midnight, when the
// counter starts again from 0.
void PauseSeconds(platform::TickClock& clock, std::uint32_t seconds);

}  // namespace quorvane::session
