#pragma once

#include <cstdint>

#include "platform/screen_display.h"
#include "platform/tick_clock.h"

namespace quorvane::session {

// Waits `seconds` × 18 ticks of the tick counter, sleeping; no key ends it
// and keys typed meanwhile stay unread. Also right across midnight, when the
// counter starts again from 0. Brings the display up to date after every
// wake, so a screen lost to a stop (Ctrl-Z and fg) comes back at once.
void PauseSeconds(platform::TickClock& clock, std::uint32_t seconds,
                  platform::ScreenDisplay& display);
// The same for a number of ticks.
void PauseTicks(platform::TickClock& clock, std::uint32_t ticks, platform::ScreenDisplay& display);

}  // namespace quorvane::session
