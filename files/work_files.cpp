#include "files/work_files.h"

#include "platform/path_names.h"

namespace quorvane::files {

std::string DirectoryOf(std::string_view name) {
  return platform::DirectoryNamed(name.substr(0, platform::DirectoryPartLength(name)));
}

std::string TemporaryBackupName(std::string_view backup, int attempt) {
  const std::size_t base = platform::DirectoryPartLength(backup);
  return std::string(backup.substr(0, base)) + "." + std::string(backup.substr(base)) +
         ".quorvane-" + std::to_string(attempt);
}

std::string RewriteMarkerName(std::string_view source) {
  return std::string(source) + ".quorvane-rewrite";
}

}  // namespace quorvane::files
