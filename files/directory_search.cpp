/*
 * Lists a directory once and hands out the matching names one at a time. FindFirst does all the
 * searching: it splits the mask, fills and sorts the lists in area_, then lets FindNext give the
 * first match. Later FindNext calls only step through that list, so changes in the directory
 * meanwhile are not seen.
 */
#include "files/directory_search.h"

#include <algorithm>

#include "files/failure_texts.h"
#include "files/run_error.h"
#include "files/wildcard_match.h"
#include "files/work_files.h"
#include "platform/path_names.h"

namespace quorvane::files {
namespace {

// What could not be found here is the directory itself, so NotFound too becomes kPathNotFound.
std::int16_t ListingResult(const platform::HostError& error) {
  switch (error.kind) {
    case platform::HostErrorKind::NotFound:
    case platform::HostErrorKind::PathNotFound: return find_result::kPathNotFound;
    case platform::HostErrorKind::TooManyOpen: return find_result::kNoHandleFree;
    case platform::HostErrorKind::NoMemory: return find_result::kNotEnoughMemory;
    default: return find_result::kAccessDenied;
  }
}

}  // namespace

std::int16_t DirectorySearch::FindFirst(std::string_view mask, std::uint16_t /*attribute*/) {
  mask = mask.substr(0, mask.find('\0'));
  if (mask.empty()) return find_result::kEmptyMask;

  const std::string directory_prefix(mask.substr(0, platform::DirectoryPartLength(mask)));
  const std::string directory = platform::DirectoryNamed(directory_prefix);
  mask.remove_prefix(directory_prefix.size());

  std::vector<platform::DirectoryEntry> entries;
  last_error_ = host_.ListDirectory(directory, entries);
  if (last_error_) {
    if (platform::IsDiskFault(last_error_)) {
      throw RunError(TextForDiskFault(last_error_),
                     {FailureStep::DirectorySearch, DetailOf(last_error_.code)}, last_error_);
    }
    // An earlier search's lists must go, or FindNext would carry on with its names after this
    // failure.
    area_.matches.clear();
    area_.work_files_left.clear();
    area_.job_markers.clear();
    area_.next_match = 0;
    return ListingResult(last_error_);
  }

  area_.matches.clear();
  area_.work_files_left.clear();
  area_.job_markers.clear();
  area_.next_match = 0;
  for (platform::DirectoryEntry& entry : entries) {
    // Work files and markers are gathered ahead of the dot and mask tests, so hidden or unmatched
    // ones are still listed.
    if (entry.is_regular_file && IsWorkFileLeftBehind(entry.name)) {
      area_.work_files_left.push_back(directory_prefix + entry.name);
    }
    if (entry.is_regular_file && IsJobMarker(entry.name)) area_.job_markers.push_back(directory_prefix + entry.name);
    if (!entry.is_regular_file || entry.name.front() == '.') continue;
    if (!MatchesWildcard(mask, entry.name)) continue;
    area_.matches.push_back(directory_prefix + entry.name);
  }
  std::sort(area_.matches.begin(), area_.matches.end());
  std::sort(area_.work_files_left.begin(), area_.work_files_left.end());
  std::sort(area_.job_markers.begin(), area_.job_markers.end());
  return FindNext();
}

// At the end neither the position nor the name moves, so further calls give kNoMoreFiles again.
std::int16_t DirectorySearch::FindNext() {
  if (area_.next_match >= area_.matches.size()) return find_result::kNoMoreFiles;
  area_.name = area_.matches[area_.next_match++];
  return find_result::kFound;
}

int DirectorySearch::GetFoundName(std::string& buffer) const {
  if (buffer.size() < kNameField) return -1;
  // Growing first lets replace swap equal lengths: "a.prg" in 12 blanks changes 5 characters,
  // leaves 7 blanks and gives 5.
  if (area_.name.size() > buffer.size()) buffer.resize(area_.name.size(), ' ');
  buffer.replace(0, area_.name.size(), area_.name);
  return static_cast<int>(area_.name.size());
}

}  // namespace quorvane::files
