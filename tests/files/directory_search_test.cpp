#include "files/directory_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "files/run_error.h"
#include "files/wildcard_match.h"
#include "support/faulty_file_system.h"
#include "support/temp_directory.h"

namespace quorvane::files {
namespace {

using quorvane::testing::TempDirectory;
using quorvane::testing::WriteBytes;
using ::testing::ElementsAre;

TEST(FilesWildcard, MatchesLikeTheDosMaskWithoutRegardToCase) {
  const struct {
    const char* mask;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.prg", "report.prg", true},     {"*.prg", "REPORT.PRG", true},
      {"*.prg", "Report.Prg", true},     {"*.prg", "a.b.prg", true},
      {"*.prg", "report.prgx", false},   {"*.prg", "report.pr", false},
      {"*.prg", "reportprg", false},     {"*.prg", ".prg", true},
      {"?.prg", "a.prg", true},          {"?.prg", "ab.prg", false},
      {"*", "", true},                   {"a*b*c", "aXbYbc", true},
      {"a*b*c", "aXbYbd", false},        {"*.PRG", "x.prg", true},
      {"\xC4*.prg", "\xE4x.prg", false},  // only ASCII letters fold
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " / " + c.name);
    EXPECT_EQ(MatchesWildcard(c.mask, c.name), c.matches);
  }
}

std::vector<std::string> FindAll(DirectorySearch& search, std::string_view mask) {
  std::vector<std::string> names;
  if (search.FindFirst(mask, 0) != 0) return names;
  do {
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
  std::filesystem::create_symlink(dir / "zeta.prg", dir / "link.prg");
  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling.prg");

  platform::posix::PosixFileSystem host;
  DirectorySearch search(host);
  EXPECT_THAT(FindAll(search, (dir.path().string() + "/*.prg") + '\0'),
              ElementsAre(dir.path().string() + "/B.PRG",
                          dir.path().string() + "/LONGER_THAN_TWELVE.prg",
                          dir.path().string() + "/a.Prg", dir.path().string() + "/zeta.prg",
                          dir.path().string() + "/\xC3\xA9t\xC3\xA9.prg"));
  EXPECT_NE(search.FindNext(), 0) << "the search stays over";
}

TEST(FilesDirectorySearch, ReportsWhenNothingIsFound) {
  TempDirectory dir;
  platform::posix::PosixFileSystem host;
  DirectorySearch search(host);
  EXPECT_EQ(search.FindFirst(std::string_view("\0*.prg", 6), 0), -1) << "an empty mask";
  EXPECT_EQ(search.FindFirst(dir.path().string() + "/*.prg", 0), find_result::kNoMoreFiles);
  EXPECT_EQ(search.FindFirst(dir.path().string() + "/none/*.prg", 0), find_result::kPathNotFound);
}

TEST(FilesDirectorySearch, GetFoundNameFillsOnlyTheFirstCharacters) {
  TempDirectory dir;
  WriteBytes(dir / "A.PRG", "");
  platform::posix::PosixFileSystem host;
  DirectorySearch search(host);
  const quorvane::testing::CurrentDirectory here(dir.path());
  ASSERT_EQ(search.FindFirst("*.prg", 0), 0);

  std::string short_buffer(11, 'X');
  EXPECT_EQ(search.GetFoundName(short_buffer), -1);
  EXPECT_EQ(short_buffer, std::string(11, 'X'));

  std::string buffer(12, 'X');
  EXPECT_EQ(search.GetFoundName(buffer), 5);
  EXPECT_EQ(buffer, "A.PRGXXXXXXX");
}

TEST(FilesDirectorySearch, ADiskFaultStopsTheRun) {
  TempDirectory dir;
  testing::FaultyFileSystem host;
  host.list_fault = {1, testing::IoFault()};
  DirectorySearch search(host);
  try {
    search.FindFirst(dir.path().string() + "/*.prg", 0);
    ADD_FAILURE() << "the fault came back as a result";
  } catch (const RunError& error) {
    EXPECT_EQ(error.text(), "Device I/O error");
    EXPECT_EQ(error.location().step, FailureStep::DirectorySearch);
  }
}

}  // namespace
}  // namespace quorvane::files
