/*
 * Checks the one-line sentence that says why a run stopped and what state it left the files in.
 * Each row of the first test hands ExplainStop an error and a StopContext and compares the whole
 * returned line, so any change of wording, punctuation or clause order fails here. The error
 * supplies the reason, and the context decides what is said of the program, its backup and its
 * neighbours. A second test covers the heading used when a run went on past its stops.
 */
#include "session/stop_explanation.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::session {
namespace {

using files::FailureStep;
using files::RunError;
using platform::HostError;
using platform::HostErrorKind;
using Stage = StopContext::Stage;

TEST(SessionStopExplanation, SaysWhatFailedAndWhatTheStopLeft) {
  // The rows with a host cause expect the host's words for that cause, never the "Disk full" or
  // "File not found" text given first.
  const RunError disk_full("Disk full", {FailureStep::WriteBlock, 0x1C}, {HostErrorKind::NoSpace, 28});
  const RunError short_write("Disk full", {FailureStep::WriteBlock, 0}, {HostErrorKind::NoSpace, 0});
  const RunError gone("File not found", {FailureStep::BackupCopy, 2}, {HostErrorKind::NotFound, 2});
  // This error carries no host cause, so its reason is fixed text and the rows using it spell that
  // out in full.
  const RunError changed("File changed by another program", {FailureStep::FileChanged, 8});
  // The host's own words for each refusal ("No space left on device" on
  // POSIX: see posix_errors_test.cpp); the sentence around them is the same
  // on every host.
  const std::string no_space = platform::HostErrorMessage(disk_full.cause());
  // A short write has code 0 where the full disk has 28, so its words are fetched separately
  // instead of being taken as equal to no_space.
  const std::string short_write_words = platform::HostErrorMessage(short_write.cause());
  const std::string not_found = platform::HostErrorMessage(gone.cause());
  const struct {
    const char* what;
    RunError error;
    // The values are positional. The flag after A.BAK picks between "its copy is A.BAK" and "A.BAK
    // was kept from before this run". The next two numbers count the programs before and after: 0
    // and 2 give only the clause about those after, 1 and 0 only the one about those before, 2 and
    // 1 both. Of the two late flags, the first drops any mention of a backup and the second
    // replaces the neighbours' clauses with "the run went on".
    StopContext context;
    // Names in the context's last list are taken off the count after the program: 3 with C.PRG and
    // D.PRG listed leaves one, hence "the others are untouched", while 1 with B.PRG listed leaves
    // none and that ending goes.
    std::string line;
  } cases[] = {
      {"vanished before its backup", gone, {Stage::BackingUp, "A.PRG", "A.BAK", false, 0, 2, 0, "", "", "", ""},
       "quorvane: A.PRG: " + not_found + "; A.PRG was left as it was; the files after it are untouched"},
      {"changed after it was read", changed, {Stage::BackedUp, "A.PRG", "A.BAK", true, 1, 0, 0, "", "", "", ""},
       "quorvane: A.PRG: changed by another program since the run backed it up; A.PRG was left as "
       "it was (its copy is A.BAK); the files before it were rewritten"},
      // A stop keeps a backup that was there: it holds an older text, never this run's copy.
      {"stopped beside an earlier backup", changed, {Stage::BackedUp, "A.PRG", "A.BAK", false, 0, 0, 0, "", "", "", ""},
       "quorvane: A.PRG: changed by another program since the run backed it up; A.PRG was left as "
       "it was (A.BAK was kept from before this run)"},
      {"put back", short_write, {Stage::PutBack, "A.PRG", "A.BAK", true, 0, 0, 0, "", "", "", ""},
       "quorvane: A.PRG: " + short_write_words + "; A.PRG was put back as it was (its copy is A.BAK)"},
      {"could not be put back", disk_full, {Stage::NotPutBack, "A.PRG", "A.BAK", true, 2, 1, 0, "", "", "", ""},
       "quorvane: A.PRG: " + no_space + "; A.PRG may be cut short: its original is in A.BAK; "
       "the files before it were rewritten, those after it are untouched"},
      {"whole, then its marker stayed", disk_full, {Stage::Rewritten, "A.PRG", "A.BAK", true, 0, 0, 0, "", "", "", ""},
       "quorvane: A.PRG: " + no_space + "; A.PRG was rewritten (its original is in A.BAK)"},
      // Without a backup nothing names one; a run that goes on says so
      // instead of what became of the files before and after.
      {"no backup, untouched", changed,
       {Stage::BackedUp, "A.PRG", "A.BAK", false, 1, 1, 0, "", "", "", "", true, false, {}},
       "quorvane: A.PRG: changed by another program since the run backed it up; A.PRG was left as it was; "
       "the files before it were rewritten, those after it are untouched"},
      {"no backup, renamed, then its directory's flush failed", disk_full,
       {Stage::Rewritten, "A.PRG", "A.BAK", false, 0, 0, 0, "", "", "", "", true, false, {}},
       "quorvane: A.PRG: " + no_space + "; A.PRG was rewritten"},
      {"put back, and the run went on", short_write,
       {Stage::PutBack, "A.PRG", "A.BAK", true, 3, 4, 0, "", "", "", "", false, true, {}},
       "quorvane: A.PRG: " + short_write_words + "; A.PRG was put back as it was (its copy is A.BAK); the run went on"},
      // With several jobs, programs after it were in work and finished.
      {"several jobs, some after it rewritten", changed,
       {Stage::BackedUp, "A.PRG", "A.BAK", true, 2, 3, 0, "", "", "", "", false, false, {"C.PRG", "D.PRG"}},
       "quorvane: A.PRG: changed by another program since the run backed it up; A.PRG was left as it was "
       "(its copy is A.BAK); the files before it were rewritten; of those after it, jobs at work rewrote C.PRG, "
       "D.PRG, the others are untouched"},
      {"several jobs, all after it rewritten", changed,
       {Stage::BackedUp, "A.PRG", "A.BAK", true, 0, 1, 0, "", "", "", "", false, false, {"B.PRG"}},
       "quorvane: A.PRG: changed by another program since the run backed it up; A.PRG was left as it was "
       "(its copy is A.BAK); of those after it, jobs at work rewrote B.PRG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ExplainStop(c.error, c.context), c.line);
  }
}

// The count changes two words, not one: "program" with "it" for 1, "programs" with "them" for 3.
TEST(SessionStopExplanation, HeadsTheStopsARunWentOnPast) {
  EXPECT_EQ(PassedStopsHeading(1), "quorvane: 1 program stopped and the run went on past it:");
  EXPECT_EQ(PassedStopsHeading(3), "quorvane: 3 programs stopped and the run went on past them:");
}

}  // namespace
}  // namespace quorvane::session
