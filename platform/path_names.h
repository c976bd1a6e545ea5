#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane::platform {

// How a host writes names of files in directories. POSIX knows only '/';
// Windows takes '\' and '/' alike, and a drive ("C:") before either.
enum class PathStyle { kPosix, kWindows };

// The style of this host's names, from its own folder of platform/.
PathStyle HostPathStyle();

// The length of the directory part of `name`, its last separator included:
// 4 for "dir/REPORT.PRG", 0 for "REPORT.PRG". On Windows a drive counts as a
// directory part ("C:REPORT.PRG" gives 2).
std::size_t DirectoryPartLength(std::string_view name, PathStyle style = HostPathStyle());

// The directory that a directory part names, as the host's directory calls
// take it: "." for an empty part, "dir" for "dir/", "/" for "/"; on Windows
// also "C:\" for "C:\" and "C:" for "C:", since a root keeps its separator.
std::string DirectoryNamed(std::string_view directory_part, PathStyle style = HostPathStyle());

// `directory` as the directory part of the names in it: "" for "." and
// "./", itself when it ends with a separator (or is a Windows drive, "C:"),
// else with a separator added: '/', or on Windows '\' unless the name
// holds '/' and no '\' ("src/sub" gives "src/sub/", "src\sub" "src\sub\").
std::string AsDirectoryPart(std::string_view directory, PathStyle style = HostPathStyle());

bool IsPathSeparator(char character, PathStyle style = HostPathStyle());

// Gives `visit` each step of `path` in order, leaving out empty and "."
// steps: "./src//A.PRG" gives "src" and "A.PRG". Whether the path starts at
// a root the caller sees from its first byte.
template <typename Visit>
void ForEachPathStep(std::string_view path, PathStyle style, Visit visit) {
  std::size_t at = 0;
  while (at < path.size()) {
    std::size_t end = at;
    while (end < path.size() && !IsPathSeparator(path[end], style)) ++end;
    const std::string_view step = path.substr(at, end - at);
    if (!step.empty() && step != ".") visit(step);
    at = end + 1;
  }
}

}  // namespace quorvane::platform
