// The backup on a POSIX file system: permission bits, symbolic links and a
// real full disk (a size-limited tmpfs).
#include "files/backup_copy.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/posix/posix_file_system.h"
#include "support/small_file_system.h"
#include "support/temp_directory.h"

namespace quorvane::files {
namespace {

namespace fs = std::filesystem;
using quorvane::testing::ReadBytes;
using quorvane::testing::TempDirectory;
using quorvane::testing::WriteBytes;

// lstat describes a symbolic link itself, not its target. A failed call is recorded with EXPECT,
// because ASSERT cannot be used in a function that returns a value, and the fields then come back
// as zeros.
struct stat StatOf(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(lstat(file.c_str(), &info), 0);
  return info;
}

std::int16_t Copy(platform::HostFileSystem& host, const fs::path& from, const fs::path& to,
                  platform::HostError* refusal = nullptr) {
  return CopyFileKeepingDate(host, from.string() + '\0', to.string() + '\0', refusal);
}

// The source has 0440 and the old backup 0777, so the new backup must have 0440 | 0200 = 0640. The
// old 10000 bytes are there to show behind the three new ones if the old content were not dropped.
TEST(FilesBackupCopy, ReplacesAnExistingBackupWithoutWideningItsPermissions) {
  TempDirectory dir;
  platform::posix::PosixFileSystem host;
  WriteBytes(dir / "S.PRG", "new");
  fs::permissions(dir / "S.PRG", fs::perms::owner_read | fs::perms::group_read);
  WriteBytes(dir / "S.BAK", std::string(10000, 'o'));
  fs::permissions(dir / "S.BAK", fs::perms::all);

  EXPECT_EQ(Copy(host, dir / "S.PRG", dir / "S.BAK"), 0);
  EXPECT_EQ(ReadBytes(dir / "S.BAK"), "new");
  // The mask 07777 drops the file type bits that st_mode also holds.
  EXPECT_EQ(StatOf(dir / "S.BAK").st_mode & 07777, 0640u) << "the source's bits plus owner write";
}

TEST(FilesBackupCopy, RefusesWhatItMustNotOverwrite) {
  TempDirectory dir;
  platform::posix::PosixFileSystem host;
  WriteBytes(dir / "S.PRG", "source");
  WriteBytes(dir / "OTHER", "elsewhere");

  WriteBytes(dir / "RO.BAK", "kept");
  fs::permissions(dir / "RO.BAK", fs::perms::owner_read);
  platform::HostError refusal;
  EXPECT_EQ(Copy(host, dir / "S.PRG", dir / "RO.BAK", &refusal), -1) << "a read-only backup";
  EXPECT_EQ(ReadBytes(dir / "RO.BAK"), "kept");
  EXPECT_EQ(BackupFailureText(-1, refusal), "Path/File access error");

  // No permission was taken from OTHER, so the refusal has to come from the link. Its bytes are
  // read back because a write through the link would land there.
  fs::create_symlink(dir / "OTHER", dir / "LINK.BAK");
  EXPECT_EQ(Copy(host, dir / "S.PRG", dir / "LINK.BAK"), -1) << "a link is never followed";
  EXPECT_EQ(ReadBytes(dir / "OTHER"), "elsewhere");

  // A missing source gives 2 instead of -1, and no empty backup may be left behind. The refusal
  // object was last passed for RO.BAK, so the text below also shows that the earlier reason is not
  // reported again.
  EXPECT_EQ(Copy(host, dir / "MISSING.PRG", dir / "MISSING.BAK", &refusal), 2);
  EXPECT_FALSE(fs::exists(dir / "MISSING.BAK"));
  EXPECT_EQ(BackupFailureText(2, refusal), "File not found");
}

// A real full file system: a size-limited tmpfs, which needs root.
TEST(FilesBackupCopy, OnARealFullDiskTheCopyFailsAndTheSourceStays) {
  TempDirectory dir;
  // 64k is 65536 bytes: the source's 40000 fit, but the 25536 left at most cannot take a second
  // 40000. Declared after dir, small is destroyed before it, so the mount is dealt with before the
  // directory that holds it.
  const quorvane::testing::SmallFileSystem small(dir / "small", "64k");
  if (!small.mounted()) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root); the injected full disk "
                    "of AFailedWriteGivesMinusOneAndADiskFaultStopsTheRun covers this path";
  }

  const std::string text(40000, 't');
  WriteBytes(small / "BIG.PRG", text);
  platform::posix::PosixFileSystem host;
  platform::HostError refusal;
  EXPECT_EQ(Copy(host, small / "BIG.PRG", small / "BIG.BAK", &refusal), -1);
  EXPECT_EQ(BackupFailureText(-1, refusal), "Disk full");
  EXPECT_EQ(ReadBytes(small / "BIG.PRG"), text);
}

// POSIX keeps times to the nanosecond, finer than the 100 ns the host-neutral
// backup test can ask of every host.
TEST(FilesBackupCopy, KeepsThePosixTimeToTheNanosecond) {
  TempDirectory dir;
  platform::posix::PosixFileSystem host;
  WriteBytes(dir / "S.PRG", "source");
  // utimensat takes the access time first and the modification time second. Cut to 100 ns, the
  // second would come back as 123456700 instead of 123456789.
  const timespec times[2] = {{1000000000, 0}, {631152000, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "S.PRG").c_str(), times, 0), 0);
  EXPECT_EQ(Copy(host, dir / "S.PRG", dir / "S.BAK"), 0);
  const struct stat copy = StatOf(dir / "S.BAK");
  EXPECT_EQ(copy.st_mtim.tv_sec, 631152000);
  EXPECT_EQ(copy.st_mtim.tv_nsec, 123456789);
}

}  // namespace
}  // namespace quorvane::files
