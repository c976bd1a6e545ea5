/*
 * Checks the wildcard match and the directory search that takes such masks. FindFirst returns 0 on
 * a find, and GetFoundName then copies the name into the caller's buffer. Finding nothing comes
 * back as a result code, while a disk fault is thrown as a RunError.
 */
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
  // a*b*c matches aXbYbc with the stars taking X and Yb. In the last row C4h and E4h differ by
  // 20h, as ASCII capitals and small letters do, so folding by that bit alone would make it match.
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

TEST(FilesDirectorySearch, ReportsWhenNothingIsFound) {
  TempDirectory dir;
  testing::FaultyFileSystem host;  // the real host
  DirectorySearch search(host);
  // The length 6 is given because a view built from the bare literal would stop at the leading NUL
  // and lose the *.prg behind it.
  EXPECT_EQ(search.FindFirst(std::string_view("\0*.prg", 6), 0), -1) << "an empty mask";
  EXPECT_EQ(search.FindFirst(dir.path().string() + "/*.prg", 0), find_result::kNoMoreFiles);
  EXPECT_EQ(search.FindFirst(dir.path().string() + "/none/*.prg", 0), find_result::kPathNotFound);
}

TEST(FilesDirectorySearch, GetFoundNameFillsOnlyTheFirstCharacters) {
  TempDirectory dir;
  WriteBytes(dir / "A.PRG", "");
  testing::FaultyFileSystem host;  // the real host
  DirectorySearch search(host);
  const quorvane::testing::CurrentDirectory here(dir.path());
  ASSERT_EQ(search.FindFirst("*.prg", 0), 0);

  // The buffer's size decides, not the name's: A.PRG would fit in 11 characters, but an 8.3 name
  // can need 8 + 1 + 3 = 12. The refusal keeps the find for the next call.
  std::string short_buffer(11, 'X');
  EXPECT_EQ(search.GetFoundName(short_buffer), -1);
  EXPECT_EQ(short_buffer, std::string(11, 'X'));

  std::string buffer(12, 'X');
  // The result 5 is the name's length; no NUL follows the name, and the other 7 characters stay.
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
