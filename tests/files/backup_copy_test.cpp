#include "files/backup_copy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/run_error.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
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

// A source of up to the copy's limit is read into memory whole and kept
// there for the reading after the copy: one read and one write, however many
// steps it spans; a larger one is copied a step at a time and not kept.
TEST(FilesBackupCopy, ASourceUpToTheLimitIsReadOnceAndItsBytesKept) {
  constexpr std::size_t kLimit = 3 * kBackupCopyStep + 5;
  const struct {
    std::size_t size;
    std::vector<std::size_t> reads;
    std::vector<std::size_t> writes;
    bool held;
  } cases[] = {
      {0, {0}, {}, true},
      {10, {10}, {10}, true},
      {kLimit, {kLimit}, {kLimit}, true},
      {kLimit + 1, {kBackupCopyStep, kBackupCopyStep, kBackupCopyStep, 6},
       {kBackupCopyStep, kBackupCopyStep, kBackupCopyStep, 6}, false},
  };
  TempDirectory dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::string bytes(c.size, '\0');
    for (std::size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 300);
    WriteBytes(dir / "S.PRG", bytes);
    testing::FaultyFileSystem host;
    BackupCopy backup(host, nullptr, kLimit);
    ASSERT_EQ(backup.Make((dir / "S.PRG").string(), (dir / "S.BAK").string()), copy_result::kCopied);
    EXPECT_THAT(host.reads, ElementsAreArray(c.reads));
    EXPECT_THAT(host.writes, ElementsAreArray(c.writes));
    ASSERT_EQ(backup.HeldBytes().has_value(), c.held);
    if (c.held) {
      EXPECT_TRUE(*backup.HeldBytes() == bytes);
    }
    ASSERT_EQ(backup.PutInPlace(), copy_result::kCopied);
    EXPECT_EQ(ReadBytes(dir / "S.BAK"), bytes);
    if (c.held) {
      EXPECT_TRUE(*backup.HeldBytes() == bytes) << "kept once the copy is in place";
    }
    EXPECT_EQ(host.open_handles, 0u);
  }
}

// Reads that give less than asked fill the held buffer piece by piece; a
// source that grows while it is copied is no version of itself to hold.
TEST(FilesBackupCopy, AHeldSourceInShortReadsIsHeldWholeAndOneThatGrowsIsNot) {
  {
    testing::MemoryFileSystem files;
    const std::string bytes = testing::RepeatedLines(300, "  ? x");  // 2100 bytes: 21 reads of 100
    files.AddFile("S.PRG", bytes);
    files.longest_read = 100;
    BackupCopy backup(files, nullptr, kHeldCopyLimit);
    ASSERT_EQ(backup.Make("S.PRG", "S.BAK"), copy_result::kCopied);
    ASSERT_TRUE(backup.HeldBytes().has_value());
    EXPECT_TRUE(*backup.HeldBytes() == bytes);
    ASSERT_EQ(backup.PutInPlace(), copy_result::kCopied);
    EXPECT_EQ(files.Contents("S.BAK"), bytes);
  }
  // Appended to after its first read, or, once its size is taken, before it
  // (the read then fills the held buffer and the rest goes a step at a time).
  for (const bool before_the_read : {false, true}) {
    for (const std::size_t size : {std::size_t{10}, kBackupCopyStep + 100}) {
      SCOPED_TRACE(std::to_string(size) + (before_the_read ? " grown before the read" : " grown after a read"));
      TempDirectory dir;
      WriteBytes(dir / "S.PRG", std::string(size, 's'));
      testing::FaultyFileSystem host;
      bool appended = false;
      const auto append = [&] {
        if (appended) return;
        appended = true;
        std::ofstream(dir / "S.PRG", std::ios::binary | std::ios::app) << std::string(2 * kBackupCopyStep, 'g');
      };
      if (before_the_read) {
        host.before_call = [&](std::string_view call, const std::string&) {
          if (call == "CreateExclusive") append();
        };
      } else {
        host.after_read = append;
      }
      BackupCopy backup(host, nullptr, kHeldCopyLimit);
      EXPECT_EQ(backup.Make((dir / "S.PRG").string(), (dir / "S.BAK").string()), copy_result::kSourceChanged);
      EXPECT_FALSE(backup.HeldBytes().has_value());
      if (before_the_read) {
        EXPECT_GT(host.reads.size(), 2u) << "read to its end all the same";
      }
      EXPECT_EQ(host.open_handles, 0u);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
          << "no temporary file is left";
    }
  }
}

// Finished aside, a held copy's write, time, flush and close come after the
// source's last look and close, on a thread of its own, and Finish gives
// their result: the same calls in the same order as a copy finished in
// place, a refusal as its result, a disk fault thrown, the copy removed.
TEST(FilesBackupCopy, ACopyFinishedAsideGivesItsResultAtFinish) {
  const std::string bytes = testing::RepeatedLines(3000, "  ? x");
  const struct {
    const char* what;
    testing::FaultyFileSystem::Fault write_fault;
    std::int16_t finished;
    std::string refusal_text;
  } cases[] = {
      {"written", {}, copy_result::kCopied, ""},
      {"disk full", {1, testing::DiskFull()}, copy_result::kCopyFailed, "Disk full"},
      {"short write", {1, {}, true}, copy_result::kCopyFailed, "Disk full"},
      {"disk fault", {1, testing::IoFault()}, copy_result::kCopyFailed, "Device I/O error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory dir;
    WriteBytes(dir / "S.PRG", bytes);
    SetOldTime(dir / "S.PRG");
    testing::FaultyFileSystem host;
    host.write_fault = c.write_fault;
    BackupCopy backup(host, nullptr, kHeldCopyLimit, 0);
    ASSERT_EQ(backup.Make((dir / "S.PRG").string(), (dir / "S.BAK").string()), copy_result::kCopied);
    ASSERT_TRUE(backup.HeldBytes().has_value());
    EXPECT_TRUE(*backup.HeldBytes() == bytes) << "held while the copy is finished";
    platform::HostError refusal;
    std::int16_t finished = copy_result::kCopied;
    try {
      finished = backup.Finish(&refusal);
      EXPECT_NE(c.refusal_text, "Device I/O error") << "a disk fault is no result";
    } catch (const RunError& error) {
      EXPECT_EQ(error.text(), c.refusal_text);
      EXPECT_EQ(error.location().step, FailureStep::BackupCopy);
      finished = copy_result::kCopyFailed;
    }
    EXPECT_EQ(finished, c.finished);
    EXPECT_THAT(host.writes, ElementsAreArray(std::vector<std::size_t>{bytes.size()})) << "one write of the whole program";
    EXPECT_EQ(host.open_handles, 0u);
    if (c.finished == copy_result::kCopied) {
      ASSERT_EQ(backup.PutInPlace(), copy_result::kCopied);
      EXPECT_EQ(ReadBytes(dir / "S.BAK"), bytes);
      const platform::FileStamp copy = testing::StampOf(dir / "S.BAK");
      EXPECT_EQ(copy.seconds, 631152000);
      EXPECT_EQ(copy.nanoseconds, 123456700);
    } else {
      if (c.refusal_text != "Device I/O error") {
        EXPECT_EQ(BackupFailureText(finished, refusal), c.refusal_text);
      }
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
          << "the copy is removed";
    }
  }
}

// A copy finished aside that nobody waits for by Finish: putting it in
// place, throwing it away or dropping the object waits for it first.
TEST(FilesBackupCopy, ACopyFinishedAsideIsWaitedForByEveryOtherCall) {
  const std::string bytes = testing::RepeatedLines(3000, "  ? x");
  for (const int way : {0, 1, 2}) {
    SCOPED_TRACE(way);
    TempDirectory dir;
    WriteBytes(dir / "S.PRG", bytes);
    testing::FaultyFileSystem host;
    {
      BackupCopy backup(host, nullptr, kHeldCopyLimit, 0);
      ASSERT_EQ(backup.Make((dir / "S.PRG").string(), (dir / "S.BAK").string()), copy_result::kCopied);
      if (way == 0) {
        ASSERT_EQ(backup.PutInPlace(), copy_result::kCopied);
        EXPECT_EQ(ReadBytes(dir / "S.BAK"), bytes);
      }
      if (way == 1) {
        EXPECT_FALSE(backup.Discard());
      }
    }
    EXPECT_EQ(host.open_handles, 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), way == 0 ? 2 : 1)
        << "the backup in place, or no copy left";
  }
}

}  // namespace
}  // namespace quorvane::files
