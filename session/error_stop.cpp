#include "session/error_stop.h"

#include <cstdio>

#include "session/exit_status.h"

namespace quorvane::session {
namespace {

std::string FormatLocation(files::FailureLocation location) {
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(location.step),
                static_cast<unsigned>(location.detail));
  return text;
}

}  // namespace

std::string ReportLine(const files::RunError& error) {
  return error.text() + " in module QUORVANE at address " + FormatLocation(error.location());
}

void CloseAfterStop(files::LineSink& open_file) {
  if (!open_file.IsOpen()) return;
  try {
    open_file.CloseFile();
  } catch (const files::RunError&) {
    // The run is already stopping with its report; a second one would hide the first.
  }
}

int ReportRunError(const files::RunError& error, files::LineSink& open_file,
                   platform::ReportOutput& output, platform::Keyboard& keyboard,
                   bool wait_for_key) {
  output.EndLine();
  output.Write(ReportLine(error));
  output.EndLine();

  CloseAfterStop(open_file);
  if (wait_for_key) WaitForKeyAfterStop(output, keyboard);
  return kExitFailed;
}

void WaitForKeyAfterStop(platform::ReportOutput& output, platform::Keyboard& keyboard) {
  keyboard.BeginKeyWait();  // before the prompt: a Ctrl-C at it is the key
  output.EndLine();
  output.Write("Hit any key to return to system");
  keyboard.DiscardTypedKeys();
  while (!keyboard.WaitForKey()) output.Refresh();
  output.EndLine();
}

}  // namespace quorvane::session
