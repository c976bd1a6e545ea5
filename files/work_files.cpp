/*
 * Builds the names of a run's work files and tests bare names against those patterns, all on
 * strings without touching the disk. The builders keep the directory part of the path they get,
 * while the tests expect a name without one. Both halves spell out the prefixes, so a changed name
 * must change in both.
 */
#include "files/work_files.h"

#include "platform/path_names.h"

namespace quorvane::files {
namespace {

// `name` in the directory of `beside`.
std::string Beside(std::string_view beside, std::string_view name) {
  return std::string(beside.substr(0, platform::DirectoryPartLength(beside))) + std::string(name);
}

}  // namespace

std::string DirectoryOf(std::string_view name) {
  return platform::DirectoryNamed(name.substr(0, platform::DirectoryPartLength(name)));
}

std::string TemporaryBackupName(std::string_view backup, int attempt) {
  return Beside(backup, ".quorvane-backup-" + std::to_string(attempt));
}

std::string TemporaryRewriteName(std::string_view program, int attempt) {
  return Beside(program, ".quorvane-new-" + std::to_string(attempt));
}

std::string RewriteMarkerName(std::string_view program, unsigned job) {
  return Beside(program, job == 0 ? ".quorvane-rewrite" : ".quorvane-rewrite-" + std::to_string(job));
}

namespace {

// `name` is `prefix` and one or more digits, then `suffix`.
bool NumberedName(std::string_view name, std::string_view prefix, std::string_view suffix) {
  // The strict length test demands at least one digit, so ".quorvane-backup-" alone fails, and it
  // keeps the subtraction below from wrapping when prefix and suffix overlap.
  if (!name.starts_with(prefix) || !name.ends_with(suffix) || name.size() <= prefix.size() + suffix.size()) {
    return false;
  }
  const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return digits.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

bool IsWorkFileLeftBehind(std::string_view name) {
  // A draft such as ".quorvane-rewrite-2-new" matches, but the marker ".quorvane-rewrite-2" does
  // not.
  return NumberedName(name, ".quorvane-backup-", "") || NumberedName(name, ".quorvane-new-", "") ||
         name == ".quorvane-rewrite-new" || NumberedName(name, ".quorvane-rewrite-", "-new");
}

bool IsJobMarker(std::string_view name) { return NumberedName(name, ".quorvane-rewrite-", ""); }

std::string OldRewriteMarkerName(std::string_view program) {
  return std::string(program) + ".quorvane-rewrite";
}

}  // namespace quorvane::files
