/*
 * Mounts a size-limited tmpfs in the constructor and unmounts it in the destructor if the mount
 * succeeded; the directory itself is left in place.
 */
#include "support/small_file_system.h"

#include <sys/mount.h>

namespace quorvane::testing {

SmallFileSystem::SmallFileSystem(const std::filesystem::path& directory, std::string_view size)
    : path_(directory) {
  std::filesystem::create_directories(path_);
  const std::string options = "size=" + std::string(size);
  mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
  if (mounted_) umount(path_.c_str());
}

}  // namespace quorvane::testing
