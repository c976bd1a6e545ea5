#include "files/work_files.h"

namespace quorvane::files {

std::string DirectoryOf(std::string_view name) {
  const auto slash = name.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(name.substr(0, slash));
}

std::string TemporaryBackupName(std::string_view backup, int attempt) {
  const auto slash = backup.rfind('/');
  const std::size_t base = slash == std::string_view::npos ? 0 : slash + 1;
  return std::string(backup.substr(0, base)) + "." + std::string(backup.substr(base)) +
         ".quorvane-" + std::to_string(attempt);
}

std::string RewriteMarkerName(std::string_view source) {
  return std::string(source) + ".quorvane-rewrite";
}

}  // namespace quorvane::files
