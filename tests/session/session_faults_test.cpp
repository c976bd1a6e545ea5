// Whole runs over an in-memory directory in which any call of the host can
// fail, or the run can be killed or lose its power at any call: after each,
// no program may have lost its text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <map>
#include <span>
#include <optional>

#include "files/rewrite_guard.h"
#include "files/work_files.h"
#include "session/session_driver.h"
#include "support/memory_file_system.h"
#include "support/one_at_a_time_file_system.h"
#include "support/session_fakes.h"
#include "support/temp_directory.h"

namespace quorvane::session {
namespace {

using platform::HostError;
using platform::HostErrorKind;
using quorvane::testing::DosText;
using quorvane::testing::FsCall;
using quorvane::testing::MemoryFileSystem;
using quorvane::testing::RepeatedLines;
using ::testing::ElementsAre;

struct Program {
  std::string name;
  std::string backup;
  std::string original;
  std::string rewritten;  // worked out by hand from the rules
  std::string old_backup = {};  // a backup from an earlier run, kept when nothing changes
};

// The original a program's backup must hold once the program is done.
std::string ExpectedBackup(const Program& program) {
  return program.old_backup.empty() ? program.original : program.old_backup;
}

std::string Nested(int count) {
  std::string original;
  std::string rewritten;
  for (int i = 0; i < count; ++i) {
    original += "do while i < " + std::to_string(i) + "\r\n  ? i\r\n if i > 3\r\nexit\r\nendif\r\nenddo\r\n";
    rewritten += "do while i < " + std::to_string(i) + "\r\n   ? i\r\n   if i > 3\r\n      exit\r\n" +
                 "   endif\r\nenddo\r\n";
  }
  return original + '\x1F' + rewritten;
}

// Four programs: one with a stale backup that is a hard link of itself, one
// larger than several blocks, one whose backup is a hard link of an
// unrelated file, one already right whose backup holds an earlier original;
// and a file that is none of the run's business.
std::vector<Program> Programs(const std::string& directory_part = "") {
  const std::string nested = Nested(40);
  const std::size_t split = nested.find('\x1F');
  std::vector<Program> programs = {
      {"A.PRG", "A.BAK", "  if a\r\n@1,1 say b\r\n\telse\r\nc\r\n endif\r\n",
       DosText({"if a", "   @ 1,1 say b", "else", "   c", "endif"})},
      {"B.PRG", "B.BAK", nested.substr(0, split), nested.substr(split + 1)},
      {"c.prg", "c.bak", "do case\r\ncase x = 1\r\ny\r\notherwise\r\nz\r\nendcase\r\n",
       DosText({"do case", "   case x = 1", "      y", "      otherwise", "      z", "endcase"})},
      {"D.PRG", "D.BAK", DosText({"if x", "   y", "endif"}), DosText({"if x", "   y", "endif"}),
       DosText({" if x", "y", " endif"})},
  };
  for (Program& program : programs) {
    program.name.insert(0, directory_part);
    program.backup.insert(0, directory_part);
  }
  return programs;
}

const std::string kNotes = "not a program\n";

struct Outcome {
  int status = -1;
  std::string report;
  std::string explanation;  // the plain-words line for standard error
  bool crashed = false;
};

class SessionFaultsTest : public ::testing::Test {
 protected:
  // The programs of the run's one directory: "" for the current one, or a
  // directory named on the command line ("sub/").
  std::string dir_;
  // false: --no-backup, each program that changes replaced by a new file.
  bool backup_ = true;
  // -j: with more than one, the programs are done side by side.
  unsigned jobs_ = 1;
  // 0: every program read again after its copy, as one too large to hold is.
  std::size_t held_copy_limit_ = files::kHeldCopyLimit;
  // With several jobs: called on a job's thread as it makes a file (see OneAtATimeFileSystem).
  std::function<void(const std::string&, const HostError&)> after_create_;
  std::vector<Program> Programs() const { return session::Programs(dir_); }
  std::string Notes() const { return dir_ + "NOTES.TXT"; }

  void Fresh(MemoryFileSystem& files) {
    for (const Program& program : Programs()) {
      files.AddFile(program.name, program.original);
      if (!program.old_backup.empty()) files.AddFile(program.backup, program.old_backup);
    }
    files.AddLink(dir_ + "A.BAK", dir_ + "A.PRG");
    files.AddFile(Notes(), kNotes);
    files.AddLink(dir_ + "c.bak", Notes());
    if (!dir_.empty()) files.AddFile("OUTSIDE.PRG", "  ? not in the run\r\n");
  }

  quorvane::testing::FakeTerminationSignals signals;

  Outcome Run(MemoryFileSystem& files) {
    quorvane::testing::FakeConsoleCheck console;
    quorvane::testing::ReportTranscript transcript;
    quorvane::testing::RecordingScreens screens;
    Outcome outcome;
    quorvane::testing::OneAtATimeFileSystem one_at_a_time(files);
    one_at_a_time.after_create = after_create_;
    SessionServices services{jobs_ > 1 ? static_cast<platform::HostFileSystem&>(one_at_a_time) : files,
                             console, transcript, transcript, signals, screens, &outcome.explanation};
    services.jobs = jobs_;
    services.text_block_size = 512;  // several blocks a file: more calls to fail
    services.held_copy_limit = held_copy_limit_;
    services.finish_aside_from = 0;  // every held program's copy finished aside, however small
    services.backup = backup_;
    const RunUnit unit{dir_, {}, dir_};
    if (!dir_.empty()) services.units = std::span<const RunUnit>(&unit, 1);
    try {
      outcome.status = RunSession(services);
    } catch (const quorvane::testing::SimulatedCrash&) {
      outcome.crashed = true;
    }
    // With several jobs the crash may end a job whose program comes after
    // another's stop: the process is dead all the same.
    outcome.crashed = outcome.crashed || files.crashed();
    outcome.report = transcript.text;
    return outcome;
  }

  // What every way out must leave: each program holds its original or its
  // whole new text, a rewritten one has its original in its backup, and a
  // program in any other state is marked, with its original in its backup.
  void ExpectNoTextLost(const MemoryFileSystem& files) const {
    if (!backup_) return ExpectNoTextLostWithoutBackups(files);
    for (const Program& program : Programs()) {
      SCOPED_TRACE(program.name);
      const std::optional<std::string> text = files.Contents(program.name);
      ASSERT_TRUE(text.has_value());
      // A marker whose text a power cut took names no program: it stands for all.
      const bool marked = Marked(files, program.name);
      if (*text == program.rewritten && !marked) {
        EXPECT_EQ(files.Contents(program.backup), ExpectedBackup(program));
      } else if (*text != program.original) {
        EXPECT_TRUE(marked) << "half written and not marked";
        EXPECT_EQ(files.Contents(program.backup), program.original);
      }
      if (!program.old_backup.empty()) {
        EXPECT_EQ(files.Contents(program.backup), program.old_backup) << "nothing to change, backup kept";
      }
    }
    EXPECT_EQ(files.Contents(Notes()), kNotes) << "a file linked to a backup keeps its text";
    if (!dir_.empty()) {
      EXPECT_EQ(files.Contents("OUTSIDE.PRG"), "  ? not in the run\r\n");
    }
  }

  // Without backups there is no marker and nothing to put back: each name
  // holds its old text or its new, whole, and no backup was made or replaced.
  void ExpectNoTextLostWithoutBackups(const MemoryFileSystem& files) const {
    EXPECT_EQ(MarkedProgram(files), std::nullopt);
    for (const Program& program : Programs()) {
      SCOPED_TRACE(program.name);
      const std::string text = files.Contents(program.name).value_or("(gone)");
      EXPECT_TRUE(text == program.original || text == program.rewritten) << text;
    }
    const std::vector<Program> programs = Programs();
    EXPECT_EQ(files.Contents(programs[0].backup), programs[0].original) << "a stale backup linked to A keeps A's old text";
    EXPECT_EQ(files.Contents(programs[1].backup), std::nullopt) << "no backup made";
    EXPECT_EQ(files.Contents(programs[3].backup), programs[3].old_backup) << "an earlier backup is left alone";
    EXPECT_EQ(files.Contents(Notes()), kNotes);
    if (!dir_.empty()) {
      EXPECT_EQ(files.Contents("OUTSIDE.PRG"), "  ? not in the run\r\n");
    }
  }

  // The program that a marker left in the directory names ("" when it names
  // none), or nothing without a marker.
  std::optional<std::string> MarkedProgram(const MemoryFileSystem& files) const {
    MemoryFileSystem copy = files;
    const std::optional<files::UnfinishedRewrite> found =
        files::FindUnfinishedRewrite(copy, {Programs().front().name});
    if (!found) return std::nullopt;
    return found->program;
  }
  // Whether a marker a run leaves marks `program`: the one the next run
  // finds, or with several jobs any job's marker, which the next run must
  // find too while it is there (MarkedProgram checks that it does).
  bool Marked(const MemoryFileSystem& files, const std::string& program) const {
    const std::optional<std::string> marker = MarkedProgram(files);
    if (marker && (marker->empty() || *marker == program)) return true;
    for (const std::string& name : files.Names()) {
      const std::string job_marker = dir_ + ".quorvane-rewrite-";
      if (!name.starts_with(job_marker) || name.ends_with("-new")) continue;
      const std::string text = files.Contents(name).value_or("");
      const std::string field = "program (" + std::to_string(program.size() - dir_.size()) + " bytes): " +
                                program.substr(dir_.size()) + "\n";
      if (text.find(field) != std::string::npos || text.find("program (") == std::string::npos) {
        EXPECT_TRUE(marker.has_value()) << name << " is there, and the next run must find a marker";
        return true;
      }
    }
    return false;
  }

  // Killed, or its power cut, at each call of a run in turn: then each
  // program holds its text or its new text whole, or is marked, and the
  // next run stops on the mark or finishes the work.
  void ExpectAKilledRunLosesNothing() {
  MemoryFileSystem clean;
  Fresh(clean);
  ASSERT_EQ(Run(clean).status, kExitFinished);
  const std::size_t call_count = clean.calls();

  for (std::size_t call = 1; call <= call_count; ++call) {
    for (const bool power_cut : {false, true}) {
      SCOPED_TRACE((power_cut ? "power cut at call " : "killed at call ") + std::to_string(call));
      MemoryFileSystem files;
      Fresh(files);
      files.crash_at_call = call;
      const bool crashed = Run(files).crashed;
      // With several jobs the calls of a run are not always as many.
      if (jobs_ > 1 && !crashed) {
        files.EndProcess();
        ExpectNoTextLost(files);
        continue;
      }
      ASSERT_TRUE(crashed);
      power_cut ? files.LosePower() : files.EndProcess();
      ExpectNoTextLost(files);

      // The natural next step: run again.
      std::map<std::string, std::optional<std::string>> before;
      for (const std::string& name : files.Names()) before[name] = files.Contents(name);
      const std::vector<Program> programs = Programs();
      const bool marked =
          std::any_of(programs.begin(), programs.end(), [&](const Program& p) { return Marked(files, p.name); });
      if (marked && !dir_.empty()) {
        // Names of its own directory: a run started there reads it the same.
        const std::string marker = files.Contents(dir_ + ".quorvane-rewrite").value_or("");
        EXPECT_EQ(marker.find(dir_), std::string::npos) << marker;
      }
      const Outcome again = Run(files);
      if (marked) {
        EXPECT_EQ(again.status, kExitFailed);
        EXPECT_THAT(again.report, ::testing::HasSubstr("Unfinished rewrite of "));
        std::map<std::string, std::optional<std::string>> after;
        for (const std::string& name : files.Names()) after[name] = files.Contents(name);
        EXPECT_EQ(after, before) << "a marked directory is not touched";
        ExpectNoTextLost(files);
      } else {
        EXPECT_EQ(again.status, kExitFinished) << again.report;
        for (const Program& program : Programs()) {
          EXPECT_EQ(files.Contents(program.name), program.rewritten) << program.name;
          if (!backup_) continue;
          const std::string backup = files.Contents(program.backup).value_or("");
          EXPECT_EQ(backup, ExpectedBackup(program)) << "a rerun keeps the first run's backup";
        }
        ExpectNoTextLost(files);
      }
    }
  }
}

  static std::vector<std::string> WorkFiles(const MemoryFileSystem& files) {
    std::vector<std::string> found;
    for (const std::string& name : files.Names()) {
      if (name.find(".quorvane-") != std::string::npos) found.push_back(name);
    }
    return found;
  }
};

// The same runs in a directory named on the command line: every name the run
// makes (backups, work files, the marker) must be in that directory, and
// nothing outside it is touched.
// Each with backups and without them (--no-backup).
struct RunPlace {
  const char* directory;
  bool backup;
};
class SessionFaultsInDirectoryTest : public SessionFaultsTest, public ::testing::WithParamInterface<RunPlace> {
 protected:
  SessionFaultsInDirectoryTest() {
    dir_ = GetParam().directory;
    backup_ = GetParam().backup;
  }
};
INSTANTIATE_TEST_SUITE_P(HereAndInASubdirectory, SessionFaultsInDirectoryTest,
                         ::testing::Values(RunPlace{"", true}, RunPlace{"sub/", true}, RunPlace{"", false},
                                           RunPlace{"sub/", false}),
                         [](const ::testing::TestParamInfo<RunPlace>& place) {
                           return std::string(*place.param.directory ? "Sub" : "Here") +
                                  (place.param.backup ? "WithBackups" : "WithoutBackups");
                         });

TEST_P(SessionFaultsInDirectoryTest, ARunWithoutFaultsGivesTheExpectedBytes) {
  MemoryFileSystem files;
  Fresh(files);
  const Outcome outcome = Run(files);
  EXPECT_EQ(outcome.status, kExitFinished);
  EXPECT_EQ(outcome.report, "");
  for (const Program& program : Programs()) {
    SCOPED_TRACE(program.name);
    EXPECT_EQ(files.Contents(program.name), program.rewritten);
    if (backup_) {
      EXPECT_EQ(files.Contents(program.backup), ExpectedBackup(program));
    }
    EXPECT_FALSE(files.SameFile(program.name, program.backup));
  }
  if (!backup_) ExpectNoTextLostWithoutBackups(files);
  EXPECT_EQ(files.Contents(Notes()), kNotes);
  std::vector<std::string> expected;
  if (!dir_.empty()) expected.push_back("OUTSIDE.PRG");
  for (const char* name : {"A.BAK", "A.PRG", "B.BAK", "B.PRG", "D.BAK", "D.PRG", "NOTES.TXT", "c.bak", "c.prg"}) {
    if (!backup_ && std::string(name) == "B.BAK") continue;
    expected.push_back(dir_ + name);
  }
  EXPECT_EQ(files.Names(), expected);
  EXPECT_EQ(files.open_handles(), 0u);
}

TEST_P(SessionFaultsInDirectoryTest, EveryCallThatFailsStopsTheRunAndLosesNoText) {
  MemoryFileSystem clean;
  Fresh(clean);
  ASSERT_EQ(Run(clean).status, kExitFinished);
  const std::vector<FsCall> calls = clean.call_log();

  struct Variant {
    const char* what;
    MemoryFileSystem::Fault fault;
  };
  const Variant variants[] = {
      {"disk fault", {0, {HostErrorKind::IoFault, 5}}},
      {"refused", {0, {HostErrorKind::AccessDenied, 13}}},
      {"disk full", {0, {HostErrorKind::NoSpace, 28}}},
      {"short write", {0, {HostErrorKind::NoSpace, 28}, true}},
      {"out of memory", {0, {}, false, true}},
  };
  for (std::size_t call = 1; call <= calls.size(); ++call) {
    for (const Variant& variant : variants) {
      SCOPED_TRACE(std::string(variant.what) + " at call " + std::to_string(call) + ", " +
                   std::string(quorvane::testing::FsCallName(calls[call - 1])));
      MemoryFileSystem files;
      Fresh(files);
      files.faults = {variant.fault};
      files.faults[0].on_call = call;
      const Outcome outcome = Run(files);

      EXPECT_EQ(outcome.status, kExitFailed) << "a failure must not end as a success";
      EXPECT_THAT(outcome.report, ::testing::HasSubstr(" in module QUORVANE at address "));
      ExpectNoTextLost(files);
      for (const Program& program : Programs()) {
        const std::string text = files.Contents(program.name).value_or("");
        EXPECT_TRUE(text == program.original || text == program.rewritten) << program.name;
      }
      // The one file a failed call may leave is a marker it could not remove.
      const std::vector<std::string> left = WorkFiles(files);
      if (calls[call - 1] != FsCall::Remove) {
        EXPECT_THAT(left, ::testing::IsEmpty());
      }
      EXPECT_LE(left.size(), 1u);
      EXPECT_EQ(files.open_handles(), 0u);
    }
  }
}

// -k goes on past a program only once it is whole again: a rules' stop, a
// rewrite that failed and was put back (or, without a backup, whose new
// file was thrown away). A program that could not be put back, or a disk
// fault, ends the run as without -k. Screens and key wait as a user sees
// them: each report without a wait, one wait at the end.
TEST_F(SessionFaultsTest, KeepGoingPassesOverOnlyAProgramLeftWhole) {
  const std::string original = RepeatedLines(200, "  ? x");  // several writes of 512 bytes
  const std::string rewritten = RepeatedLines(200, "? x");
  const std::string next = "  ? y\r\n";
  enum class Fault { kRules, kRewriteFails, kRewriteAndPutBackFail, kDiskFaultAtRead };
  const struct {
    const char* what;
    bool backup;
    Fault fault;
    bool goes_on;
    const char* left;  // the end of A.PRG's stop line
  } cases[] = {
      {"a rules' stop", true, Fault::kRules, true, "A.PRG was left as it was (its copy is A.BAK); the run went on"},
      {"a rules' stop, no backup", false, Fault::kRules, true, "A.PRG was left as it was; the run went on"},
      {"a full disk after the cut, put back", true, Fault::kRewriteFails, true,
       "A.PRG was put back as it was (its copy is A.BAK); the run went on"},
      {"a full disk in the new file", false, Fault::kRewriteFails, true, "A.PRG was left as it was; the run went on"},
      {"not put back", true, Fault::kRewriteAndPutBackFail, false, ""},
      {"a disk fault", true, Fault::kDiskFaultAtRead, false, ""},
      {"a disk fault, no backup", false, Fault::kDiskFaultAtRead, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.AddFile("A.PRG", c.fault == Fault::kRules ? original + "endif\r\n" : original);
    files.AddFile("B.PRG", next);
    std::size_t writes = 0;
    std::size_t reads = 0;
    bool rewrite_failed = false;
    files.before_call = [&](FsCall call, const std::string& name) {
      const bool into_a = name == "A.PRG" || name.find(".quorvane-new") != std::string::npos;
      if ((c.fault == Fault::kRewriteFails || c.fault == Fault::kRewriteAndPutBackFail) && call == FsCall::Write &&
          into_a && ++writes == 2) {
        files.faults.push_back({files.calls(), {HostErrorKind::NoSpace, 28}});
        rewrite_failed = true;
      }
      if (c.fault == Fault::kRewriteAndPutBackFail && rewrite_failed && call == FsCall::OpenForReading &&
          name == "A.BAK") {
        files.faults.push_back({files.calls(), {HostErrorKind::NoSpace, 28}});
      }
      if (c.fault == Fault::kDiskFaultAtRead && call == FsCall::Read && name == "A.PRG" && ++reads == 1) {
        files.faults.push_back({files.calls(), {HostErrorKind::IoFault, 5}});
      }
    };
    quorvane::testing::FakeConsoleCheck console;
    console.input_is_console = console.output_is_console = true;
    quorvane::testing::ReportTranscript transcript;
    quorvane::testing::RecordingScreens screens;
    std::string explanation;
    std::vector<std::string> passed;
    SessionServices services{files, console, transcript, transcript, signals, screens, &explanation};
    services.text_block_size = 512;
    services.backup = c.backup;
    services.keep_going = true;
    services.passed_stops = &passed;
    const int status = RunSession(services);

    EXPECT_EQ(status, kExitFailed);
    EXPECT_EQ(files.open_handles(), 0u);
    EXPECT_THAT(WorkFiles(files), ::testing::AnyOf(::testing::IsEmpty(), ::testing::ElementsAre(".quorvane-rewrite")));
    if (c.goes_on) {
      ASSERT_EQ(passed.size(), 1u);
      EXPECT_THAT(passed[0], ::testing::StartsWith("quorvane: A.PRG"));
      EXPECT_THAT(passed[0], ::testing::EndsWith(c.left));
      EXPECT_EQ(explanation, "") << "no stop of the run";
      EXPECT_EQ(files.Contents("A.PRG").value_or(""), c.fault == Fault::kRules ? original + "endif\r\n" : original);
      EXPECT_EQ(files.Contents("B.PRG"), "? y\r\n") << "the run went on";
      EXPECT_THAT(WorkFiles(files), ::testing::IsEmpty());
      EXPECT_EQ(std::count(transcript.text.begin(), transcript.text.end(), '<'), 2)
          << "one key wait, at the end: " << transcript.text;
      EXPECT_THAT(transcript.text, ::testing::EndsWith("Hit any key to return to system<discard><key>\n"));
      EXPECT_EQ(screens.points.back(), "S8") << "the closing screen before the wait";
      EXPECT_EQ(c.backup, files.Contents("A.BAK").has_value());
    } else {
      EXPECT_THAT(passed, ::testing::IsEmpty());
      EXPECT_NE(explanation, "");
      EXPECT_EQ(files.Contents("B.PRG"), next) << "the run ended at A.PRG";
      const std::string a = files.Contents("A.PRG").value_or("");
      if (c.fault == Fault::kDiskFaultAtRead) {
        EXPECT_EQ(a, original);
      }
    }
    EXPECT_NE(files.Contents("A.PRG").value_or(""), rewritten);
  }
}

// Another program renames the run's directory at any call after the run has
// entered it: the run goes on where the directory now is, as if nothing had
// moved, and leaves no work file behind, there or under the old name.
TEST_F(SessionFaultsTest, ADirectoryRenamedAtAnyCallLeavesNoWorkFileBehind) {
  dir_ = "sub/";
  MemoryFileSystem clean;
  Fresh(clean);
  ASSERT_EQ(Run(clean).status, kExitFinished);
  const std::vector<FsCall> calls = clean.call_log();
  ASSERT_EQ(calls.front(), FsCall::EnterDirectory);
  const auto tree = [](const MemoryFileSystem& files) {
    std::map<std::string, std::string> contents;
    for (const std::string& name : files.Names()) contents[name] = files.Contents(name).value_or("(special)");
    return contents;
  };
  clean.RenameDirectory("sub", "moved");
  const std::map<std::string, std::string> expected = tree(clean);

  for (std::size_t call = 2; call <= calls.size(); ++call) {
    SCOPED_TRACE("renamed at call " + std::to_string(call) + ", " +
                 std::string(quorvane::testing::FsCallName(calls[call - 1])));
    MemoryFileSystem files;
    Fresh(files);
    files.before_call = [&](FsCall, const std::string&) {
      if (files.calls() == call) files.RenameDirectory("sub", "moved");
    };
    const Outcome outcome = Run(files);
    EXPECT_EQ(outcome.status, kExitFinished) << outcome.report << outcome.explanation;
    EXPECT_THAT(WorkFiles(files), ::testing::IsEmpty());
    EXPECT_EQ(tree(files), expected);
    EXPECT_EQ(files.open_handles(), 0u);
  }
}

TEST_P(SessionFaultsInDirectoryTest, AKilledOrPoweredOffRunIsNeverFollowedByABackupOverTheOnlyCopy) {
  ExpectAKilledRunLosesNothing();
}

// The same with several jobs, whose programs are in work side by side: the
// calls come in any order of the jobs, one at a time.
class SessionFaultsWithJobsTest : public SessionFaultsTest, public ::testing::WithParamInterface<RunPlace> {
 protected:
  SessionFaultsWithJobsTest() {
    dir_ = GetParam().directory;
    backup_ = GetParam().backup;
    jobs_ = 3;
  }
};

INSTANTIATE_TEST_SUITE_P(HereAndInASubdirectory, SessionFaultsWithJobsTest,
                         ::testing::Values(RunPlace{"", true}, RunPlace{"sub/", true}, RunPlace{"", false}),
                         [](const ::testing::TestParamInfo<RunPlace>& place) {
                           return std::string(*place.param.directory ? "Sub" : "Here") +
                                  (place.param.backup ? "WithBackups" : "WithoutBackups");
                         });

TEST_P(SessionFaultsWithJobsTest, ARunWithoutFaultsGivesWhatOneJobGives) {
  MemoryFileSystem one;
  Fresh(one);
  jobs_ = 1;
  const Outcome by_one = Run(one);
  MemoryFileSystem several;
  Fresh(several);
  jobs_ = 3;
  const Outcome by_three = Run(several);
  EXPECT_EQ(by_three.status, by_one.status);
  EXPECT_EQ(by_three.report, by_one.report);
  EXPECT_EQ(several.Names(), one.Names());
  for (const std::string& name : one.Names()) EXPECT_EQ(several.Contents(name), one.Contents(name)) << name;
}

TEST_P(SessionFaultsWithJobsTest, AKilledOrPoweredOffRunIsNeverFollowedByABackupOverTheOnlyCopy) {
  ExpectAKilledRunLosesNothing();
}

// An interrupt held back while the jobs work ends the run once the programs
// in work are done, wherever a job meets it: as it looks for its next
// program (where one held back before the jobs began is met first), or in a
// program's steps. The run must end even when its own thread already waits
// for a program that no job will take as the last job leaves, an order of
// the threads that no call of the files can bring about: that case is run a
// few times over.
TEST_P(SessionFaultsWithJobsTest, AnInterruptEndsTheRunWhereverAJobMeetsIt) {
  const struct {
    const char* when;
    FsCall call;  // the interrupt comes at the first of these calls...
    const char* name_part;  // ...on a name that holds this
    int tries;
  } cases[] = {
      {"before the jobs begin", FsCall::ListDirectory, "", 20},
      {"once a program is rewritten in place", FsCall::Remove, ".quorvane-rewrite-", 1},
      {"as a new text takes a program's name", FsCall::Rename, ".quorvane-new-", 1},
      {"as a program is backed up or looked at", FsCall::OpenForReading, ".PRG", 1},
  };
  for (const auto& c : cases) {
    for (int attempt = 1; attempt <= c.tries; ++attempt) {
      SCOPED_TRACE(std::string(c.when) + ", try " + std::to_string(attempt));
      MemoryFileSystem files;
      Fresh(files);
      signals.interrupt_pending = false;
      files.before_call = [&](FsCall call, const std::string& name) {
        if (call == c.call && name.find(c.name_part) != std::string::npos) signals.interrupt_pending = true;
      };
      const Outcome outcome = Run(files);
      // Without backups no program is marked: that interrupt never comes.
      EXPECT_EQ(outcome.status, signals.interrupt_pending ? kExitInterrupted : kExitFinished) << outcome.report;
      ExpectNoTextLost(files);
      EXPECT_EQ(MarkedProgram(files), std::nullopt);
      EXPECT_THAT(WorkFiles(files), ::testing::IsEmpty()) << "nothing of the run's own left";
      EXPECT_EQ(files.open_handles(), 0u);
    }
  }
}

// Each job holds one new file at a time under a numbered work name, a
// backup's copy or a program's new text: as many jobs as a run may have
// must each find a free name while every other holds one.
TEST_P(SessionFaultsWithJobsTest, EveryJobFindsAWorkNameWhileEachOtherHoldsOne) {
  constexpr unsigned kJobs = 256;
  MemoryFileSystem files;
  for (unsigned k = 1; k <= kJobs; ++k) files.AddFile(dir_ + "P" + std::to_string(k) + ".PRG", "  ? x\r\n");
  jobs_ = kJobs;
  // A job that has made its file waits there until each has made its own or
  // was refused the last name it may try.
  const std::string work_name = dir_ + (backup_ ? ".quorvane-backup-" : ".quorvane-new-");
  const std::string last_name = work_name + std::to_string(files::kWorkNameAttempts);
  std::mutex mutex;
  std::condition_variable all_in;
  unsigned in = 0;
  after_create_ = [&](const std::string& name, const HostError& error) {
    if (!name.starts_with(work_name) || (error && name != last_name)) return;
    std::unique_lock lock(mutex);
    if (++in == kJobs) all_in.notify_all();
    all_in.wait(lock, [&] { return in == kJobs; });
  };
  const Outcome outcome = Run(files);
  EXPECT_EQ(outcome.status, kExitFinished) << outcome.report << outcome.explanation;
  for (unsigned k = 1; k <= kJobs; ++k) {
    EXPECT_EQ(files.Contents(dir_ + "P" + std::to_string(k) + ".PRG"), "? x\r\n") << k;
  }
  EXPECT_THAT(WorkFiles(files), ::testing::IsEmpty());
}

TEST_F(SessionFaultsTest, AFileThatCannotBePutBackKeepsItsMarkAndStopsTheNextRun) {
  MemoryFileSystem files;
  files.AddFile("A.PRG", RepeatedLines(200, "  ? x"));
  // The rewrite fails at its first block; then the backup cannot be opened to
  // put the original back.
  std::size_t writes_to_source = 0;
  bool rewrite_failed = false;
  files.before_call = [&](FsCall call, const std::string& name) {
    if (call == FsCall::Write && name == "A.PRG" && ++writes_to_source == 2) {
      files.faults.push_back({files.calls(), {HostErrorKind::NoSpace, 28}});
      rewrite_failed = true;
    }
    if (rewrite_failed && call == FsCall::OpenForReading && name == "A.BAK") {
      files.faults.push_back({files.calls(), {HostErrorKind::IoFault, 5}});
    }
  };
  const Outcome first = Run(files);
  EXPECT_EQ(first.status, kExitFailed);
  EXPECT_EQ(first.report, "\nDisk full in module QUORVANE at address 0009:001C\n")
      << "the report is of what failed first";
  EXPECT_EQ(first.explanation,
            "quorvane: A.PRG: " + platform::HostErrorMessage({HostErrorKind::NoSpace, 28}) +
                "; A.PRG may be cut short: its original is in A.BAK");
  EXPECT_EQ(MarkedProgram(files), std::optional<std::string>("A.PRG"));
  EXPECT_EQ(files.Contents("A.BAK"), RepeatedLines(200, "  ? x"));

  files.before_call = nullptr;
  files.faults.clear();
  const std::string half_written = files.Contents("A.PRG").value();
  const Outcome second = Run(files);
  EXPECT_EQ(second.status, kExitFailed);
  EXPECT_EQ(second.report,
            "\nUnfinished rewrite of A.PRG: its original is in A.BAK in module QUORVANE at address "
            "000D:0000\n");
  EXPECT_EQ(files.Contents("A.PRG"), half_written);
  EXPECT_EQ(files.Contents("A.BAK"), RepeatedLines(200, "  ? x"));
  EXPECT_THAT(files.Contents(".quorvane-rewrite").value_or(""),
              ::testing::HasSubstr("copy the backup over it"))
      << "the marker tells a user who finds it what to do";
}

TEST_F(SessionFaultsTest, ASecondRunInTheDirectoryStopsAtOnce) {
  MemoryFileSystem files;
  Fresh(files);
  files.locked_by_another_run = true;
  const Outcome outcome = Run(files);
  EXPECT_EQ(outcome.status, kExitFailed);
  EXPECT_EQ(outcome.report, "\nPermission denied in module QUORVANE at address 000B:000B\n");
  EXPECT_THAT(files.call_log(), ElementsAre(FsCall::EnterDirectory, FsCall::LockDirectory))
      << "nothing else was touched";
}

TEST_F(SessionFaultsTest, OutOfMemoryNamesTheLineBeingStored) {
  // Lines of 11 bytes: the second block of 512 is read in the middle of line 47,
  // of a program read again after its copy, as one too large to hold is.
  held_copy_limit_ = 0;
  MemoryFileSystem files;
  files.AddFile("A.PRG", RepeatedLines(100, "123456789"));
  int opens = 0;
  int reads_after_open = 0;
  files.before_call = [&](FsCall call, const std::string& name) {
    if (name != "A.PRG") return;
    if (call == FsCall::OpenForReading) ++opens;
    if (call == FsCall::Read && opens == 2 && ++reads_after_open == 2) throw std::bad_alloc();
  };
  const Outcome outcome = Run(files);
  EXPECT_EQ(outcome.status, kExitFailed);
  EXPECT_EQ(outcome.report, "\nOut of string space in module QUORVANE at address 0006:002F\n");
  EXPECT_EQ(files.Contents("A.PRG"), RepeatedLines(100, "123456789"));
}

TEST_F(SessionFaultsTest, ShortReadsAreNoEndOfTheFile) {
  // As FUSE with direct_io gives them: 100 bytes a read, long before the end.
  MemoryFileSystem files;
  Fresh(files);
  files.longest_read = 100;
  const Outcome outcome = Run(files);
  EXPECT_EQ(outcome.status, kExitFinished) << outcome.report;
  for (const Program& program : Programs()) {
    SCOPED_TRACE(program.name);
    EXPECT_EQ(files.Contents(program.name), program.rewritten);
    EXPECT_EQ(files.Contents(program.backup), ExpectedBackup(program));
  }

  // A rewrite that fails after the cut puts back every byte, in short reads too.
  MemoryFileSystem failing;
  const std::string original = RepeatedLines(300, "  ? x");  // 2100 bytes: 21 reads of 100
  failing.AddFile("A.PRG", original);
  failing.longest_read = 100;
  std::size_t writes = 0;
  failing.before_call = [&](FsCall call, const std::string& name) {
    if (call == FsCall::Write && name == "A.PRG" && ++writes == 2) {
      failing.faults.push_back({failing.calls(), {HostErrorKind::NoSpace, 28}});
    }
  };
  const Outcome failed = Run(failing);
  EXPECT_EQ(failed.status, kExitFailed);
  EXPECT_EQ(failing.Contents("A.PRG"), original) << "put back whole";
  EXPECT_THAT(failed.explanation, ::testing::HasSubstr("A.PRG was put back as it was"));
}

TEST_F(SessionFaultsTest, AnInterruptDuringTheBackupCopyThrowsTheCopyAwayAtOnce) {
  MemoryFileSystem files;
  const std::string original = RepeatedLines(300, "  ? x");
  files.AddFile("A.PRG", original);
  files.AddFile("A.BAK", "an earlier backup");
  files.longest_read = 100;  // so that the copy takes many steps
  std::size_t reads = 0;
  files.before_call = [&](FsCall call, const std::string& name) {
    if (call == FsCall::Read && name == "A.PRG" && ++reads == 2) signals.interrupt_pending = true;
  };
  const Outcome outcome = Run(files);
  EXPECT_EQ(outcome.status, kExitInterrupted);
  EXPECT_EQ(reads, 2u) << "the copy stopped at the next step";
  EXPECT_EQ(files.Contents("A.PRG"), original);
  EXPECT_EQ(files.Contents("A.BAK"), "an earlier backup");
  EXPECT_THAT(files.Names(), ElementsAre("A.BAK", "A.PRG")) << "no temporary copy left";
  EXPECT_EQ(signals.holds, 0) << "the signal is let through";
  EXPECT_EQ(files.open_handles(), 0u);
}

// After the copy, until it is in place or thrown away, an interrupt is held
// back too and looked for as the file is read and compared: one let through
// there would end the process with the copy left under its temporary name.
TEST_F(SessionFaultsTest, AnInterruptWhileTheFileIsReadOrComparedThrowsTheCopyAway) {
  const struct {
    const char* when;
    std::size_t held_copy_limit;
    FsCall call;          // the interrupt comes at the first of these calls on A.PRG...
    std::size_t on_open;  // ...after this open of A.PRG
  } cases[] = {
      // Too large to hold: read again after its copy, and compared with the file.
      {"while it is read", 0, FsCall::Read, 2},      // the copy's open, then the reading's
      {"while it is compared", 0, FsCall::Read, 3},  // then the compare's
      // Held: read and compared in memory, after the copy's last step.
      {"while its held bytes are read", files::kHeldCopyLimit, FsCall::Close, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    MemoryFileSystem files;
    const std::string original = RepeatedLines(20000, "? x");  // already right: compared to its end
    files.AddFile("A.PRG", original);
    files.AddFile("A.BAK", "an earlier backup");
    signals.interrupt_pending = false;
    held_copy_limit_ = c.held_copy_limit;
    std::size_t opens = 0;
    std::size_t calls_after = 0;
    int holds_then = -1;
    files.before_call = [&](FsCall call, const std::string& name) {
      if (name != "A.PRG") return;
      if (call == FsCall::OpenForReading) ++opens;
      if (call != c.call || opens != c.on_open) return;
      if (calls_after++ == 0) {
        holds_then = signals.holds;
        signals.interrupt_pending = true;
      }
    };
    const Outcome outcome = Run(files);
    EXPECT_EQ(outcome.status, kExitInterrupted);
    EXPECT_GT(holds_then, 0) << "held back, so it cannot end the process there";
    if (c.call == FsCall::Read) {
      EXPECT_LT(calls_after, RepeatedLines(20000, "? x").size() / 512) << "stopped before the end of the file";
    }
    EXPECT_EQ(files.Contents("A.PRG"), original);
    EXPECT_EQ(files.Contents("A.BAK"), "an earlier backup");
    EXPECT_THAT(files.Names(), ElementsAre("A.BAK", "A.PRG")) << "no temporary copy left";
    EXPECT_EQ(signals.holds, 0) << "the signal is let through";
    EXPECT_EQ(files.open_handles(), 0u);
  }
}

TEST_F(SessionFaultsTest, TheBackupTakesTheProgramsOwnerAsFarAsTheHostLets) {
  const struct {
    const char* what;
    std::int64_t runner;
    std::vector<std::int64_t> groups;
    std::pair<std::int64_t, std::int64_t> backup_owner;
    std::uint32_t backup_permissions;  // no group bits where the group is another
  } cases[] = {
      {"root: owner and group", 0, {0}, {1000, 2000}, 0640u | 0200u},
      {"a member of the program's group: the group", 1001, {1001, 2000}, {1001, 2000}, 0640u | 0200u},
      {"neither: its own, which gets no access", 1001, {1001}, {1001, 1001}, 0600u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.AddFile("A.PRG", "  ? x\r\n", 0640);
    files.SetOwnerOf("A.PRG", 1000, 2000);
    files.runner_user = c.runner;
    files.runner_groups = c.groups;
    ASSERT_EQ(Run(files).status, kExitFinished);
    EXPECT_EQ(files.OwnerOf("A.BAK"), c.backup_owner);
    EXPECT_EQ(files.PermissionsOf("A.BAK"), c.backup_permissions) << "never wider than the program's";
    EXPECT_EQ(files.OwnerOf("A.PRG"), std::make_pair(std::int64_t{1000}, std::int64_t{2000}));
  }
}

// Another program that appends to the file in place (the same file, not a
// new one saved over it) between the backup and the rewrite: the run must
// see that the file is no longer the one it read.
TEST_F(SessionFaultsTest, AFileAppendedToInPlaceAfterItsBackupIsNotRewritten) {
  for (const FsCall when : {FsCall::OpenForWriting, FsCall::Read}) {
    SCOPED_TRACE(quorvane::testing::FsCallName(when));
    // Only a program too large to hold is read again after its copy.
    held_copy_limit_ = when == FsCall::Read ? 0 : files::kHeldCopyLimit;
    MemoryFileSystem files;
    const std::string original = "  if a\r\nx\r\nendif\r\n";
    files.AddFile("A.PRG", original);
    std::size_t seen = 0;
    files.before_call = [&](FsCall call, const std::string& name) {
      // The rewrite's open, or the second read of A.PRG: the reading after the backup.
      if (call == when && name == "A.PRG" && ++seen == (when == FsCall::Read ? 2u : 1u)) {
        files.AppendInPlace("A.PRG", "* added\r\n");
      }
    };
    const Outcome outcome = Run(files);
    EXPECT_EQ(outcome.status, kExitFailed);
    EXPECT_THAT(outcome.report, ::testing::HasSubstr("File changed by another program"));
    EXPECT_EQ(files.Contents("A.PRG"), original + "* added\r\n") << "the other program's text stays";
  }
}

// The restore after a failed rewrite: it writes only into the program it
// cut, puts the bytes on the disk, and gives them their own time back.
TEST_F(SessionFaultsTest, ThePutBackIsFlushedTimedAndOnlyIntoTheProgramItCut) {
  const std::string original = RepeatedLines(200, "  ? x");
  for (const bool replaced_meanwhile : {false, true}) {
    SCOPED_TRACE(replaced_meanwhile ? "the program replaced before the put-back" : "a plain put-back");
    MemoryFileSystem files;
    files.AddFile("A.PRG", original);
    const std::int64_t original_time = files.ModifiedOf("A.PRG");
    // The rewrite's close fails once its new text is flushed: what the disk
    // holds is then the new text, and only the put-back's own flush can
    // make the original durable again.
    bool flushed = false;
    std::size_t opens_for_writing = 0;
    files.before_call = [&](FsCall call, const std::string& name) {
      if (call == FsCall::Flush && name == "A.PRG") flushed = true;
      if (call == FsCall::Close && name == "A.PRG" && flushed) {
        files.faults.push_back({files.calls(), {HostErrorKind::IoFault, 5}});
        flushed = false;
      }
      if (call == FsCall::OpenForWriting && name == "A.PRG" && ++opens_for_writing == 2 && replaced_meanwhile) {
        files.ReplaceWithNewFile("A.PRG", "an editor's text");
      }
    };
    const Outcome outcome = Run(files);
    EXPECT_EQ(outcome.status, kExitFailed);
    if (replaced_meanwhile) {
      EXPECT_EQ(files.Contents("A.PRG"), "an editor's text") << "never written into another file";
      EXPECT_EQ(MarkedProgram(files), std::optional<std::string>("A.PRG")) << "not put back: the marker stays";
      continue;
    }
    EXPECT_EQ(files.Contents("A.PRG"), original);
    EXPECT_EQ(files.ModifiedOf("A.PRG"), original_time) << "its own time back";
    files.LosePower();
    EXPECT_EQ(files.Contents("A.PRG"), original) << "the put-back bytes were on the disk";
  }
}

}  // namespace
}  // namespace quorvane::session
