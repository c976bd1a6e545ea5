// Whole runs in memory over programs with other names, their owners and
// access lists, and over another program's writes while a file is rewritten.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "session/session_driver.h"
#include "support/memory_file_system.h"
#include "support/session_fakes.h"

namespace quorvane::session {
namespace {

using quorvane::testing::FsCall;
using quorvane::testing::MemoryFileSystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::string kOriginal = "  if a\r\nx\r\nendif\r\n";
const std::string kRewritten = "if a\r\n   x\r\nendif\r\n";

struct Outcome {
  int status = -1;
  std::string report;
  std::string explanation;
};

Outcome RunInMemory(MemoryFileSystem& files, std::size_t block_size = 0) {
  quorvane::testing::FakeConsoleCheck console;
  quorvane::testing::ReportTranscript transcript;
  quorvane::testing::FakeTerminationSignals signals;
  quorvane::testing::RecordingScreens screens;
  Outcome outcome;
  SessionServices services{files, console, transcript, transcript, signals, screens, &outcome.explanation};
  if (block_size != 0) services.text_block_size = block_size;
  outcome.status = RunSession(services);
  outcome.report = transcript.text;
  return outcome;
}

// An append by another program (a log) while the program is rewritten in
// place: the run does not call that rewrite done, puts the original back
// and says what happened.
TEST(SessionLinks, AFileWrittenToWhileItIsRewrittenIsPutBackAndTheStopSaysSo) {
  MemoryFileSystem files;
  std::string original;
  for (int i = 0; i < 40; ++i) original += kOriginal;
  files.AddFile("A.PRG", original);
  files.AddFile("B.PRG", kOriginal);
  int writes = 0;
  files.before_call = [&](FsCall call, const std::string& name) {
    if (call == FsCall::Write && name == "A.PRG" && ++writes == 2) {
      files.before_call = [&](FsCall next, const std::string& next_name) {
        // After the run's second write, before its next look at the file.
        if (next == FsCall::GetIdentity && next_name == "A.PRG") {
          files.AppendInPlace("A.PRG", "* log line\r\n");
          files.before_call = nullptr;
        }
      };
    }
  };
  const Outcome outcome = RunInMemory(files, 64);
  EXPECT_EQ(outcome.status, kExitFailed);
  EXPECT_EQ(outcome.report, "\nFile changed by another program in module QUORVANE at address 000C:0009\n");
  EXPECT_EQ(outcome.explanation,
            "quorvane: A.PRG: changed by another program while the run wrote it; A.PRG was put back as it "
            "was (its copy is A.BAK); the files after it are untouched");
  EXPECT_EQ(files.Contents("A.PRG"), original);
  EXPECT_EQ(files.Contents("A.BAK"), original);
  EXPECT_EQ(files.Contents("B.PRG"), kOriginal);
  EXPECT_THAT(files.Names(), ElementsAre("A.BAK", "A.PRG", "B.PRG")) << "no marker, no work file";
}

// A name made for the program after its backup (`ln A.PRG L.PRG` while the
// run reads it): counted again at the open, so the other name keeps its text.
TEST(SessionLinks, ALinkMadeAfterTheBackupKeepsItsText) {
  MemoryFileSystem files;
  files.AddFile("A.PRG", kOriginal);
  bool linked = false;
  files.before_call = [&](FsCall call, const std::string& name) {
    if (call == FsCall::OpenForWriting && name == "A.PRG" && !linked) {
      linked = true;
      files.AddLink("L.PRG", "A.PRG");
    }
  };
  const Outcome outcome = RunInMemory(files);
  EXPECT_EQ(outcome.status, kExitFinished) << outcome.report << outcome.explanation;
  EXPECT_EQ(files.Contents("A.PRG"), kRewritten);
  EXPECT_EQ(files.Contents("L.PRG"), kOriginal) << "the other name keeps its text";
  EXPECT_EQ(files.Contents("A.BAK"), kOriginal);
  EXPECT_FALSE(files.SameFile("A.PRG", "L.PRG"));
}

// The owner and group a linked program keeps through its new file, and
// those of the backups, whatever the directory gives a new file.
TEST(SessionLinks, ALinkedProgramAndTheBackupsKeepTheProgramsOwnerOrTheRunStops) {
  using Owner = std::pair<std::int64_t, std::int64_t>;
  const struct {
    const char* what;
    std::int64_t runner;
    std::vector<std::int64_t> groups;
    std::int64_t new_file_group;  // a set-group-ID directory's group
    Owner program;
    bool rewritten;
  } cases[] = {
      {"root in a set-group-ID directory", 0, {0}, 50, {0, 0}, true},
      {"the owner, a member of the program's group", 1000, {1000, 2000}, platform::FileStamp::kNoOwner,
       {1000, 2000}, true},
      {"the owner in a set-group-ID directory", 1000, {1000, 2000}, 50, {1000, 2000}, true},
      {"a group member rewriting another user's program", 3000, {3000, 2000}, platform::FileStamp::kNoOwner,
       {1000, 2000}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.runner_user = c.runner;
    files.runner_groups = c.groups;
    files.new_file_group = c.new_file_group;
    files.AddFile("L.PRG", kOriginal, 0660);
    files.AddLink("LINK.TXT", "L.PRG");
    files.AddFile("T.PRG", kOriginal, 0660);
    for (const char* name : {"L.PRG", "T.PRG"}) files.SetOwnerOf(name, c.program.first, c.program.second);
    const Outcome outcome = RunInMemory(files);
    EXPECT_EQ(files.OwnerOf("L.PRG"), c.program) << "the program never changes owner";
    EXPECT_EQ(files.OwnerOf("LINK.TXT"), c.program);
    if (c.rewritten) {
      EXPECT_EQ(outcome.status, kExitFinished) << outcome.explanation;
      EXPECT_EQ(files.Contents("L.PRG"), kRewritten);
      EXPECT_EQ(files.OwnerOf("L.BAK"), c.program);
      EXPECT_EQ(files.OwnerOf("T.BAK"), c.program);
      EXPECT_EQ(files.OwnerOf("T.PRG"), c.program);
    } else {
      EXPECT_EQ(outcome.status, kExitFailed);
      // The host's own number for a denied access: EACCES, or ERROR_ACCESS_DENIED on Windows.
      char detail[8];
      std::snprintf(detail, sizeof detail, "%04X", static_cast<unsigned>(platform::AccessRefusal().code));
      EXPECT_EQ(outcome.report,
                "\nPath/File access error in module QUORVANE at address 0008:" + std::string(detail) + "\n");
      EXPECT_EQ(outcome.explanation,
                "quorvane: L.PRG: it has other names, so it is rewritten as a new file, which cannot keep its "
                "owner and group; L.PRG was left as it was; the files after it are untouched");
      EXPECT_EQ(files.Contents("L.PRG"), kOriginal);
      EXPECT_THAT(files.Names(), ElementsAre("L.PRG", "LINK.TXT", "T.PRG")) << "refused before its backup is placed";
    }
    EXPECT_EQ(files.Contents("LINK.TXT"), kOriginal);
  }
}

// A program's access list goes with its backup and with the new file that
// takes a linked program's name.
TEST(SessionLinks, TheAccessListGoesWithTheBackupAndTheNewFile) {
  MemoryFileSystem files;
  files.AddFile("A.PRG", kOriginal);
  files.AddFile("L.PRG", kOriginal);
  files.AddLink("SNAP.TXT", "L.PRG");
  for (const char* name : {"A.PRG", "L.PRG"}) files.SetAccessControlOf(name, "user:1234:r--");
  ASSERT_EQ(RunInMemory(files).status, kExitFinished);
  for (const char* name : {"A.PRG", "A.BAK", "L.PRG", "L.BAK"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(files.AccessControlOf(name), "user:1234:r--");
  }
  EXPECT_EQ(files.Contents("L.PRG"), kRewritten);
  EXPECT_EQ(files.Contents("SNAP.TXT"), kOriginal);
}

// A killed run's new file beside a linked program is passed over and kept:
// it is no one's to remove, and the program is rewritten through the next name.
// A killed run's work files are removed before the directory's programs are
// touched: each holds nothing that is not somewhere else. The linked
// program's own new file then takes the first name again.
TEST(SessionLinks, WorkFilesAKilledRunLeftAreRemovedBeforeALinkedProgramIsRewritten) {
  MemoryFileSystem files;
  files.AddFile("A.PRG", kOriginal);
  files.AddLink("SNAP.TXT", "A.PRG");
  for (const char* left : {".quorvane-new-1", ".quorvane-backup-2", ".quorvane-rewrite-new", ".quorvane-rewrite-3-new"}) {
    files.AddFile(left, "half of a killed run's text");
  }
  files.AddFile(".quorvane-newer", "not ours");
  const Outcome outcome = RunInMemory(files);
  EXPECT_EQ(outcome.status, kExitFinished) << outcome.explanation;
  EXPECT_EQ(files.Contents("A.PRG"), kRewritten);
  EXPECT_EQ(files.Contents("SNAP.TXT"), kOriginal);
  EXPECT_THAT(files.Names(), ElementsAre(".quorvane-newer", "A.BAK", "A.PRG", "SNAP.TXT"));
}

}  // namespace
}  // namespace quorvane::session
