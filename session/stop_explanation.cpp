/*
 * Turns a stop's error and context into one line for standard error with three parts: where it
 * happened, why, and what it left behind. ExplainStop writes the prefix and the place, takes the
 * reason from the context or else from Reason, and closes with WhatItLeft, which words the state
 * of the file in hand and of the files around it. Nothing is kept between calls, so the context
 * must be complete before the call.
 */
#include "session/stop_explanation.h"

#include "session/quoted_name.h"

namespace quorvane::session {
namespace {

using files::FailureStep;
using Stage = StopContext::Stage;

// Why, in plain words; the host's message for a host's refusal.
std::string Reason(const files::RunError& error) {
  // Steps without wording of their own leave the switch for the host's message or, when the error
  // has no cause, its own text.
  switch (error.location().step) {
    case FailureStep::LockDirectory:
      return "another Quorvane run is at work in this directory";
    case FailureStep::FileChanged:
      // Seen at a write or the close: between the cut and the end of the rewrite.
      if (error.location().detail == static_cast<std::uint16_t>(FailureStep::WriteBlock) ||
          error.location().detail == static_cast<std::uint16_t>(FailureStep::CloseFile)) {
        return "changed by another program while the run wrote it";
      }
      return "changed by another program since the run backed it up";
    case FailureStep::UnfinishedRewrite:
      // A cause means that a host call failed, so its message is given instead. WhatItLeft makes
      // the same test, which keeps both halves of the line in agreement.
      if (error.cause()) break;
      return "an earlier run was cut short while it rewrote it";
    case FailureStep::StoreLine:
    // ExplainStop gets here with Reformat only when the context has neither a line number nor a
    // reason.
    case FailureStep::Reformat:
      return "out of memory";
    case FailureStep::ReadPastEnd:
      return "read past the end of the file";
    default:
      break;
  }
  if (error.cause()) return platform::HostErrorMessage(error.cause());
  return error.text();
}

std::string WhatItLeft(const files::RunError& error, const StopContext& context) {
  const std::string file = QuotedName(context.file);
  const std::string backup = QuotedName(context.backup);
  // A stop in a later directory of the run: those before it are done.
  const std::string before = context.files_before > 0 ? "; the files before it were rewritten" : "";
  const std::string nothing = context.files_before > 0 ? "nothing there was touched" : "nothing was touched";
  // The two returns for an unfinished rewrite come before the stage is looked at, because the file
  // was cut short by an earlier run, not this one.
  if (error.location().step == FailureStep::UnfinishedRewrite && !error.cause() && file.empty()) {
    return nothing + "; one program here may be cut short: compare each with its backup, "
           "copy the backup over one that is cut short, then remove " + QuotedName(context.marker) + before;
  }
  if (error.location().step == FailureStep::UnfinishedRewrite && !error.cause()) {
    return nothing + "; look at " + file + ", and if it is cut short copy " +
           backup + " over it, then remove " + QuotedName(context.marker) + before;
  }
  std::string left;
  switch (context.stage) {
    // Returns at once, so the endings below about files before and after are not added.
    case Stage::NoFile:
      return context.files_before > 0 ? "no file there was touched" + before : "no file was touched";
    case Stage::BackingUp: left = file + " was left as it was"; break;
    case Stage::BackedUp:
      if (context.no_backup) {
        left = file + " was left as it was";
        break;
      }
      left = file + " was left as it was (" +
             (context.backup_made ? "its copy is " + backup : backup + " was kept from before this run") + ")";
      break;
    case Stage::PutBack:
      left = file + " was put back as it was (its copy is " + backup + ")";
      break;
    case Stage::NotPutBack:
      left = file + " may be cut short: its original is in " + backup;
      break;
    case Stage::Rewritten:
      left = file + " was rewritten" + (context.no_backup ? "" : " (its original is in " + backup + ")");
      break;
  }
  // The order of these tests matters: a run that goes on says nothing of other files, and files
  // rewritten by other jobs rule out the plain "untouched" wording.
  if (context.run_goes_on) {
    left += "; the run went on";
  } else if (!context.rewritten_after.empty()) {
    std::string names;
    for (const std::string& name : context.rewritten_after) {
      names += (names.empty() ? "" : ", ") + QuotedName(name);
    }
    left += context.files_before > 0 ? "; the files before it were rewritten" : "";
    // With 3 files after the stop and 1 of them rewritten, the others are called untouched; with 3
    // of 3 that ending is dropped.
    left += "; of those after it, jobs at work rewrote " + names +
            (context.rewritten_after.size() < context.files_after ? ", the others are untouched" : "");
  } else if (context.files_before > 0 && context.files_after > 0) {
    left += "; the files before it were rewritten, those after it are untouched";
  } else if (context.files_before > 0) {
    left += "; the files before it were rewritten";
  } else if (context.files_after > 0) {
    left += "; the files after it are untouched";
  }
  return left;
}

}  // namespace

std::string ExplainStop(const files::RunError& error, const StopContext& context) {
  std::string line = "quorvane: ";
  if (!context.file.empty()) line += QuotedName(context.file);
  if (error.location().step == FailureStep::Reformat && context.line_number != 0) {
    line += " line " + std::to_string(context.line_number) + ": " +
            (context.explanation.empty() ? context.keyword + " closes a block that is not open"
                                         : QuotedName(context.explanation));
  } else {
    // Without a file the prefix already ends in a colon, so no second one is added.
    if (!context.file.empty()) line += ": ";
    line += context.reason.empty() ? Reason(error) : context.reason;
  }
  return line + "; " + WhatItLeft(error, context);
}

// A count of 1 gives "1 program stopped and the run went on past it:"; other counts take the
// plural.
std::string PassedStopsHeading(std::size_t count) {
  return "quorvane: " + std::to_string(count) + (count == 1 ? " program stopped" : " programs stopped") +
         " and the run went on past " + (count == 1 ? "it:" : "them:");
}

}  // namespace quorvane::session
