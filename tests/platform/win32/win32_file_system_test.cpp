// The Windows file calls on real files (under Wine in CI): long names only,
// non-ASCII names, read-only attributes, times to 100 ns, the backup's
// rename over an old backup, and the directory lock.
#include "platform/win32/win32_file_system.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/backup_copy.h"
#include "files/directory_search.h"
#include "support/temp_directory.h"

namespace quorvane::platform {
namespace {

namespace fs = std::filesystem;
using quorvane::testing::ReadBytes;
using quorvane::testing::TempDirectory;
using quorvane::testing::WriteBytes;
using ::testing::ElementsAre;
using win32::Win32FileSystem;

// A UTF-8 name as a path (std::filesystem takes narrow names in the ANSI code page on Windows).
fs::path Utf8Path(const fs::path& directory, std::string_view name) {
  // The bytes go one by one into char8_t, the type that tells std::filesystem they are UTF-8. The
  // two bytes C3 A9 thus become the one wide character U+00E9, whatever code page the machine
  // uses.
  return directory / fs::path(std::u8string(name.begin(), name.end()));
}

// The way back from a path to the form the host calls take. The copy is needed because u8string()
// returns a std::u8string in C++20, which does not convert to std::string.
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The old attributes are read first so that only the read-only bit changes and others, such as the
// archive bit, stay. A failed ASSERT leaves this helper only, and the calling test goes on.
void SetReadOnly(const fs::path& file, bool read_only) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), read_only ? (attributes | FILE_ATTRIBUTE_READONLY)
                                                         : (attributes & ~FILE_ATTRIBUTE_READONLY)));
}

// Collects what a search finds, in the order it is found. A result of 0 means that area() holds a
// match, whose name is copied out before FindNext is called. Another value ends the loop, so a
// failed search looks like one that found nothing more.
std::vector<std::string> FindAll(files::DirectorySearch& search, const std::string& mask) {
  std::vector<std::string> names;
  for (std::int16_t found = search.FindFirst(mask, 0); found == 0; found = search.FindNext()) {
    names.push_back(search.area().name);
  }
  return names;
}

// Windows itself would take "report.prgx" for "*.prg" by its 8.3 short name;
// the search lists everything and matches the long names, in byte order of
// their UTF-8 form, directories and hidden files left out.
TEST(PlatformWin32FileSystem, FindsOrdinaryFilesByTheirLongNamesOnly) {
  TempDirectory dir;
  // "report.prgx" is the trap: its extension has four letters, and a short name keeps three of
  // them, PRG. The other names vary letter case, length beyond 8.3, non-ASCII letters, a leading
  // dot and, further down, the hidden attribute.
  const char* const names[] = {"report.prgx", "B.PRG", "a.Prg", "LONGER_THAN_TWELVE.prg", "notes.txt",
                               "\xC3\xA9t\xC3\xA9.prg", "\xD0\x9F\xD0\xB8.PRG", ".dot.prg", "zeta.prg"};
  for (const char* name : names) WriteBytes(Utf8Path(dir.path(), name), "X\r\n");
  fs::create_directory(dir / "folder.prg");
  // Without this attribute zeta.prg would match the mask and stand between a.Prg and the first
  // non-ASCII name.
  SetFileAttributesW((dir / "zeta.prg").c_str(), FILE_ATTRIBUTE_HIDDEN);

  // The trap itself: Windows' own mask takes the short name too.
  std::vector<std::wstring> windows_matches;
  // FindFirstFileW already delivers the first match together with the handle, hence the do-while.
  // The check needs a volume that makes 8.3 names; without them "*.prg" would not take
  // report.prgx.
  WIN32_FIND_DATAW found{};
  const HANDLE windows_search = FindFirstFileW((dir.path() / "*.prg").c_str(), &found);
  ASSERT_NE(windows_search, INVALID_HANDLE_VALUE);
  do {
    windows_matches.emplace_back(found.cFileName);
  } while (FindNextFileW(windows_search, &found));
  FindClose(windows_search);
  EXPECT_THAT(windows_matches, ::testing::Contains(std::wstring(L"report.prgx")));

  Win32FileSystem host;
  files::DirectorySearch search(host);
  const std::string prefix = Utf8(dir.path()) + "\\";
  // The first bytes give the order: B is 42, L is 4C, a is 61, then C3 and D0. Capitals therefore
  // come before small letters, and non-ASCII names come last. The name .dot.prg is missing
  // although it has no hidden attribute: the leading dot is enough. The results carry the
  // directory that was given in the mask.
  EXPECT_THAT(FindAll(search, prefix + "*.prg"),
              ElementsAre(prefix + "B.PRG", prefix + "LONGER_THAN_TWELVE.prg", prefix + "a.Prg",
                          prefix + "\xC3\xA9t\xC3\xA9.prg", prefix + "\xD0\x9F\xD0\xB8.PRG"));
}

TEST(PlatformWin32FileSystem, OpensNonAsciiNamesByTheirUtf8Form) {
  TempDirectory dir;
  // The letters "be" are written \x62\x65 because a hex escape runs on as long as hex digits
  // follow: \x9C and a plain "be" would be read as one oversized number. The "r" after them is no
  // hex digit and can stand as it is.
  const std::string name = Utf8(dir.path()) + "\\\xC3\x9C\x62\x65rsicht-\xE5\x90\x8D.prg";
  WriteBytes(Utf8Path(dir.path(), "\xC3\x9C\x62\x65rsicht-\xE5\x90\x8D.prg"), "DO WHILE .T.\r\n");
  Win32FileSystem host;
  FileHandle handle;
  // A HostError is true when there is an error, so ASSERT_FALSE and EXPECT_FALSE around host calls
  // mean that the call succeeded.
  ASSERT_FALSE(host.OpenForReading(name, handle));
  char buffer[64];
  std::size_t got = 0;
  EXPECT_FALSE(host.Read(handle, buffer, sizeof buffer, got));
  EXPECT_EQ(std::string(buffer, got), "DO WHILE .T.\r\n");
  EXPECT_FALSE(host.Close(handle));

  // The name is built in UTF-8 for the host but looked up through std::filesystem, so a file
  // created under garbled characters would not be found.
  ASSERT_FALSE(host.CreateExclusive(name + ".quorvane-rewrite", file_permission::kWritablePermissions, handle));
  EXPECT_FALSE(host.Close(handle));
  EXPECT_TRUE(fs::exists(Utf8Path(dir.path(), "\xC3\x9C\x62\x65rsicht-\xE5\x90\x8D.prg.quorvane-rewrite")));
  EXPECT_FALSE(host.Remove(name + ".quorvane-rewrite"));
}

// What each kind of entry is, and which opens refuse it.
TEST(PlatformWin32FileSystem, OpensOnlyRegularFilesAndRefusesReadOnlyOnesForWriting) {
  TempDirectory dir;
  WriteBytes(dir / "ro.prg", "A\r\n");
  SetReadOnly(dir / "ro.prg", true);
  WriteBytes(dir / "rw.prg", "B\r\n");
  fs::create_directory(dir / "sub.prg");
  const std::string base = Utf8(dir.path()) + "\\";
  Win32FileSystem host;

  // Each row gives what Inspect must report and what the two opens must answer. The last two rows
  // differ in what is missing: the file itself gives NotFound, a directory on the way to it gives
  // PathNotFound, and Inspect calls both Missing.
  const struct {
    const char* name;
    EntryKind kind;
    bool read_only;
    HostErrorKind reading, writing;
  } cases[] = {
      {"ro.prg", EntryKind::RegularFile, true, HostErrorKind::None, HostErrorKind::AccessDenied},
      {"rw.prg", EntryKind::RegularFile, false, HostErrorKind::None, HostErrorKind::None},
      {"sub.prg", EntryKind::Directory, false, HostErrorKind::NotRegularFile, HostErrorKind::NotRegularFile},
      {"missing.prg", EntryKind::Missing, false, HostErrorKind::NotFound, HostErrorKind::NotFound},
      {"nodir\\x.prg", EntryKind::Missing, false, HostErrorKind::PathNotFound, HostErrorKind::PathNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EntryInfo info;
    // A missing entry is an answer here and not an error, so Inspect must succeed for all five
    // rows.
    EXPECT_FALSE(host.Inspect(base + c.name, info));
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.read_only, c.read_only);
    for (const bool writing : {false, true}) {
      FileHandle handle;
      const HostError error =
          writing ? host.OpenForWriting(base + c.name, handle) : host.OpenForReading(base + c.name, handle);
      EXPECT_EQ(error.kind, writing ? c.writing : c.reading) << (writing ? "writing" : "reading");
      if (!error) host.Close(handle);
    }
  }
  FileHandle handle;
  const HostError refused = host.OpenForWriting(base + "ro.prg", handle);
  // The kind is the portable reading of the error; code keeps the Windows number beside it, here
  // 5.
  EXPECT_EQ(refused.code, static_cast<int>(ERROR_ACCESS_DENIED)) << "the system's own number";
  // CreateExclusive must refuse a name in use, and the bytes checked below show that neither this
  // refusal nor the opens for writing emptied a file.
  EXPECT_EQ(host.CreateExclusive(base + "rw.prg", file_permission::kWritablePermissions, handle).kind,
            HostErrorKind::AlreadyExists);
  EXPECT_EQ(ReadBytes(dir / "ro.prg"), "A\r\n");
  EXPECT_EQ(ReadBytes(dir / "rw.prg"), "B\r\n");

  ASSERT_FALSE(host.OpenForReading(base + "ro.prg", handle));
  FileStamp stamp;
  EXPECT_FALSE(host.GetStamp(handle, stamp));
  EXPECT_EQ(stamp.permissions & file_permission::kOwnerWrite, 0u) << "read-only is the owner write bit clear";
  host.Close(handle);
  // DeleteFileW refuses a read-only file, so the attribute is taken off before the directory is
  // cleaned up.
  SetReadOnly(dir / "ro.prg", false);
}

// Times go both ways to the 100 ns that Windows keeps, before 1970 as well.
TEST(PlatformWin32FileSystem, KeepsTimesToOneHundredNanoseconds) {
  TempDirectory dir;
  const std::string name = Utf8(dir.path()) + "\\t.prg";
  WriteBytes(dir / "t.prg", "T");
  Win32FileSystem host;
  // The nanoseconds are multiples of 100, since a finer value could not come back unchanged; 100
  // is the smallest step. In the third row the seconds are negative while the nanoseconds still
  // count forward: -31536000 and 999999900 is a moment 100 ns before second -31535999.
  const struct {
    std::int64_t seconds;
    std::int32_t nanoseconds;
  } cases[] = {{631152000, 123456700}, {1700000000, 100}, {-86400 * 365, 999999900}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.seconds) + "." + std::to_string(c.nanoseconds));
    FileHandle handle;
    ASSERT_FALSE(host.OpenForWriting(name, handle));
    EXPECT_FALSE(host.SetModificationTime(handle, FileStamp{c.seconds, c.nanoseconds, 0}));
    FILETIME written{};
    // The time is read with the system's own call, so an error made alike in setting and in
    // reading a stamp cannot cancel itself out.
    EXPECT_TRUE(GetFileTime(reinterpret_cast<HANDLE>(handle.value), nullptr, nullptr, &written));
    host.Close(handle);
    // FILETIME counts 100 ns ticks from 1601, and the last number is the ticks from there to 1970.
    // The first row gives 6311520000000000 + 1234567 + 116444736000000000 = 122756256001234567.
    const long long expected_file_time = (c.seconds * 10'000'000LL + c.nanoseconds / 100) + 116'444'736'000'000'000LL;
    EXPECT_EQ((static_cast<long long>(written.dwHighDateTime) << 32) | written.dwLowDateTime, expected_file_time);

    // The file is opened anew, so the time must have outlived the handle that set it. GetStamp and
    // GetIdentity must both report it.
    ASSERT_FALSE(host.OpenForReading(name, handle));
    FileStamp stamp;
    FileIdentity identity;
    EXPECT_FALSE(host.GetStamp(handle, stamp));
    EXPECT_FALSE(host.GetIdentity(handle, identity));
    host.Close(handle);
    EXPECT_EQ(stamp.seconds, c.seconds);
    EXPECT_EQ(stamp.nanoseconds, c.nanoseconds);
    EXPECT_EQ(identity.modified_seconds, c.seconds);
    EXPECT_EQ(identity.modified_nanoseconds, c.nanoseconds);
    EXPECT_EQ(identity.size, 1u);
  }
}

// The backup is made under a temporary name and renamed over an old backup:
// the old one's bytes go, its read-only attribute never arises, the time is
// the source's, and nothing else is left.
TEST(PlatformWin32FileSystem, TheBackupIsRenamedOverTheOldOneWithTheSourcesTime) {
  TempDirectory dir;
  const std::string base = Utf8(dir.path()) + "\\";
  WriteBytes(dir / "S.PRG", "new text\r\n");
  quorvane::testing::SetModificationTime(dir / "S.PRG", {631152000, 123456700});
  // The old backup has 10000 bytes and the source 10. Writing over the old file without cutting it
  // would leave a long tail of "o", which the comparison below would show.
  WriteBytes(dir / "S.BAK", std::string(10000, 'o'));
  Win32FileSystem host;

  HostError refusal;
  EXPECT_EQ(files::CopyFileKeepingDate(host, base + "S.PRG", base + "S.BAK", &refusal), 0);
  EXPECT_EQ(ReadBytes(dir / "S.BAK"), "new text\r\n");
  const FileStamp copy = quorvane::testing::StampOf(dir / "S.BAK");
  EXPECT_EQ(copy.seconds, 631152000);
  EXPECT_EQ(copy.nanoseconds, 123456700);
  EXPECT_NE(copy.permissions & file_permission::kOwnerWrite, 0u);
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(dir.path())) entries.push_back(Utf8(entry.path().filename()));
  // A directory_iterator promises no order, so the names are sorted before they are compared.
  std::sort(entries.begin(), entries.end());
  EXPECT_THAT(entries, ElementsAre("S.BAK", "S.PRG")) << "no temporary file";

  SetReadOnly(dir / "S.BAK", true);
  // The refusal travels two ways: the return value -1 and the HostError behind the pointer.
  // BackupFailureText makes the message from both, and the bytes checked at the end show that the
  // backup kept its contents.
  EXPECT_EQ(files::CopyFileKeepingDate(host, base + "S.PRG", base + "S.BAK", &refusal), -1)
      << "a read-only backup is refused";
  EXPECT_EQ(files::BackupFailureText(-1, refusal), "Path/File access error");
  EXPECT_EQ(refusal.code, static_cast<int>(ERROR_ACCESS_DENIED));
  SetReadOnly(dir / "S.BAK", false);
  EXPECT_EQ(ReadBytes(dir / "S.BAK"), "new text\r\n");
}

// A second lock of the same directory is refused while the first is held,
// and the lock leaves nothing behind.
TEST(PlatformWin32FileSystem, TheDirectoryLockIsHeldOnceAndLeavesNothing) {
  TempDirectory dir;
  Win32FileSystem host;
  FileHandle first;
  // The flag starts as the opposite of the answer expected, so the check proves that the call
  // wrote it. The second lock does the same with true.
  bool held = false;
  ASSERT_FALSE(host.LockDirectory(Utf8(dir.path()), first, held));
  EXPECT_TRUE(held);

  FileHandle second;
  bool second_held = true;
  const HostError refused = host.LockDirectory(Utf8(dir.path()), second, second_held);
  EXPECT_EQ(refused.kind, HostErrorKind::Locked);
  // The second attempt fails with Windows' sharing violation, although it comes from the same
  // process and the same host object: the lock belongs to the open handle, not to the process.
  EXPECT_EQ(refused.code, static_cast<int>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(second_held);

  host.ReleaseDirectory(first);
  EXPECT_TRUE(fs::is_empty(dir.path())) << "the lock file goes with its handle";
  // The handle variable of the refused attempt is used again, and the lock can be had as soon as
  // the first holder has released it.
  ASSERT_FALSE(host.LockDirectory(Utf8(dir.path()), second, second_held));
  EXPECT_TRUE(second_held);
  host.ReleaseDirectory(second);
}

// Between the look at a name and its open another program may change what
// the name is. The open itself refuses a file made read-only meanwhile, and
// never follows a symbolic link put in its place: the file the link leads to
// is not opened, let alone written. The seam runs in that very gap.
TEST(PlatformWin32FileSystem, TheOpenRefusesWhatTheNameBecameAfterTheLook) {
  TempDirectory dir;
  const fs::path program = dir / "P.PRG";
  const fs::path elsewhere = dir / "elsewhere.txt";
  WriteBytes(elsewhere, "not the program's\r\n");
  // kRefused: any refusal will do. Windows opens the link itself and finds
  // it a reparse point; Wine will not open it at all (file not found).
  constexpr HostErrorKind kRefused = HostErrorKind::Other;
  const struct {
    const char* what;
    std::function<void()> change;
    HostErrorKind reading, writing;
  } cases[] = {
      {"made read-only", [&] { SetReadOnly(program, true); }, HostErrorKind::None, HostErrorKind::AccessDenied},
      {"a symbolic link to a file",
       [&] {
         fs::remove(program);
         ASSERT_TRUE(CreateSymbolicLinkW(program.c_str(), L"elsewhere.txt", 0)) << GetLastError();
       },
       kRefused, kRefused},
      {"a directory",
       [&] {
         fs::remove(program);
         fs::create_directory(program);
       },
       HostErrorKind::AccessDenied, HostErrorKind::AccessDenied},
  };
  Win32FileSystem host;
  for (const auto& c : cases) {
    for (const bool writing : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (writing ? ", for writing" : ", for reading"));
      WriteBytes(program, "IF A\r\n");
      host.SetBeforeOpen([&](const std::string&) { c.change(); });
      FileHandle handle;
      const HostError error = writing ? host.OpenForWriting(Utf8(program), handle)
                                      : host.OpenForReading(Utf8(program), handle);
      host.SetBeforeOpen(nullptr);
      const HostErrorKind expected = writing ? c.writing : c.reading;
      if (expected == kRefused) {
        EXPECT_TRUE(error) << "opened what the link leads to";
      } else {
        EXPECT_EQ(error.kind, expected);
      }
      if (!error) host.Close(handle);
      EXPECT_EQ(ReadBytes(elsewhere), "not the program's\r\n");
      if (fs::is_regular_file(fs::symlink_status(program))) SetReadOnly(program, false);
      fs::remove(program);
    }
  }
}

// The directory a run works in is held: no other program renames it until
// the run leaves it, and one found in a tree is never a link.
TEST(PlatformWin32FileSystem, TheDirectoryEnteredCannotBeRenamedUntilItIsLeft) {
  TempDirectory dir;
  fs::create_directory(dir / "sub");
  WriteBytes(dir / "sub" / "A.PRG", "X\r\n");
  Win32FileSystem host;
  const std::string part = Utf8(dir.path()) + "\\sub\\";
  ASSERT_FALSE(host.EnterDirectory(part, true));
  EXPECT_FALSE(MoveFileExW((dir / "sub").c_str(), (dir / "moved").c_str(), 0)) << "renamed while held";
  EntryInfo info;
  EXPECT_FALSE(host.Inspect(part + "A.PRG", info));
  EXPECT_EQ(info.kind, EntryKind::RegularFile);
  host.LeaveDirectory();
  EXPECT_TRUE(MoveFileExW((dir / "sub").c_str(), (dir / "moved").c_str(), 0)) << GetLastError();

  ASSERT_TRUE(CreateSymbolicLinkW((dir / "linked").c_str(), (dir / "moved").c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
      << GetLastError();
  const std::string linked = Utf8(dir.path()) + "\\linked\\";
  EXPECT_TRUE(host.EnterDirectory(linked, true)) << "a link where the walk found a directory";
  EXPECT_FALSE(host.EnterDirectory(linked, false)) << "a link the user named is taken (or worked on by its path)";
  host.LeaveDirectory();
  fs::remove(dir / "linked");
}

// A path longer than MAX_PATH is taken whole: the calls get it with the
// "\\?\" prefix that lifts the limit.
TEST(PlatformWin32FileSystem, APathPastMaxPathIsReached) {
  TempDirectory dir;
  std::wstring deep = L"\\\\?\\" + fs::absolute(dir.path()).wstring();
  std::string narrow = Utf8(dir.path());
  for (int k = 0; k < 3; ++k) {
    const std::string step(120, static_cast<char>('a' + k));
    deep += L"\\" + std::wstring(step.begin(), step.end());
    narrow += "\\" + step;
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << GetLastError();
  }
  ASSERT_GT(narrow.size(), static_cast<std::size_t>(MAX_PATH));
  Win32FileSystem host;
  FileHandle handle;
  ASSERT_FALSE(host.CreateExclusive(narrow + "\\DEEP.PRG", file_permission::kWritablePermissions, handle));
  EXPECT_FALSE(host.Close(handle));
  EntryInfo info;
  EXPECT_FALSE(host.Inspect(narrow + "\\DEEP.PRG", info));
  EXPECT_EQ(info.kind, EntryKind::RegularFile);
  std::vector<DirectoryEntry> entries;
  EXPECT_FALSE(host.ListDirectory(narrow, entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "DEEP.PRG");
  EXPECT_FALSE(host.Rename(narrow + "\\DEEP.PRG", narrow + "\\DEEP.BAK"));
  EXPECT_FALSE(host.Remove(narrow + "\\DEEP.BAK"));
  for (int k = 2; k >= 0; --k) {
    RemoveDirectoryW(deep.c_str());
    deep.resize(deep.rfind(L'\\'));
  }
}

}  // namespace
}  // namespace quorvane::platform
