/*
 * Checks the file copy that makes a backup: its bytes, its time, the sizes of its reads and
 * writes, and what happens when a transfer fails or the source changes under it. The tests write
 * S.PRG in a temporary directory, copy it through a FaultyFileSystem, and then look at both the
 * result and the files on disk. Faults and hooks are set on the host before the copy starts, and
 * its record of transfers and open handles is read afterwards.
 */
#include "files/backup_copy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "files/run_error.h"
#include "support/faulty_file_system.h"
#include "support/temp_directory.h"

namespace quorvane::files {
namespace {

namespace fs = std::filesystem;
using quorvane::testing::ReadBytes;
using quorvane::testing::TempDirectory;
using quorvane::testing::WriteBytes;
using ::testing::ElementsAreArray;

// An old time with a fractional part, so that a copy stamped "now" or
// rounded to seconds, or to anything coarser than Windows' 100 ns, shows.
void SetOldTime(const fs::path& file) {
  testing::SetModificationTime(file, {631152000, 123456700});
}

// Both names are passed with a NUL at the end, in temporaries that live until the call returns.
// Leave refusal null when a test needs only the result.
std::int16_t Copy(platform::HostFileSystem& host, const fs::path& from, const fs::path& to,
                  platform::HostError* refusal = nullptr) {
  return CopyFileKeepingDate(host, from.string() + '\0', to.string() + '\0', refusal);
}

TEST(FilesBackupCopy, CopiesEveryByteAndKeepsTheTime) {
  // A read shorter than the step ends the copy. One byte takes the single read {1}, but exactly
  // one step takes {kBackupCopyStep, 0}: a full read cannot show the end, and the read of 0 has no
  // write.
  const struct {
    std::size_t size;
    std::vector<std::size_t> reads;
    std::vector<std::size_t> writes;
  } cases[] = {
      {0, {0}, {}},
      {1, {1}, {1}},
      {kBackupCopyStep, {kBackupCopyStep, 0}, {kBackupCopyStep}},
      {kBackupCopyStep + 1, {kBackupCopyStep, 1}, {kBackupCopyStep, 1}},
      {3 * kBackupCopyStep + 5, {kBackupCopyStep, kBackupCopyStep, kBackupCopyStep, 5},
       {kBackupCopyStep, kBackupCopyStep, kBackupCopyStep, 5}},
  };
  TempDirectory dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::string bytes(c.size, '\0');
    // The i / 300 term breaks the 256-byte cycle of i * 7: byte 0 is 0, but byte 512 is 3585,
    // stored as 1, so a misplaced block can show.
    for (std::size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 300);
    WriteBytes(dir / "S.PRG", bytes);
    SetOldTime(dir / "S.PRG");
    fs::remove(dir / "S.BAK");

    testing::FaultyFileSystem host;
    EXPECT_EQ(Copy(host, dir / "S.PRG", dir / "S.BAK"), 0);
    EXPECT_EQ(ReadBytes(dir / "S.BAK"), bytes);
    const platform::FileStamp copy = testing::StampOf(dir / "S.BAK");
    EXPECT_EQ(copy.seconds, 631152000);
    EXPECT_EQ(copy.nanoseconds, 123456700);
    EXPECT_THAT(host.reads, ElementsAreArray(c.reads));
    EXPECT_THAT(host.writes, ElementsAreArray(c.writes));
    EXPECT_EQ(host.open_handles, 0u);
  }
}

TEST(FilesBackupCopy, AFailedWriteGivesMinusOneAndADiskFaultStopsTheRun) {
  TempDirectory dir;
  const std::string text(2 * kBackupCopyStep + 100, 's');
  WriteBytes(dir / "S.PRG", text);
  {
    testing::FaultyFileSystem host;
    host.write_fault = {2, {}, true};
    platform::HostError refusal;
    EXPECT_EQ(Copy(host, dir / "S.PRG", dir / "S.BAK", &refusal), -1);
    EXPECT_EQ(BackupFailureText(-1, refusal), "Disk full");
    EXPECT_EQ(host.open_handles, 0u);
    EXPECT_EQ(ReadBytes(dir / "S.PRG"), text);
  }
  {
    testing::FaultyFileSystem host;
    host.read_fault = {2, testing::IoFault()};
    try {
      // A disk fault has to leave by exception. The handle count after the catch shows that the
      // files were closed on that way out too.
      Copy(host, dir / "S.PRG", dir / "S.BAK");
      ADD_FAILURE() << "the fault came back as a result";
    } catch (const RunError& error) {
      EXPECT_EQ(error.text(), "Device I/O error");
      EXPECT_EQ(error.location().step, FailureStep::BackupCopy);
    }
    EXPECT_EQ(host.open_handles, 0u);
  }
}

// Another program writes to the source while it is copied: the copy is of no
// version of it, so there is no backup, and the source keeps the new text.
TEST(FilesBackupCopy, ASourceWrittenToDuringTheCopyGivesNoBackup) {
  // Ten bytes come in one short read, so the change falls after the last data. The larger size
  // needs a second read, so there it falls between two.
  for (const std::size_t size : {std::size_t{10}, kBackupCopyStep + 100}) {
    SCOPED_TRACE(size);
    TempDirectory dir;
    WriteBytes(dir / "S.PRG", std::string(size, 's'));
    SetOldTime(dir / "S.PRG");
    testing::FaultyFileSystem host;
    bool written = false;
    host.after_read = [&] {
      if (written) return;
      written = true;
      WriteBytes(dir / "S.PRG", "the user's new text");
    };
    EXPECT_EQ(Copy(host, dir / "S.PRG", dir / "S.BAK"), copy_result::kSourceChanged);
    EXPECT_FALSE(fs::exists(dir / "S.BAK"));
    EXPECT_EQ(ReadBytes(dir / "S.PRG"), "the user's new text");
    EXPECT_EQ(host.open_handles, 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file is left";
  }
}

}  // namespace
}  // namespace quorvane::files
