// The directory search on a POSIX file system, symbolic links included.
#include "files/directory_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/posix/posix_file_system.h"
#include "support/temp_directory.h"

namespace quorvane::files {
namespace {

using quorvane::testing::TempDirectory;
using quorvane::testing::WriteBytes;
using ::testing::ElementsAre;

// Collects the names in the order the search gives them. FindFirst and FindNext return 0 while
// there is a match; a nonzero first result gives an empty list.
std::vector<std::string> FindAll(DirectorySearch& search, std::string_view mask) {
  std::vector<std::string> names;
  if (search.FindFirst(mask, 0) != 0) return names;
  do {
    // The paths expected below are longer than these 12 bytes, so they come back whole only if
    // GetFoundName enlarges the string.
    std::string buffer(12, ' ');
    const int count = search.GetFoundName(buffer);
    names.push_back(buffer.substr(0, static_cast<std::size_t>(count)));
  } while (search.FindNext() == 0);
  return names;
}

TEST(FilesDirectorySearch, FindsOnlyOrdinaryMatchingFilesInByteOrder) {
  TempDirectory dir;
  for (const char* name : {"zeta.prg", "B.PRG", "a.Prg", "LONGER_THAN_TWELVE.prg", "x.prgx",
                           ".hidden.prg", "notes.txt", "\xC3\xA9t\xC3\xA9.prg"}) {
    WriteBytes(dir / name, "X\r\n");
  }
  std::filesystem::create_directory(dir / "folder.prg");
  // The target is itself a match, so only being a link can keep link.prg out.
  std::filesystem::create_symlink(dir / "zeta.prg", dir / "link.prg");
  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling.prg");

  platform::posix::PosixFileSystem host;
  DirectorySearch search(host);
  // The mask carries a trailing NUL, which must not spoil the match. Byte order puts B (0x42)
  // before L (0x4C), a (0x61), z (0x7A) and 0xC3.
  EXPECT_THAT(FindAll(search, (dir.path().string() + "/*.prg") + '\0'),
              ElementsAre(dir.path().string() + "/B.PRG",
                          dir.path().string() + "/LONGER_THAN_TWELVE.prg",
                          dir.path().string() + "/a.Prg", dir.path().string() + "/zeta.prg",
                          dir.path().string() + "/\xC3\xA9t\xC3\xA9.prg"));
  EXPECT_NE(search.FindNext(), 0) << "the search stays over";
}

}  // namespace
}  // namespace quorvane::files
