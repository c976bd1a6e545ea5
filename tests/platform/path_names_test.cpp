#include "platform/path_names.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::platform {
namespace {

// Where a name's directory part ends, and which directory it names, in both
// hosts' styles: the splitting is host-neutral, only the style is the host's.
TEST(PlatformPathNames, SplitAtTheHostsSeparatorsAndKeepARootWhole) {
  const struct {
    std::string_view name;
    PathStyle style;
    std::size_t part_length;
    std::string_view directory;
  } cases[] = {
      {"REPORT.PRG", PathStyle::kPosix, 0, "."},
      {"dir/REPORT.PRG", PathStyle::kPosix, 4, "dir"},
      {"a/b/REPORT.PRG", PathStyle::kPosix, 4, "a/b"},
      {"/REPORT.PRG", PathStyle::kPosix, 1, "/"},
      {"dir\\REPORT.PRG", PathStyle::kPosix, 0, "."},  // a backslash is a letter of a name on POSIX
      {"C:REPORT.PRG", PathStyle::kPosix, 0, "."},
      {"REPORT.PRG", PathStyle::kWindows, 0, "."},
      {"dir\\REPORT.PRG", PathStyle::kWindows, 4, "dir"},
      {"dir/REPORT.PRG", PathStyle::kWindows, 4, "dir"},
      {"a\\b/REPORT.PRG", PathStyle::kWindows, 4, "a\\b"},
      {"\\REPORT.PRG", PathStyle::kWindows, 1, "\\"},
      {"C:\\REPORT.PRG", PathStyle::kWindows, 3, "C:\\"},
      {"c:/REPORT.PRG", PathStyle::kWindows, 3, "c:/"},
      {"C:REPORT.PRG", PathStyle::kWindows, 2, "C:"},
      {"C:\\dbase\\REPORT.PRG", PathStyle::kWindows, 9, "C:\\dbase"},
      {"\\\\server\\share\\REPORT.PRG", PathStyle::kWindows, 15, "\\\\server\\share"},
      {"1:REPORT.PRG", PathStyle::kWindows, 0, "."},  // no drive letter
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.style == PathStyle::kPosix ? " (POSIX)" : " (Windows)"));
    const std::size_t length = DirectoryPartLength(c.name, c.style);
    EXPECT_EQ(length, c.part_length);
    EXPECT_EQ(DirectoryNamed(c.name.substr(0, length), c.style), c.directory);
  }
}

// A directory of the command line as the front of the names in it.
TEST(PlatformPathNames, ADirectoryGivenBecomesTheFrontOfItsNames) {
  const struct {
    std::string_view directory;
    PathStyle style;
    std::string_view part;
  } cases[] = {
      {".", PathStyle::kPosix, ""},
      {"./", PathStyle::kPosix, ""},
      {"src", PathStyle::kPosix, "src/"},
      {"src/", PathStyle::kPosix, "src/"},
      {"/", PathStyle::kPosix, "/"},
      {"src\\", PathStyle::kPosix, "src\\/"},
      {"C:", PathStyle::kPosix, "C:/"},
      {".\\", PathStyle::kWindows, ""},
      {"src", PathStyle::kWindows, "src\\"},
      {"src\\sub", PathStyle::kWindows, "src\\sub\\"},
      {"src/sub", PathStyle::kWindows, "src/sub/"},  // as typed in a Git Bash: patches want '/'
      {"src/sub\\x", PathStyle::kWindows, "src/sub\\x\\"},
      {"C:", PathStyle::kWindows, "C:"},
      {"C:\\", PathStyle::kWindows, "C:\\"},
      {"C:\\work", PathStyle::kWindows, "C:\\work\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.directory) + (c.style == PathStyle::kPosix ? " (POSIX)" : " (Windows)"));
    EXPECT_EQ(AsDirectoryPart(c.directory, c.style), c.part);
  }
}

}  // namespace
}  // namespace quorvane::platform
