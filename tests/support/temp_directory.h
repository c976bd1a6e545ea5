#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/host_file_system.h"

namespace quorvane::testing {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Makes a directory the current one for the life of the object.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::filesystem::path& directory);
  ~CurrentDirectory();
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// A file's time of last change and its permissions, as the host keeps them,
// read and set through the host's own file calls (to 100 ns on Windows, to
// the nanosecond on POSIX). Failures throw.
platform::FileStamp StampOf(const std::filesystem::path& file);
void SetModificationTime(const std::filesystem::path& file, platform::FileStamp time);

// Whole files, byte for byte.
void WriteBytes(const std::filesystem::path& file, std::string_view bytes);
std::string ReadBytes(const std::filesystem::path& file);

// Lines joined with CR LF after each, as the program writes them.
std::string DosText(std::initializer_list<std::string_view> lines);
// `count` copies of `line`, each followed by CR LF.
std::string RepeatedLines(std::size_t count, std::string_view line);

}  // namespace quorvane::testing
