// A whole run over one program of arbitrary bytes, in the in-memory file
// system: no crash and no sanitizer report; the backup holds the bytes as
// they were; a run that stops leaves the program as it was; a run that
// finishes gives the same bytes every time, and a second run over its
// result changes nothing.
//
// The first byte, when it is 1 to 200, fails that call of the run with a
// disk fault instead; the second chooses the dialect by its lowest bit
// (1: xbase); the rest is the program.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "session/session_driver.h"
#include "support/memory_file_system.h"
#include "support/session_fakes.h"

namespace {

using quorvane::testing::MemoryFileSystem;

struct Result {
  int status = -1;
  std::string program;
  std::string backup;
  std::string report;
  bool marked = false;
};

Result RunOver(const std::string& text, std::size_t failing_call, quorvane::rules::Dialect dialect) {
  MemoryFileSystem files;
  files.AddFile("G.PRG", text);
  if (failing_call != 0) {
    files.faults.push_back({failing_call, {quorvane::platform::HostErrorKind::IoFault, 5}});
  }
  quorvane::testing::FakeConsoleCheck console;
  quorvane::testing::ReportTranscript transcript;
  quorvane::testing::FakeTerminationSignals signals;
  quorvane::testing::RecordingScreens screens;
  quorvane::session::SessionServices services{files, console, transcript, transcript, signals, screens};
  services.dialect = dialect;
  Result result;
  result.status = quorvane::session::RunSession(services);
  result.program = files.Contents("G.PRG").value_or("<gone>");
  result.backup = files.Contents("G.BAK").value_or("<none>");
  result.report = transcript.text;
  result.marked = files.Exists(".quorvane-rewrite");
  if (files.open_handles() != 0) std::abort();
  return result;
}

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t failing_call = data[0] <= 200 ? data[0] : 0;
  const auto dialect = (data[1] & 1) != 0 ? quorvane::rules::Dialect::kXbase : quorvane::rules::Dialect::kDbase;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

  const Result first = RunOver(text, failing_call, dialect);
  if (first.status != 0) {
    Check(first.status == 1);
    // Stopped: untouched, or put back, or whole; and a marker only where its
    // own removal failed after a whole rewrite.
    const std::string whole = failing_call != 0 ? RunOver(text, 0, dialect).program : text;
    Check(first.program == text || first.program == whole);
    Check(!first.marked || first.program == whole);
    return 0;
  }
  Check(!first.marked);
  Check(first.backup == text);
  Check(failing_call != 0 || first.report.empty());

  const Result again = RunOver(text, 0, dialect);
  Check(again.status == 0 && again.program == first.program);
  const Result twice = RunOver(first.program, 0, dialect);
  Check(twice.status == 0 && twice.program == first.program);
  return 0;
}
