#pragma once

#include <string>
#include <unordered_set>

#include "platform/host_file_system.h"

namespace quorvane::session {

// The directory entries a run or a check has taken, each by the directory
// it is in and its name there: the same entry reached again through another
// path to its directory (a symbolic link named on the command line, a bind
// mount) is taken once, while a hard link in another directory, such as a
// `cp -al` snapshot inside the tree, is an entry of its own, which a run
// rewrites too. A directory is known by its device and file number where
// the host tells them, else by its path as given.
class EntriesMet {
 public:
  explicit EntriesMet(platform::HostFileSystem& files) : files_(files) {}

  // The directory whose entries follow, as the run builds their names ("" or
  // "src/"). Gives the host's refusal to look at it, if any.
  platform::HostError EnterDirectory(const std::string& directory_part);
  // Notes `name`, an entry of that directory with its directory part; false
  // when it was met before.
  bool FirstTime(const std::string& name);

 private:
  platform::HostFileSystem& files_;
  std::string directory_key_;
  std::unordered_set<std::string> met_;
};

}  // namespace quorvane::session
