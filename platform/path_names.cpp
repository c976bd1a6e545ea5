#include "platform/path_names.h"

namespace quorvane::platform {
namespace {

bool IsSeparator(char character, PathStyle style) {
  return character == '/' || (style == PathStyle::kWindows && character == '\\');
}

bool IsDrive(std::string_view part, PathStyle style) {
  if (style != PathStyle::kWindows || part.size() != 2 || part[1] != ':') return false;
  const char letter = part[0];
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

}  // namespace

std::size_t DirectoryPartLength(std::string_view name, PathStyle style) {
  for (std::size_t end = name.size(); end > 0; --end) {
    if (IsSeparator(name[end - 1], style)) return end;
  }
  return IsDrive(name.substr(0, 2), style) ? 2 : 0;
}

std::string DirectoryNamed(std::string_view directory_part, PathStyle style) {
  if (directory_part.empty()) return ".";
  if (!IsSeparator(directory_part.back(), style)) return std::string(directory_part);  // "C:"
  const std::string_view without = directory_part.substr(0, directory_part.size() - 1);
  // A root keeps its separator: without it "/" would name nothing, "C:\" the drive's current directory.
  if (without.empty() || IsDrive(without, style)) return std::string(directory_part);
  return std::string(without);
}

}  // namespace quorvane::platform
