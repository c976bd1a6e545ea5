#include "files/replacement_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "files/failure_texts.h"
#include "support/memory_file_system.h"

namespace quorvane::files {
namespace {

using quorvane::testing::FsCall;
using quorvane::testing::MemoryFileSystem;
using ::testing::ElementsAre;

const std::string kOriginal = "  ? x\r\n";
const std::string kNewText = "? x\r\n";

// A program with a second name, owned by 1000:2000, with an access list.
void AddLinkedProgram(MemoryFileSystem& files) {
  files.AddFile("A.PRG", kOriginal, 0640);
  files.AddLink("L.PRG", "A.PRG");
  files.SetOwnerOf("A.PRG", 1000, 2000);
  files.SetAccessControlOf("A.PRG", "user:1234:r--");
}

struct Program {
  platform::FileIdentity identity;
  platform::FileStamp stamp;
};

Program LookAt(MemoryFileSystem& files, const std::string& name) {
  Program program;
  platform::FileHandle handle;
  EXPECT_FALSE(files.OpenForReading(name, handle));
  EXPECT_FALSE(files.GetIdentity(handle, program.identity));
  EXPECT_FALSE(files.GetStamp(handle, program.stamp));
  EXPECT_FALSE(files.Close(handle));
  return program;
}

// Writes the new text into the new file and closes it, as the text file does.
void WriteNewText(MemoryFileSystem& files, platform::FileHandle handle) {
  std::size_t written = 0;
  ASSERT_FALSE(files.Write(handle, kNewText.data(), kNewText.size(), written));
  ASSERT_FALSE(files.Flush(handle));
  ASSERT_FALSE(files.Close(handle));
}

TEST(FilesReplacementFile, TakesTheProgramsNameWithItsPermissionsOwnerAndAccessList) {
  const struct {
    const char* what;
    std::int64_t runner;
    std::vector<std::int64_t> groups;
    std::int64_t new_file_group;  // what the directory gives a new file
  } cases[] = {
      {"the program's owner, in a group of the program's", 1000, {1000, 2000}, platform::FileStamp::kNoOwner},
      {"root", 0, {0}, platform::FileStamp::kNoOwner},
      {"root in a set-group-ID directory of another group", 0, {0}, 50},
      {"the owner in a set-group-ID directory of another group", 1000, {1000, 2000}, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    AddLinkedProgram(files);
    files.runner_user = c.runner;
    files.runner_groups = c.groups;
    files.new_file_group = c.new_file_group;
    const Program program = LookAt(files, "A.PRG");

    ReplacementFile replacement(files);
    const platform::FileHandle handle = replacement.Create("A.PRG", program.identity, program.stamp);
    EXPECT_EQ(replacement.name(), ".quorvane-new-1");
    WriteNewText(files, handle);
    EXPECT_EQ(files.Contents("A.PRG"), kOriginal) << "untouched until the rename";
    replacement.PutInPlace();

    EXPECT_TRUE(replacement.placed());
    EXPECT_EQ(files.Contents("A.PRG"), kNewText);
    EXPECT_EQ(files.Contents("L.PRG"), kOriginal) << "the other name keeps its text";
    EXPECT_EQ(files.OwnerOf("A.PRG"), std::make_pair(std::int64_t{1000}, std::int64_t{2000}));
    EXPECT_EQ(files.PermissionsOf("A.PRG"), 0640u);
    EXPECT_EQ(files.AccessControlOf("A.PRG"), "user:1234:r--");
    EXPECT_THAT(files.Names(), ElementsAre("A.PRG", "L.PRG"));
    EXPECT_EQ(files.open_handles(), 0u);
  }
}

// A killed run's new file is no one's to take or remove: the next free name is used.
TEST(FilesReplacementFile, ALeftoverNewFileIsPassedOverAndKept) {
  MemoryFileSystem files;
  AddLinkedProgram(files);
  files.runner_groups = {1000, 2000};
  files.AddFile(".quorvane-new-1", "a killed run's half");
  const Program program = LookAt(files, "A.PRG");

  ReplacementFile replacement(files);
  const platform::FileHandle handle = replacement.Create("A.PRG", program.identity, program.stamp);
  EXPECT_EQ(replacement.name(), ".quorvane-new-2");
  WriteNewText(files, handle);
  replacement.PutInPlace();
  EXPECT_EQ(files.Contents("A.PRG"), kNewText);
  EXPECT_EQ(files.Contents(".quorvane-new-1"), "a killed run's half");
  EXPECT_THAT(files.Names(), ElementsAre(".quorvane-new-1", "A.PRG", "L.PRG"));
}

// The rename would give the program the new file's owner: where the host
// does not let the runner keep it, nothing is made and nothing is cut.
TEST(FilesReplacementFile, ANewFileThatCannotKeepTheOwnerStopsBeforeAnythingIsWritten) {
  const struct {
    const char* what;
    std::int64_t runner;
    std::vector<std::int64_t> groups;
    std::int64_t new_file_group;
  } cases[] = {
      {"a group member rewriting another user's program", 3000, {3000, 2000}, platform::FileStamp::kNoOwner},
      {"the owner, not in the program's group", 1000, {1000}, platform::FileStamp::kNoOwner},
      {"the owner, not in the group, in a set-group-ID directory", 1000, {1000}, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    AddLinkedProgram(files);
    files.runner_user = c.runner;
    files.runner_groups = c.groups;
    files.new_file_group = c.new_file_group;
    const Program program = LookAt(files, "A.PRG");
    ReplacementFile replacement(files);
    try {
      replacement.Create("A.PRG", program.identity, program.stamp);
      ADD_FAILURE() << "made a new file of another owner";
    } catch (const OwnerNotKept& error) {
      EXPECT_EQ(error.text(), failure_text::kAccessError);
      EXPECT_EQ(error.location().step, FailureStep::OpenForWriting);
    }
    EXPECT_FALSE(replacement.placed());
    EXPECT_THAT(files.Names(), ElementsAre("A.PRG", "L.PRG")) << "no new file left";
    EXPECT_EQ(files.Contents("A.PRG"), kOriginal);
    EXPECT_EQ(files.OwnerOf("A.PRG"), std::make_pair(std::int64_t{1000}, std::int64_t{2000}));
    EXPECT_EQ(files.open_handles(), 0u);
  }
}

// Another program at work on the program while its new file is made or
// written: the new file never takes the name, and the program keeps what
// the other program left.
TEST(FilesReplacementFile, AProgramChangedBeforeTheRenameKeepsTheOtherProgramsText) {
  const std::string appended = kOriginal + "* log\r\n";
  const struct {
    const char* what;
    // Before the n-th open of A.PRG for reading: 1 as the new file is made,
    // 2 in the check before the rename, once the new text is written.
    int before_open;
    std::function<void(MemoryFileSystem&)> change;
    FailureStep seen_at;
    std::optional<std::string> left;  // what A.PRG holds afterwards
    std::string linked_left;          // and L.PRG
  } cases[] = {
      {"appended to before the new file is made", 1,
       [](MemoryFileSystem& f) { f.AppendInPlace("A.PRG", "* log\r\n"); }, FailureStep::OpenForWriting,
       appended, appended},
      {"appended to between the write and the rename", 2,
       [](MemoryFileSystem& f) { f.AppendInPlace("A.PRG", "* log\r\n"); }, FailureStep::CloseFile, appended,
       appended},
      {"written over in place, same size, before the rename", 2,
       [](MemoryFileSystem& f) { f.AppendInPlace("A.PRG", ""); }, FailureStep::CloseFile, kOriginal, kOriginal},
      {"saved by an editor before the rename", 2,
       [](MemoryFileSystem& f) { f.ReplaceWithNewFile("A.PRG", "* saved\r\n"); }, FailureStep::CloseFile,
       "* saved\r\n", kOriginal},
      {"removed before the rename", 2, [](MemoryFileSystem& f) { f.RemoveEntry("A.PRG"); },
       FailureStep::CloseFile, std::nullopt, kOriginal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    AddLinkedProgram(files);
    files.runner_groups = {1000, 2000};
    const Program program = LookAt(files, "A.PRG");
    int opens = 0;
    bool changed = false;
    files.before_call = [&](FsCall call, const std::string& name) {
      if (call == FsCall::OpenForReading && name == "A.PRG" && ++opens == c.before_open) {
        changed = true;
        c.change(files);
      }
    };
    ReplacementFile replacement(files);
    try {
      const platform::FileHandle handle = replacement.Create("A.PRG", program.identity, program.stamp);
      WriteNewText(files, handle);
      replacement.PutInPlace();
      ADD_FAILURE() << "the new file took the name of a changed program";
    } catch (const RunError& error) {
      EXPECT_EQ(error.text(), failure_text::kFileChanged);
      EXPECT_EQ(error.location().step, FailureStep::FileChanged);
      EXPECT_EQ(error.location().detail, static_cast<std::uint16_t>(c.seen_at));
    }
    EXPECT_TRUE(changed);
    EXPECT_FALSE(replacement.placed());
    EXPECT_FALSE(files.Exists(".quorvane-new-1")) << "the new file is removed";
    EXPECT_EQ(files.Contents("A.PRG"), c.left);
    EXPECT_EQ(files.Contents("L.PRG"), c.linked_left);
    EXPECT_EQ(files.open_handles(), 0u);
  }
}

// Every host call of the protocol failing, one at a time: the program keeps
// its text and no new file is left, whatever the step.
TEST(FilesReplacementFile, AnyFailedCallBeforeTheRenameLeavesTheProgramAndNoNewFile) {
  for (std::size_t failing = 1;; ++failing) {
    SCOPED_TRACE(failing);
    MemoryFileSystem files;
    AddLinkedProgram(files);
    files.runner_groups = {1000, 2000};
    const Program program = LookAt(files, "A.PRG");
    const std::size_t before = files.calls();
    files.faults.push_back({before + failing, {platform::HostErrorKind::IoFault, 5}});
    ReplacementFile replacement(files);
    bool stopped = false;
    try {
      const platform::FileHandle handle = replacement.Create("A.PRG", program.identity, program.stamp);
      std::size_t written = 0;
      if (files.Write(handle, kNewText.data(), kNewText.size(), written) || written != kNewText.size() ||
          files.Flush(handle)) {
        files.Close(handle);
        stopped = true;
      } else if (files.Close(handle)) {
        stopped = true;
      }
      if (!stopped) replacement.PutInPlace();
    } catch (const RunError&) {
      stopped = true;
    }
    if (!stopped) {
      // Past every call of the protocol: the last one tried was beyond it.
      EXPECT_EQ(files.Contents("A.PRG"), kNewText);
      break;
    }
    replacement.Discard();
    if (replacement.placed()) {
      // Only the directory's flush comes after the rename.
      EXPECT_EQ(files.Contents("A.PRG"), kNewText);
    } else {
      EXPECT_EQ(files.Contents("A.PRG"), kOriginal);
    }
    EXPECT_EQ(files.Contents("L.PRG"), kOriginal);
    EXPECT_FALSE(files.Exists(".quorvane-new-1"));
    EXPECT_EQ(files.open_handles(), 0u);
    ASSERT_LT(failing, 100u) << "the protocol never ends";
  }
}

}  // namespace
}  // namespace quorvane::files
