#include "session/error_stop.h"

#include <gtest/gtest.h>

#include "files/file_line_sink.h"
#include "support/faulty_file_system.h"
#include "support/session_fakes.h"

namespace quorvane::session {
namespace {

// A key wait that a signal ends without a key (the run was stopped and
// continued) shows the report again and waits on, until a key comes.
TEST(SessionErrorStop, AKeyWaitWokenWithoutAKeyShowsTheReportAgainAndWaitsOn) {
  testing::FaultyFileSystem files;
  files::FileLineSink open_file(files);
  testing::ReportTranscript transcript;
  transcript.wakes_before_key = 2;
  const files::RunError error("Disk full", {files::FailureStep::WriteBlock, 0x1C});
  EXPECT_EQ(ReportRunError(error, open_file, transcript, transcript, true), 1);
  EXPECT_EQ(transcript.text,
            "\nDisk full in module QUORVANE at address 0009:001C\n\nHit any key to return to system"
            "<discard><woken><refresh><woken><refresh><key>\n");
}

}  // namespace
}  // namespace quorvane::session
