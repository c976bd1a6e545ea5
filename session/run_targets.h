#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/host_file_system.h"
#include "platform/path_names.h"

namespace quorvane::session {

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

}  // namespace quorvane::session
