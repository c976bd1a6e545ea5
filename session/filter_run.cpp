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
#include "session/stream_line_sink.h"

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

int Filter(platform::ByteStreams& streams, platform::DiagnosticOutput& errors, const BufferStyle& style_of);

}  // namespace

int RunFilter(platform::ByteStreams& streams, platform::DiagnosticOutput& errors,
              files::LineEnds line_ends, rules::Dialect dialect) {
  // The line ends a run finds: the DOS rules, or with --unix (what an
  // editor's LF buffer needs) LF too, each buffer given back with its own.
  return Filter(streams, errors, [&](std::string_view) {
    format::Style style = format::DefaultStyle(dialect);
    style.end_of_line = line_ends == files::LineEnds::kUnix ? format::LineEndStyle::kLf : format::LineEndStyle::kCrLf;
    return style;
  });
}

int RunFilter(platform::ByteStreams& streams, platform::DiagnosticOutput& errors, const BufferStyle& style_of) {
  return Filter(streams, errors, style_of);
}

namespace {

// The new text goes to standard output as it is laid out, after the whole
// program is read and found to balance, so that the input, its lines and the
// output are never all held at once; a stop still writes nothing.
int Filter(platform::ByteStreams& streams, platform::DiagnosticOutput& errors, const BufferStyle& style_of) {
  std::string bytes;
  ReformatResult result;
  StreamLineSink output(streams);
  try {
    if (const platform::HostError error = streams.ReadAllInput(bytes)) {
      errors.WriteLine("quorvane: cannot read standard input: " + platform::HostErrorMessage(error));
      return kExitFailed;
    }
    rules::IndentState state;
    const format::Style style = style_of(bytes);
    result = ReformatTextInto(bytes, style, state, output);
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
  if (const platform::HostError error = output.error()) {
    errors.WriteLine("quorvane: cannot write standard output: " + platform::HostErrorMessage(error));
    return kExitFailed;
  }
  return kExitFinished;
}

}  // namespace
}  // namespace quorvane::session
