#pragma once

#include <filesystem>
#include <string_view>

namespace quorvane::testing {

// A size-limited tmpfs mounted on a fresh directory, to fill a disk for real.
// Mounting needs root; where it is refused, mounted() is false.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::filesystem::path& directory, std::string_view size);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};

}  // namespace quorvane::testing
