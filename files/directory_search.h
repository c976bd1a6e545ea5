#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_file_system.h"

namespace quorvane::files {

// Search results of the operating system's find functions.
namespace find_result {
inline constexpr std::int16_t kFound = 0;
inline constexpr std::int16_t kFileNotFound = 2;
inline constexpr std::int16_t kPathNotFound = 3;
inline constexpr std::int16_t kNoHandleFree = 4;
inline constexpr std::int16_t kAccessDenied = 5;
inline constexpr std::int16_t kNotEnoughMemory = 8;
inline constexpr std::int16_t kNoMoreFiles = 18;
inline constexpr std::int16_t kEmptyMask = -1;
}  // namespace find_result

// The least room a found name is given: a DOS name, eight and three. The
// name table keeps each found name in a field of at least this many blanks.
inline constexpr std::size_t kNameField = 12;

// The private record of the directory search. The search state is the sorted
// list of matching names and the place of the next one; `name` is the entry
// found last. Written by FindFirst and FindNext alone.
struct FindArea {
  std::vector<std::string> matches;
  // The work files of a run that was cut short (IsWorkFileLeftBehind) that
  // the directory holds, with the mask's directory part, in byte order.
  std::vector<std::string> work_files_left;
  // The markers of jobs (IsJobMarker) it holds, the same way.
  std::vector<std::string> job_markers;
  std::size_t next_match = 0;
  std::string name;
};

// The directory search: every entry of a directory whose name matches a mask,
// in byte order of the names, so every run is reproducible. Only ordinary
// files are found: regular files whose names do not start with a dot. The
// attribute word is kept for the callers' sake; the program always passes 0,
// and directories, symbolic links, devices and hidden files are never found
// (writing through a link could reach a file outside the directory).
class DirectorySearch {
 public:
  explicit DirectorySearch(platform::HostFileSystem& host) : host_(host) {}

  // The mask is taken up to its first NUL and may start with a directory
  // ("dir/*.prg"). A directory that cannot be listed gives its error code
  // (kAccessDenied for one without read permission), with the host's refusal
  // in last_error(). Stops the run on a fault of the disk.
  std::int16_t FindFirst(std::string_view mask, std::uint16_t attribute);
  std::int16_t FindNext();

  // Copies the found name into the first characters of `buffer`, which must
  // hold at least kNameField; the rest of it stays. A name longer than the
  // buffer lengthens it. Gives the number of characters copied, or -1 for a
  // buffer shorter than kNameField (left untouched).
  int GetFoundName(std::string& buffer) const;

  const FindArea& area() const { return area_; }
  const platform::HostError& last_error() const { return last_error_; }

 private:
  platform::HostFileSystem& host_;
  FindArea area_;
  platform::HostError last_error_;
};

}  // namespace quorvane::files
