// Whole runs on the Windows file system (under Wine in CI): what the POSIX
// driver tests check with permission bits and errno, in the Windows form.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/win32/win32_file_system.h"
#include "session/session_driver_fixture.h"

namespace quorvane::session {
namespace {

namespace fs = std::filesystem;
using quorvane::testing::DosText;
using quorvane::testing::ReadBytes;
using quorvane::testing::WriteBytes;
using ::testing::ElementsAre;

// Going through u8string makes the bytes read as UTF-8. A narrow string would be read in the ANSI
// code page, and the accented program name below could become another name.
fs::path Utf8Path(const fs::path& directory, std::string_view name) {
  return directory / fs::path(std::u8string(name.begin(), name.end()));
}

// Replaces the whole attribute set rather than adding to it. A failed ASSERT here returns from
// this helper alone, and the calling test goes on.
void SetReadOnly(const fs::path& file) {
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
}

// FILE_ATTRIBUTE_NORMAL means no other attribute is set, so this takes read-only off again.
void SetWritable(const fs::path& file) { SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL); }

TEST_F(SessionDriverTest, WindowsEveryFileIsBackedUpUnderItsOwnNameWithItsTime) {
  const std::string original = "  if a\r\n@1,1 say b\r\n\tendif  \r\n";
  // Old leading blanks go, the body gets three spaces and "@1,1" becomes "@ 1,1", while the blanks
  // after endif stay.
  const std::string rewritten = DosText({"if a", "   @ 1,1 say b", "endif  "});
  const struct {
    const char* source;
    const char* backup;
  } files[] = {{"A.PRG", "A.BAK"}, {"Report.Prg", "Report.Bak"}, {"\xC3\xA9t\xC3\xA9.prg", "\xC3\xA9t\xC3\xA9.bak"}};
  for (const auto& file : files) {
    WriteBytes(Utf8Path(dir.path(), file.source), original);
    // 5000 ns is 50 of the 100 ns units Windows keeps, so the time can come back from the backup
    // exactly.
    quorvane::testing::SetModificationTime(Utf8Path(dir.path(), file.source), {631152000, 5000});
  }
  WriteBytes(*this / "report.prgx", original);  // REPORT~1.PRG to Windows' own mask

  EXPECT_EQ(Run(), kExitFinished);
  for (const auto& file : files) {
    SCOPED_TRACE(file.source);
    EXPECT_EQ(ReadBytes(Utf8Path(dir.path(), file.source)), rewritten);
    EXPECT_EQ(ReadBytes(Utf8Path(dir.path(), file.backup)), original);
    const platform::FileStamp stamp = quorvane::testing::StampOf(Utf8Path(dir.path(), file.backup));
    EXPECT_EQ(stamp.seconds, 631152000);
    EXPECT_EQ(stamp.nanoseconds, 5000);
  }
  EXPECT_EQ(ReadBytes(*this / "report.prgx"), original) << "not a program";
  EXPECT_EQ(Entries().size(), 7u) << "three programs, three backups, report.prgx: no lock, marker or temporary file";
  // Three holds for each of the three programs make 9; report.prgx adds none.
  EXPECT_EQ(signals.deferrals, 9) << "each file as a whole, its backup and its rewrite hold back Ctrl-C";
}

// Refusals carry the Windows error code in the report's location: 0005 is
// ERROR_ACCESS_DENIED, 0020 ERROR_SHARING_VIOLATION.
TEST_F(SessionDriverTest, WindowsRefusalsAreReportedWithTheWindowsErrorCode) {
  // The indented IF would be rewritten by a run that went ahead, so unchanged bytes show that the
  // refusal came first.
  const std::string text = "  IF A\r\nENDIF\r\n";
  {
    SCOPED_TRACE("a read-only program");
    WriteBytes(*this / "RO.PRG", text);
    SetReadOnly(*this / "RO.PRG");
    EXPECT_EQ(Run(), kExitFailed);
    // The part before the colon tells this refusal from the backup's below, as both end in 0005.
    EXPECT_EQ(transcript.text, Report("Path/File access error", "0008:0005"));
    EXPECT_EQ(ReadBytes(*this / "RO.PRG"), text);
    EXPECT_FALSE(fs::exists(*this / "RO.BAK")) << "refused before it was backed up";
    SetWritable(*this / "RO.PRG");
    fs::remove(*this / "RO.PRG");
  }
  {
    SCOPED_TRACE("a read-only backup");
    // The cases share one fixture, so the last run's report must go before an exact comparison.
    transcript.text.clear();
    WriteBytes(*this / "A.PRG", text);
    WriteBytes(*this / "A.BAK", "an older backup");
    SetReadOnly(*this / "A.BAK");
    EXPECT_EQ(Run(), kExitFailed);
    EXPECT_EQ(transcript.text, Report("Path/File access error", "0002:0005"));
    EXPECT_EQ(ReadBytes(*this / "A.PRG"), text);
    EXPECT_EQ(ReadBytes(*this / "A.BAK"), "an older backup");
    // A.PRG and A.BAK stay for the next case. With the backup writable again, the lock is the one
    // thing left to refuse the run.
    SetWritable(*this / "A.BAK");
  }
  {
    SCOPED_TRACE("another run at work");
    transcript.text.clear();
    // A second file system object in this same process is enough to stand for the other run, since
    // the lock is refused by a sharing violation. Its code 32 is reported in hex, as 0020.
    platform::win32::Win32FileSystem other;
    platform::FileHandle lock;
    bool held = false;
    ASSERT_FALSE(other.LockDirectory(dir.path().string(), lock, held));
    ASSERT_TRUE(held);
    EXPECT_EQ(Run(), kExitFailed);
    EXPECT_EQ(transcript.text, Report("Permission denied", "000B:0020"));
    EXPECT_EQ(ReadBytes(*this / "A.PRG"), text);
    EXPECT_EQ(ReadBytes(*this / "A.BAK"), "an older backup");
    other.ReleaseDirectory(lock);
  }
}

}  // namespace
}  // namespace quorvane::session
