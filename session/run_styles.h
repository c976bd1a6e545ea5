#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/line_ends.h"
#include "format/style.h"
#include "platform/host_file_system.h"
#include "session/run_targets.h"
#include "settings/program_styles.h"

namespace quorvane::session {

// The rules lines are read by for a style's line ends: lf reads LF too and
// keeps each file's own, as --unix does; crlf is the DOS rules.
inline files::LineEnds LineEndsOf(const format::Style& style) {
  return style.end_of_line == format::LineEndStyle::kLf ? files::LineEnds::kUnix : files::LineEnds::kDos;
}

// The whole file, read without regard to lines, and its stamp (the number
// of its names among it).
platform::HostError ReadWholeFile(platform::HostFileSystem& files, const std::string& name, std::string& bytes,
                                  platform::FileStamp& stamp);

// The style a program is laid out in: its settled style, with the habits
// its own bytes show filled in where it asks for them.
format::Style WithProgramHabits(settings::SettledStyle settled, std::string_view bytes);

// Settles the style of every program of `units` (none: the current
// directory) before the run touches anything; gives the refusals.
std::vector<settings::SettingRefusal> SettleStylesOfRun(settings::ProgramStyles& styles,
                                                        std::span<const RunUnit> units);

}  // namespace quorvane::session
