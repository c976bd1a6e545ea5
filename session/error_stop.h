#pragma once

#include "files/run_error.h"
#include "files/line_sink.h"
#include "platform/console_device.h"

namespace quorvane::session {

// The run error stop: writes the one-line report ("<text> in module QUORVANE
// at address SSSS:DDDD"), closes the file still open, and when both standard
// input and output were the console at the start of the run, shows "Hit any
// key to return to system" and waits for a fresh key (a wait woken without a
// key shows the report again and waits on). Gives the exit status.
// The report line itself: "<text> in module QUORVANE at address SSSS:DDDD".
std::string ReportLine(const files::RunError& error);

// "Hit any key to return to system", and the wait for a fresh key.
void WaitForKeyAfterStop(platform::ReportOutput& output, platform::Keyboard& keyboard);

// Closes the file a stop left open, as the report does: a second failure
// there would hide the first, so it is not reported.
void CloseAfterStop(files::LineSink& open_file);

int ReportRunError(const files::RunError& error, files::LineSink& open_file,
                   platform::ReportOutput& output, platform::Keyboard& keyboard,
                   bool wait_for_key);

}  // namespace quorvane::session
