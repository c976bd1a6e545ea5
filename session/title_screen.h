#pragma once

#include "session/console.h"

namespace quorvane::session {

// Writes the title screen on a cleared screen: the program's name on row 4,
// the notice texts right of it and below, and columns 1 to 31 of rows 14 to
// 20 left blank for the progress window. The cursor ends at (19, 1).
// Without `backups` (--no-backup) the words about backups say so.
void DrawTitleScreen(Console& console, bool backups = true);

}  // namespace quorvane::session
