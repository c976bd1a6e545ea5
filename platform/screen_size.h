#pragma once

namespace quorvane::platform {

// The text screen that every layer draws on: 25 rows of 80 columns, the PC's
// text mode. The console's rows and scrolling, the framed window's clipping,
// the renderer's record of what the terminal shows and the size assumed for a
// terminal that does not tell its own all take it from here.
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

}  // namespace quorvane::platform
