/*
 * Cuts and joins file names as text alone, without asking the host whether anything exists.
 * DirectoryPartLength finds the cut, DirectoryNamed makes the part before it fit for a directory
 * call, and AsDirectoryPart goes the other way, to a prefix for file names. The style argument
 * alone decides whether '\' and drives count.
 */
#include "platform/path_names.h"

namespace quorvane::platform {
namespace {

bool IsDrive(std::string_view part, PathStyle style) {
  if (style != PathStyle::kWindows || part.size() != 2 || part[1] != ':') return false;
  const char letter = part[0];
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

}  // namespace

bool IsPathSeparator(char character, PathStyle style) {
  return character == '/' || (style == PathStyle::kWindows && character == '\\');
}

std::size_t DirectoryPartLength(std::string_view name, PathStyle style) {
  for (std::size_t end = name.size(); end > 0; --end) {
    if (IsPathSeparator(name[end - 1], style)) return end;
  }
  // Reached only without a separator: "C:A.PRG" gives 2, while "C:dir\A.PRG" already gave 6 above.
  return IsDrive(name.substr(0, 2), style) ? 2 : 0;
}

std::string DirectoryNamed(std::string_view directory_part, PathStyle style) {
  if (directory_part.empty()) return ".";
  if (!IsPathSeparator(directory_part.back(), style)) return std::string(directory_part);  // "C:"
  // Only one separator goes: "dir//" becomes "dir/".
  const std::string_view without = directory_part.substr(0, directory_part.size() - 1);
  // A root keeps its separator: without it "/" would name nothing, "C:\" the drive's current directory.
  if (without.empty() || IsDrive(without, style)) return std::string(directory_part);
  return std::string(without);
}


std::string AsDirectoryPart(std::string_view directory, PathStyle style) {
  if (directory == "." || directory == "./" || (style == PathStyle::kWindows && directory == ".\\")) return "";
  // The empty test must come first, since back() needs a character; an added separator would also
  // turn "" into the root.
  if (directory.empty() || IsPathSeparator(directory.back(), style) || IsDrive(directory, style)) {
    return std::string(directory);
  }
  const bool slashes = style == PathStyle::kPosix || (directory.find('/') != std::string_view::npos &&
                                                      directory.find('\\') == std::string_view::npos);
  return std::string(directory) + (slashes ? '/' : '\\');
}

}  // namespace quorvane::platform
