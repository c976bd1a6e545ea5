// Quorvane: re-indents dBASE program files.
// Wires the real host to the session and does nothing else.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lsp/language_server.h"
#include "lsp/standard_streams_channel.h"
#include "platform/emulated_video_adapter.h"
#include "platform/host_platform.h"
#include "session/check_run.h"
#include "session/command_line.h"
#include "session/console_report.h"
#include "session/console_screens.h"
#include "session/program_run.h"
#include "session/filter_run.h"
#include "session/run_styles.h"
#include "session/run_targets.h"
#include "session/session_driver.h"
#include "session/session_screens.h"
#include "session/stop_explanation.h"
#include "settings/editorconfig_settings.h"
#include "settings/habit_settings.h"
#include "settings/program_styles.h"

int main(int argc, char** argv) {
  using namespace quorvane;
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const session::CommandLine command = session::ParseCommandLine(arguments);
  platform::HostPlatform host = platform::MakeHostPlatform();
  settings::ProgramStyles styles(command.style, settings::ReadEditorConfig);
  const auto refuse_style = [&](const settings::SettingRefusal& refusal) {
    host.standard_error->WriteLine("quorvane: " + refusal.message + "; nothing was touched");
    return session::kExitWrongArgument;
  };
  switch (command.action) {
    case session::CommandLine::Action::kHelp:
      host.standard_output->Write(session::HelpText());
      return 0;
    case session::CommandLine::Action::kVersion:
      host.standard_output->Write(session::VersionText());
      return 0;
    case session::CommandLine::Action::kRefuse:
      host.standard_error->WriteLine(command.message);
      return 2;
    case session::CommandLine::Action::kPrintStyle: {
      const std::variant<settings::SettledStyle, settings::SettingRefusal> settled = styles.Settle(command.style_file);
      if (const auto* refusal = std::get_if<settings::SettingRefusal>(&settled)) return refuse_style(*refusal);
      settings::SettledStyle style = std::get<settings::SettledStyle>(settled);
      settings::FillFromProgramFile(style, command.style_file);
      host.standard_output->Write(settings::DescribeStyle(style));
      return session::kExitFinished;
    }
    case session::CommandLine::Action::kFilter: {
      // The settings of the file the buffer stands for, when it is named.
      settings::SettledStyle style = styles.CommandLineStyle();
      if (!command.style_file.empty()) {
        std::variant<settings::SettledStyle, settings::SettingRefusal> settled = styles.Settle(command.style_file);
        if (const auto* refusal = std::get_if<settings::SettingRefusal>(&settled)) return refuse_style(*refusal);
        style = std::get<settings::SettledStyle>(settled);
      }
      // The buffer laid out in its whole style, habits read from the buffer when asked for.
      return session::RunFilter(*host.standard_streams, *host.standard_error, [&](std::string_view program) {
        settings::SettledStyle buffer = style;
        settings::FillFromHabits(buffer, settings::HabitsOfProgram(program));
        return buffer.style;
      });
    }
    case session::CommandLine::Action::kLanguageServer: {
      lsp::StandardStreamsSource input(*host.standard_streams);
      lsp::StandardStreamsSink output(*host.standard_streams);
      return lsp::RunLanguageServer(input, output,
                                    {.dialect = command.dialect,
                                     .style = command.style,
                                     .read_editorconfig = settings::ReadEditorConfig});
    }
    case session::CommandLine::Action::kCheck:
    case session::CommandLine::Action::kRun:
      break;
  }
  // Every path is looked at before anything is touched: one that cannot be
  // taken refuses the whole command.
  const session::RunTargets targets = session::FindRunTargets(*host.files, command.paths, command.recursive);
  if (!targets.refusals.empty()) {
    for (const std::string& refusal : targets.refusals) host.standard_error->WriteLine(refusal);
    return session::kExitWrongArgument;
  }
  const bool plain = command.paths.empty() && !command.recursive;
  const std::span<const session::RunUnit> units =
      plain ? std::span<const session::RunUnit>() : std::span<const session::RunUnit>(targets.units);
  // Every program's settings too: a value that cannot be used refuses the
  // whole command before anything is touched.
  if (const std::vector<settings::SettingRefusal> refusals = session::SettleStylesOfRun(styles, units);
      !refusals.empty()) {
    for (const settings::SettingRefusal& refusal : refusals) refuse_style(refusal);
    return session::kExitWrongArgument;
  }
  if (command.action == session::CommandLine::Action::kCheck) {
    session::CheckOptions options{command.verbose, command.diff, units, command.recursive, &styles,
                                  command.keep_going, command.jobs};
    return session::RunCheck(*host.files, *host.standard_output, *host.standard_error, command.line_ends,
                             command.dialect, options);
  }
  std::string stop_explanation;
  std::vector<std::string> notices;
  std::vector<std::string> passed_stops;  // under -k
  // Under -k, after the run: the stops it went on past, listed again.
  const auto list_passed_stops = [&] {
    if (passed_stops.empty()) return;
    host.standard_error->WriteLine(session::PassedStopsHeading(passed_stops.size()));
    for (const std::string& line : passed_stops) host.standard_error->WriteLine(line);
  };

  platform::EmulatedVideoAdapter adapter;
  const std::unique_ptr<platform::ScreenDisplay> display = host.OpenDisplay(adapter);
  if (!display) {
    // Output to a file or a pipe: no screens, the report as plain lines.
    session::NoScreens screens;
    session::SessionServices services{*host.files,           *host.console_check,
                                      *host.keyboard,        *host.standard_output,
                                      *host.termination_signals, screens, &stop_explanation,
                                      command.line_ends};
    services.dialect = command.dialect;
    services.notices = &notices;
    services.units = units;
    services.recursive = command.recursive;
    services.styles = &styles;
    services.keep_going = command.keep_going;
    services.jobs = session::JobsWithinOpenFiles(command.jobs, host.open_files_limit);
    services.passed_stops = &passed_stops;
    services.stop_lines = host.standard_error.get();  // no screen to spoil: each at once
    const int status = session::RunSession(services);
    for (const std::string& notice : notices) host.standard_error->WriteLine(notice);
    if (!stop_explanation.empty()) host.standard_error->WriteLine(stop_explanation);
    list_passed_stops();
    return status;
  }

  session::ConsoleScreens screens(adapter, *host.tick_clock, *display);
  // For the end-to-end tests alone, which must neither race nor wait out
  // the title's pause: its length in ticks. Not a user's setting.
  if (const char* ticks = std::getenv("QUORVANE_TEST_TITLE_PAUSE_TICKS")) {
    screens.SetTitlePauseTicks(static_cast<std::uint32_t>(std::strtoul(ticks, nullptr, 10) % 100000));
  }
  screens.SetBackups(!command.no_backup);
  session::ConsoleReportOutput report(screens, *display);
  session::SessionServices services{*host.files,           *host.console_check,
                                    *host.keyboard,        report,
                                    *host.termination_signals, screens, &stop_explanation,
                                    command.line_ends};
  services.dialect = command.dialect;
  services.notices = &notices;
  services.units = units;
  services.recursive = command.recursive;
  services.styles = &styles;
  services.keep_going = command.keep_going;
  services.jobs = session::JobsWithinOpenFiles(command.jobs, host.open_files_limit);
  services.passed_stops = &passed_stops;
  const int status = session::RunSession(services);
  screens.EndOfRun();
  // After the screen is given back, so the last screen stays readable above it.
  for (const std::string& notice : notices) host.standard_error->WriteLine(notice);
  if (!stop_explanation.empty()) host.standard_error->WriteLine(stop_explanation);
  list_passed_stops();
  // A kill at "Hit any key" ended the wait: now it ends the process.
  host.termination_signals->EndByHeldSignal();
  return status;
}
