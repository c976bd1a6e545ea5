#pragma once

#include "platform/emulated_video_adapter.h"
#include "platform/monotonic_clock.h"
#include "platform/screen_renderer.h"
#include "platform/terminal_sink.h"
#include "platform/vt_cell_output.h"

namespace quorvane::platform {

// The screen renderer for a terminal that takes VT escape sequences: a
// ScreenRenderer over its own VtCellOutput (see both for the contract).
class TerminalRenderer final : public ScreenRenderer {
 public:
  // The base keeps a reference to `output_` and uses it only once constructed.
  TerminalRenderer(const EmulatedVideoAdapter& adapter, TerminalSink& terminal,
                   MonotonicClock& clock, TerminalCharacterSet characters)
      : ScreenRenderer(adapter, output_, clock), output_(terminal, characters) {}

 private:
  VtCellOutput output_;
};

}  // namespace quorvane::platform
