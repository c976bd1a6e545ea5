// What a run refuses before it touches a program, over the in-memory file
// system: each refusal as the finder gives it, and a whole run and a whole
// check over the same files, which must agree.
#include "session/rewrite_refusals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "session/check_run.h"
#include "session/session_driver.h"
#include "support/memory_file_system.h"
#include "support/session_fakes.h"

namespace quorvane::session {
namespace {

using files::FailureStep;
using platform::HostError;
using platform::HostErrorKind;
using quorvane::testing::FsCall;
using quorvane::testing::MemoryFileSystem;

const std::string kChanges = "  if a\r\nx\r\nendif\r\n";

struct Case {
  const char* what;
  std::function<void(MemoryFileSystem&)> make;
  FailureStep step;
  std::string text;   // the report's
  std::string words;  // the stop line's reason
};

std::vector<Case> Cases() {
  const std::string not_permitted = platform::HostErrorMessage({HostErrorKind::AccessDenied, 1});
  const std::string read_only_mount = platform::HostErrorMessage({HostErrorKind::WriteProtected, 30});
  return {
      {"a read-only mount", [](MemoryFileSystem& f) { f.read_only_mount = true; }, FailureStep::BackupCopy,
       "Permission denied", "no file can be made in its directory: " + read_only_mount},
      {"an immutable program", [](MemoryFileSystem& f) { f.immutable = {"A.PRG"}; }, FailureStep::OpenForWriting,
       "Path/File access error", not_permitted},
      {"an immutable backup", [](MemoryFileSystem& f) {
         f.AddFile("A.BAK", "older");
         f.immutable = {"A.BAK"};
       }, FailureStep::BackupCopy, "Path/File access error", "its backup A.BAK cannot be replaced: " + not_permitted},
      {"a read-only program", [](MemoryFileSystem& f) { f.AddFile("A.PRG", kChanges, 0444); },
       FailureStep::OpenForWriting, "Path/File access error", "the file is read-only"},
      {"a backup that is a directory", [](MemoryFileSystem& f) { f.AddSpecial("A.BAK", platform::EntryKind::Directory); },
       FailureStep::BackupCopy, "Path/File access error", "its backup A.BAK is a directory, not a regular file"},
      {"a backup that cannot be looked at", [](MemoryFileSystem& f) {
         f.before_call = [&f](FsCall call, const std::string& name) {
           if (call == FsCall::Inspect && name == "A.BAK") f.faults = {{f.calls(), {HostErrorKind::AccessDenied, 13}}};
         };
       }, FailureStep::BackupCopy, "Path/File access error", platform::HostErrorMessage({HostErrorKind::AccessDenied, 13})},
  };
}

TEST(SessionRewriteRefusals, EachRefusalIsTheRunsReport) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.AddFile("A.PRG", kChanges);
    c.make(files);
    RefusalFinder finder(files);
    const std::optional<Refusal> refusal = finder.BeforeBackup("A.PRG");
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->error.location().step, c.step);
    EXPECT_EQ(refusal->error.text(), c.text);
    EXPECT_EQ(RefusalWords(*refusal), c.words);
  }
}

TEST(SessionRewriteRefusals, AProgramNothingRefusesIsTakenAndItsDirectoryProbedOnce) {
  MemoryFileSystem files;
  files.AddFile("A.PRG", kChanges);
  files.AddFile("B.PRG", kChanges);
  files.AddFile("B.BAK", "older");
  files.AddFile("sub/C.PRG", kChanges);
  RefusalFinder finder(files);
  std::vector<std::string> probed;
  files.before_call = [&](FsCall call, const std::string& name) {
    if (call == FsCall::ProbeChange) probed.push_back(name);
  };
  for (const char* name : {"A.PRG", "B.PRG", "sub/C.PRG"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(finder.BeforeBackup(name).has_value());
    EXPECT_FALSE(finder.BeforeReplacing(name).has_value());
  }
  EXPECT_EQ(std::count(probed.begin(), probed.end(), "."), 1) << "one probe of a directory for its programs";
  EXPECT_EQ(std::count(probed.begin(), probed.end(), "sub"), 1);
  EXPECT_EQ(std::count(probed.begin(), probed.end(), "B.BAK"), 1) << "an existing backup is replaced: probed";
  EXPECT_EQ(std::count(probed.begin(), probed.end(), "A.BAK"), 0) << "a missing one is not";
}

TEST(SessionRewriteRefusals, ALinkedProgramWhoseNameCannotBeReplacedIsRefused) {
  MemoryFileSystem files;
  files.AddFile("A.PRG", kChanges);
  files.AddLink("B.PRG", "A.PRG");
  files.immutable = {"B.PRG"};
  RefusalFinder finder(files);
  EXPECT_FALSE(finder.BeforeReplacing("A.PRG").has_value());
  const std::optional<Refusal> refusal = finder.BeforeReplacing("B.PRG");
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->error.location().step, FailureStep::OpenForWriting);
  EXPECT_THAT(RefusalWords(*refusal), ::testing::HasSubstr("it has other names"));
}

class Lines final : public platform::DiagnosticOutput {
 public:
  void WriteLine(std::string_view text) override { text_ += std::string(text) + "\n"; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The run stops before it makes or changes anything, and a check of the
// same files says the run's words of the same program.
TEST(SessionRewriteRefusals, TheRunRefusesBeforeItTouchesAnythingAndTheCheckSaysSo) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    auto fresh = [&](MemoryFileSystem& files) {
      files.AddFile("A.PRG", kChanges);
      c.make(files);
    };
    MemoryFileSystem run_files;
    fresh(run_files);
    const std::vector<std::string> before = run_files.Names();
    quorvane::testing::FakeConsoleCheck console;
    quorvane::testing::ReportTranscript transcript;
    quorvane::testing::RecordingScreens screens;
    quorvane::testing::FakeTerminationSignals signals;
    std::string explanation;
    SessionServices services{run_files, console, transcript, transcript, signals, screens, &explanation};
    EXPECT_EQ(RunSession(services), kExitFailed);
    EXPECT_EQ(run_files.Names(), before) << "no backup, no marker, no work file";
    for (const FsCall call : run_files.call_log()) {
      EXPECT_NE(call, FsCall::CreateExclusive);
      EXPECT_NE(call, FsCall::OpenForWriting);
    }
    EXPECT_EQ(explanation, "quorvane: A.PRG: " + c.words + "; A.PRG was left as it was");

    MemoryFileSystem check_files;
    fresh(check_files);
    quorvane::testing::ReportTranscript output;
    Lines errors;
    EXPECT_EQ(RunCheck(check_files, output, errors, files::LineEnds::kDos), 1);
    EXPECT_EQ(output.text, "A.PRG: " + c.text + " (" + c.words + "); a run would stop here\n");
  }
}

}  // namespace
}  // namespace quorvane::session
