#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_file_system.h"
#include "platform/path_names.h"

namespace quorvane::session {

// The names a run takes in a directory.
inline constexpr std::string_view kProgramMask = "*.prg";

// One directory of a run: what a run started in it would do, limited to the
// programs named where they are named. The directory is locked, searched and
// checked for an unfinished rewrite on its own, and CaseOpenFlag starts clear
// in it.
struct RunUnit {
  // The front of every name in the directory, as the path was given:
  // "" for the current directory, "src/", "C:\work\".
  std::string directory_part;
  // The programs named on the command line, each with the directory part;
  // empty for every *.prg file the directory search finds there.
  std::vector<std::string> programs;
  // The path of the command line the unit comes from, as given ("." for none).
  std::string path = ".";
  // Found by walking the tree below `path`, which enters no symbolic link.
  bool found_in_tree = false;
};

// What the paths of a command line lead to, found before anything is touched.
struct RunTargets {
  std::vector<RunUnit> units;
  // One line for standard error per path that cannot be taken; the run must
  // not start when there is one.
  std::vector<std::string> refusals;
};

// The units of `paths` in the order given: a directory, then with
// `recursive` its subdirectories depth first, names in byte order (hidden
// ones and symbolic links passed over, as the search passes over such
// files); consecutive program files of one directory as one unit. A file
// must be one the directory search would take: a regular file, not hidden,
// named "*.prg". A directory or program reached twice is taken the first
// time only. No paths is the current directory, found without a call to the
// host.
RunTargets FindRunTargets(platform::HostFileSystem& files, const std::vector<std::string>& paths,
                          bool recursive, platform::PathStyle style = platform::HostPathStyle());

// Goes through `units` in order, or through the current directory alone
// when there are none, calling `visit(unit, units_after)`, which gives
// whether the unit held programs; `units_after` tells whether more follow.
// Calls `without_programs(path)` for each path of the command line none of
// whose units held any ("." for the current directory without a path), as
// soon as its last unit is done.
template <typename Visit, typename WithoutPrograms>
void VisitUnits(std::span<const RunUnit> units, Visit visit, WithoutPrograms without_programs) {
  static const RunUnit kCurrentDirectory;
  if (units.empty()) units = std::span<const RunUnit>(&kCurrentDirectory, 1);
  bool path_has_programs = false;
  for (std::size_t k = 0; k < units.size(); ++k) {
    path_has_programs |= visit(units[k], k + 1 < units.size());
    if (k + 1 == units.size() || units[k + 1].path != units[k].path) {
      if (!path_has_programs) without_programs(units[k].path);
      path_has_programs = false;
    }
  }
}

// "quorvane: no *.prg files in empty", with `recursive` " or below" after it.
std::string NoProgramsNotice(const std::string& path, bool recursive);

}  // namespace quorvane::session
