// Another program at work in the directory while a run is: at a chosen call
// of the real file system, a test hook saves a file the way an editor does,
// or puts a FIFO, a directory or a device in its place.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "session/session_driver.h"
#include "support/faulty_file_system.h"
#include "support/session_fakes.h"
#include "support/temp_directory.h"

namespace quorvane::session {
namespace {

namespace fs = std::filesystem;
using quorvane::testing::ReadBytes;
using quorvane::testing::WriteBytes;
using ::testing::ElementsAre;

// Unformatted on purpose: a run drops the two blanks before `if` and indents `x` by three, so a
// rewritten A.PRG can be told from this original and from its copy in A.BAK.
const std::string kOriginalA = "  if a\r\nx\r\nendif\r\n";
const std::string kOriginalB = "  do while .t.\r\nenddo\r\n";
const std::string kUsersNewText = "* saved by the user's editor\r\n";

// What another program does to a file.
enum class Change { EditorSave, Fifo, Directory, Device };

// Returns false where the change cannot be made here (a device needs root).
bool MakeChange(Change change, const fs::path& file) {
  switch (change) {
    // The new text is written beside the file and renamed over it, so the name then leads to a
    // different file, while a handle opened earlier still refers to the old one. The rename also
    // leaves no A.PRG.new to upset the directory listing checked later.
    case Change::EditorSave: {
      const fs::path saved = file.string() + ".new";
      WriteBytes(saved, kUsersNewText);
      fs::rename(saved, file);
      return true;
    }
    case Change::Fifo:
      // The old file has to go first: mkfifo and mknod refuse a name that already exists.
      fs::remove(file);
      return mkfifo(file.c_str(), 0644) == 0;
    case Change::Directory:
      fs::remove(file);
      return fs::create_directory(file);
    case Change::Device:
      fs::remove(file);
      return mknod(file.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;  // a /dev/zero
  }
  return false;
}

// The order of a directory_iterator is unspecified, so the names are sorted to compare with the
// fixed lists in the cases.
std::vector<std::string> Entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SessionRaces, AFileChangedByAnotherProgramIsNeverRewrittenOrBackedUpOverItsNewText) {
  const struct {
    const char* what;
    std::string file;
    std::string call;  // the hook fires before this call on `file`...
    int occurrence;    // ...the n-th time
    Change change;
    std::string location;
    std::vector<std::string> entries;
    std::size_t held_copy_limit = files::kHeldCopyLimit;
  } cases[] = {
      {"an editor saves after the run read the file", "A.PRG", "OpenForWriting", 1,
       Change::EditorSave, "000C:0008", {"A.BAK", "A.PRG", "B.PRG"}},
      // Only a program too large to be held in memory is opened again to be read.
      {"an editor saves after the backup, before the program is read again", "A.PRG", "OpenForReading", 2,
       Change::EditorSave, "000C:0003", {"A.BAK", "A.PRG", "B.PRG"}, 0},
      {"a FIFO in place of the file read", "A.PRG", "OpenForWriting", 1, Change::Fifo,
       "000C:0008", {"A.BAK", "A.PRG", "B.PRG"}},
      {"a directory in place of a later program", "B.PRG", "OpenForReading", 1,
       Change::Directory, "000C:0002", {"A.BAK", "A.PRG", "B.PRG"}},
      {"a device in place of a later program", "B.PRG", "OpenForReading", 1, Change::Device,
       "000C:0002", {"A.BAK", "A.PRG", "B.PRG"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    quorvane::testing::TempDirectory dir;
    WriteBytes(dir / "A.PRG", kOriginalA);
    WriteBytes(dir / "B.PRG", kOriginalB);

    quorvane::testing::FaultyFileSystem host;
    int seen = 0;
    bool made = true;
    host.before_call = [&](std::string_view call, const std::string& name) {
      if (call == c.call && name == c.file && ++seen == c.occurrence) made = MakeChange(c.change, dir / c.file);
    };
    quorvane::testing::FakeConsoleCheck console;
    quorvane::testing::ReportTranscript transcript;
    quorvane::testing::FakeTerminationSignals signals;
    quorvane::testing::RecordingScreens screens;
    SessionServices services{host, console, transcript, transcript, signals, screens};
    services.held_copy_limit = c.held_copy_limit;
    const quorvane::testing::CurrentDirectory here(dir.path());
    const int status = RunSession(services);
    if (!made) {
      GTEST_SKIP() << "cannot make that kind of file here";
    }

    EXPECT_EQ(status, kExitFailed);
    EXPECT_EQ(transcript.text,
              "\nFile changed by another program in module QUORVANE at address " + c.location + "\n");
    EXPECT_EQ(ReadBytes(dir / "A.BAK"), kOriginalA);
    if (c.file == "A.PRG" && c.change == Change::EditorSave) {
      EXPECT_EQ(ReadBytes(dir / "A.PRG"), kUsersNewText) << "the user's new text is kept";
    }
    if (c.file == "B.PRG") {
      EXPECT_EQ(ReadBytes(dir / "A.PRG"), "if a\r\n   x\r\nendif\r\n") << "done before the change";
    }
    EXPECT_EQ(Entries(dir.path()), c.entries) << "no backup of what is not the program, no work file";
    EXPECT_EQ(host.open_handles, 0u);
  }
}

// Appends the way a log does (O_APPEND), as another program would.
void AppendToFile(const fs::path& file, const std::string& bytes) {
  const int fd = open(file.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

// Another program writes into a program while the run rewrites it, on the
// real host's files: in place between two writes, or into a program with
// other names between the writing of its new file and the rename. Neither
// rewrite is called done, and no appended line is taken for the run's text.
TEST(SessionRaces, AProgramWrittenToWhileItIsRewrittenIsNotCalledDone) {
  std::string original;
  for (int i = 0; i < 50; ++i) original += kOriginalA;
  const std::string appended = "* a log line\r\n";
  const struct {
    const char* what;
    bool linked;
    std::string location;
    std::string explanation;
  } cases[] = {
      {"an append between two writes of an in-place rewrite", false, "000C:0009",
       "quorvane: A.PRG: changed by another program while the run wrote it; A.PRG was put back as it was "
       "(its copy is A.BAK); the files after it are untouched"},
      {"an append between the new file's writing and its rename", true, "000C:000A",
       "quorvane: A.PRG: changed by another program while the run wrote it; A.PRG was left as it was (its "
       "copy is A.BAK); the files after it are untouched"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    quorvane::testing::TempDirectory dir;
    WriteBytes(dir / "A.PRG", original);
    WriteBytes(dir / "B.PRG", kOriginalB);
    if (c.linked) fs::create_hard_link(dir / "A.PRG", dir / "SNAP.TXT");

    quorvane::testing::FaultyFileSystem host;
    bool appended_once = false;
    if (c.linked) {
      // The check before the rename opens the program once its new file is whole.
      host.before_call = [&](std::string_view call, const std::string& name) {
        if (!appended_once && call == "OpenForReading" && name == "A.PRG" && fs::exists(dir / ".quorvane-new-1") &&
            fs::file_size(dir / ".quorvane-new-1") > original.size()) {
          appended_once = true;
          AppendToFile(dir / "A.PRG", appended);
        }
      };
    } else {
      host.after_write = [&](std::size_t write_number) {
        // The backup's write is the first; the rewrite's second write-out the third.
        if (write_number == 3 && !appended_once) {
          appended_once = true;
          AppendToFile(dir / "A.PRG", appended);
        }
      };
    }
    quorvane::testing::FakeConsoleCheck console;
    quorvane::testing::ReportTranscript transcript;
    quorvane::testing::FakeTerminationSignals signals;
    quorvane::testing::RecordingScreens screens;
    std::string explanation;
    SessionServices services{host, console, transcript, transcript, signals, screens, &explanation};
    services.text_block_size = 256;
    const quorvane::testing::CurrentDirectory here(dir.path());
    const int status = RunSession(services);

    EXPECT_TRUE(appended_once);
    EXPECT_EQ(status, kExitFailed);
    EXPECT_EQ(transcript.text, "\nFile changed by another program in module QUORVANE at address " + c.location + "\n");
    EXPECT_EQ(explanation, c.explanation);
    EXPECT_EQ(ReadBytes(dir / "A.BAK"), original);
    EXPECT_EQ(ReadBytes(dir / "B.PRG"), kOriginalB);
    if (c.linked) {
      EXPECT_EQ(ReadBytes(dir / "A.PRG"), original + appended) << "the other program's text stays";
      EXPECT_EQ(ReadBytes(dir / "SNAP.TXT"), original + appended);
    } else {
      EXPECT_EQ(ReadBytes(dir / "A.PRG"), original) << "put back from the backup";
    }
    EXPECT_FALSE(fs::exists(dir / ".quorvane-new-1"));
    EXPECT_FALSE(fs::exists(dir / ".quorvane-rewrite"));
    EXPECT_EQ(host.open_handles, 0u);
  }
}

}  // namespace
}  // namespace quorvane::session
