#include "session/run_targets.h"

#include <algorithm>
#include <unordered_set>

#include "files/wildcard_match.h"
#include "platform/ascii_case.h"
#include "session/quoted_name.h"

namespace quorvane::session {
namespace {

using platform::EntryInfo;
using platform::EntryKind;
using platform::PathStyle;

// A path in one spelling, so that "src/", "./src//" and, on Windows, "SRC\"
// are seen as one directory, and "./src/A.PRG" and "src//A.PRG" as one
// program: no empty or "." steps, each step ended by '/', and on Windows
// lower case.
std::string PathKey(std::string_view path, PathStyle style) {
  std::string key;
  if (!path.empty() && platform::IsPathSeparator(path.front(), style)) key.push_back('/');
  platform::ForEachPathStep(path, style, [&](std::string_view step) {
    key.append(step);
    key.push_back('/');
  });
  if (style == PathStyle::kWindows) {
    for (char& c : key) c = platform::AsciiLower(c);
  }
  return key;
}

class TargetFinder {
 public:
  TargetFinder(platform::HostFileSystem& files, bool recursive, PathStyle style)
      : files_(files), recursive_(recursive), style_(style) {}

  void TakePath(const std::string& path);
  RunTargets Finish();

 private:
  void TakeDirectory(const std::string& directory_part, const std::string& path, bool found_in_tree);
  void TakeProgram(const std::string& path, const EntryInfo& info);
  std::vector<std::string> Subdirectories(const std::string& directory_part);
  bool LeadsToDirectory(const std::string& path, const EntryInfo& info);
  void Refuse(const std::string& path, const std::string& why) {
    targets_.refusals.push_back("quorvane: " + (path.empty() ? std::string("''") : QuotedName(path)) + ": " + why);
  }

  platform::HostFileSystem& files_;
  bool recursive_;
  PathStyle style_;
  RunTargets targets_;
  std::unordered_set<std::string> whole_directories_;  // by PathKey
};

void TargetFinder::TakePath(const std::string& path) {
  if (path.empty()) return Refuse(path, "no such file or directory");
  EntryInfo info;
  if (const platform::HostError error = files_.Inspect(path, info)) {
    return Refuse(path, platform::HostErrorMessage(error));
  }
  if (info.kind == EntryKind::Missing) return Refuse(path, "no such file or directory");
  if (info.kind == EntryKind::Directory || LeadsToDirectory(path, info)) {
    // One the run could not search would stop it after the paths before it were rewritten.
    std::vector<platform::DirectoryEntry> entries;
    if (const platform::HostError error = files_.ListDirectory(path, entries)) {
      return Refuse(path, "cannot be listed: " + platform::HostErrorMessage(error));
    }
    return TakeDirectory(platform::AsDirectoryPart(path, style_), path, false);
  }
  if (info.kind != EntryKind::RegularFile) {
    // As the search: writing through a link could reach a file anywhere.
    return Refuse(path, info.kind == EntryKind::SymbolicLink
                            ? "a symbolic link, not a program; name the file it leads to"
                            : "not a regular file or a directory");
  }
  TakeProgram(path, info);
}

// A symbolic link named on the command line may lead to a directory; it is
// taken as one, since the user chose it.
bool TargetFinder::LeadsToDirectory(const std::string& path, const EntryInfo& info) {
  if (info.kind != EntryKind::SymbolicLink) return false;
  std::vector<platform::DirectoryEntry> entries;
  return !files_.ListDirectory(path, entries);
}

void TargetFinder::TakeDirectory(const std::string& directory_part, const std::string& path, bool found_in_tree) {
  if (!whole_directories_.insert(PathKey(directory_part, style_)).second) return;
  targets_.units.push_back({directory_part, {}, path, found_in_tree});
  if (!recursive_) return;
  for (const std::string& subdirectory : Subdirectories(directory_part)) {
    TakeDirectory(platform::AsDirectoryPart(directory_part + subdirectory, style_), path, true);
  }
}

// The subdirectories a tree walk enters, in byte order. One that cannot be
// listed, or an entry the host will not say what it is, is taken all the
// same: a run stops there as a run started in it would, and says why,
// rather than pass it over without a word.
std::vector<std::string> TargetFinder::Subdirectories(const std::string& directory_part) {
  std::vector<platform::DirectoryEntry> entries;
  std::vector<std::string> names;
  if (files_.ListDirectory(platform::DirectoryNamed(directory_part, style_), entries)) return names;
  for (const platform::DirectoryEntry& entry : entries) {
    if (entry.is_regular_file || entry.name.empty() || entry.name.front() == '.') continue;
    EntryInfo info;
    if (files_.Inspect(directory_part + entry.name, info)) {
      names.push_back(entry.name);
      continue;
    }
    if (info.kind == EntryKind::Directory && !info.hidden) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void TargetFinder::TakeProgram(const std::string& path, const EntryInfo& info) {
  const std::size_t directory_length = platform::DirectoryPartLength(path, style_);
  const std::string_view name = std::string_view(path).substr(directory_length);
  if (name.empty() || !files::MatchesWildcard(kProgramMask, name)) {
    return Refuse(path, "not a *.prg program; a path is a directory or a *.prg file");
  }
  if (name.front() == '.' || info.hidden) return Refuse(path, "a hidden file, which a run passes over");
  platform::FileHandle handle;
  if (const platform::HostError error = files_.OpenForReading(path, handle)) {
    return Refuse(path, "cannot be read: " + platform::HostErrorMessage(error));
  }
  files_.Close(handle);
  const std::string directory_part = path.substr(0, directory_length);
  const bool joins_last = !targets_.units.empty() && !targets_.units.back().programs.empty() &&
                          targets_.units.back().directory_part == directory_part;
  if (!joins_last) targets_.units.push_back({directory_part, {}, path});
  targets_.units.back().programs.push_back(path);  // named twice: Finish keeps the first
}

// Drops the programs that a whole directory of the run takes anyway or that
// were named before, and the units left empty by it.
RunTargets TargetFinder::Finish() {
  std::unordered_set<std::string> programs_seen;
  std::vector<RunUnit> units;
  for (RunUnit& unit : targets_.units) {
    if (unit.programs.empty()) {
      units.push_back(std::move(unit));
      continue;
    }
    const std::string key = PathKey(unit.directory_part, style_);
    if (whole_directories_.contains(key)) continue;
    std::erase_if(unit.programs, [&](const std::string& program) {
      return !programs_seen.insert(PathKey(program, style_)).second;
    });
    if (!unit.programs.empty()) units.push_back(std::move(unit));
  }
  targets_.units = std::move(units);
  return std::move(targets_);
}

}  // namespace

std::string NoProgramsNotice(const std::string& path, bool recursive) {
  return "quorvane: no " + std::string(kProgramMask) + " files in " + QuotedName(path) + (recursive ? " or below" : "");
}

RunTargets FindRunTargets(platform::HostFileSystem& files, const std::vector<std::string>& paths,
                          bool recursive, PathStyle style) {
  if (paths.empty() && !recursive) return {{RunUnit{}}, {}};  // the plain run, as it always was
  TargetFinder finder(files, recursive, style);
  if (paths.empty()) {
    finder.TakePath(".");
  } else {
    for (const std::string& path : paths) finder.TakePath(path);
  }
  return finder.Finish();
}

}  // namespace quorvane::session
