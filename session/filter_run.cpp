#include "session/filter_run.h"

#include <functional>
#include <new>
#include <string>

#include "files/failure_texts.h"
#include "files/run_error.h"
#include "session/error_stop.h"
#include "session/quoted_name.h"
#include "session/reformat_text.h"
#include "session/exit_status.h"

namespace quorvane::session {

namespace {

// Out of memory while the program is held or re-indented: the run's report,
// and nothing on standard output.
int ReportOutOfMemory(platform::DiagnosticOutput& errors) {
  errors.WriteLine(ReportLine(files::RunError(files::failure_text::kOutOfStringSpace,
                                              {files::FailureStep::StoreLine, 0})));
  errors.WriteLine("quorvane: standard input: out of memory; nothing was written");
  return kExitFailed;
}

using Reformat = std::function<ReformatResult(std::string_view bytes, rules::IndentState& state)>;
int Filter(platform::ByteStreams& streams, platform::DiagnosticOutput& errors, const Reformat& reformat);

}  // namespace

int RunFilter(platform::ByteStreams& streams, platform::DiagnosticOutput& errors,
              files::LineEnds line_ends, rules::Dialect dialect) {
  // The line ends a run finds: the DOS rules, or with --unix (what an
  // editor's LF buffer needs) LF too, each buffer given back with its own.
  return Filter(streams, errors, [&](std::string_view bytes, rules::IndentState& state) {
    return ReformatText(bytes, line_ends, state, dialect);
  });
}

int RunFilter(platform::ByteStreams& streams, platform::DiagnosticOutput& errors, const BufferStyle& style_of) {
  return Filter(streams, errors, [&](std::string_view bytes, rules::IndentState& state) {
    return ReformatText(bytes, style_of(bytes), state);
  });
}

namespace {

int Filter(platform::ByteStreams& streams, platform::DiagnosticOutput& errors, const Reformat& reformat) {
  std::string bytes;
  ReformatResult result;
  try {
    if (const platform::HostError error = streams.ReadAllInput(bytes)) {
      errors.WriteLine("quorvane: cannot read standard input: " + platform::HostErrorMessage(error));
      return kExitFailed;
    }
    rules::IndentState state;
    result = reformat(bytes, state);
  } catch (const std::bad_alloc&) {
    return ReportOutOfMemory(errors);
  }
  if (result.stop) {
    errors.WriteLine(ReportLine(files::RunError(
        files::failure_text::kIllegalFunctionCall,
        {files::FailureStep::Reformat, files::DetailOf(result.stop->line_number)})));
    errors.WriteLine("quorvane: standard input line " + std::to_string(result.stop->line_number) + ": " +
                     QuotedName(result.stop->explanation) + "; nothing was written");
    return kExitFailed;
  }
  if (result.read_as_one_line) {
    errors.WriteLine("quorvane: standard input has Unix line ends and was read as one line; run with --unix");
  }
  if (const platform::HostError error = streams.WriteOutput(result.text)) {
    errors.WriteLine("quorvane: cannot write standard output: " + platform::HostErrorMessage(error));
    return kExitFailed;
  }
  return kExitFinished;
}

}  // namespace
}  // namespace quorvane::session
