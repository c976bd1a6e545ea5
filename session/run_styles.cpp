/*
 * Reads a program's bytes and works out layout styles: SettleStylesOfRun gathers refusals across
 * all units, while WithProgramHabits completes one settled style from a program's bytes.
 */
#include "session/run_styles.h"

#include <algorithm>
#include <variant>

#include "settings/habit_settings.h"

namespace quorvane::session {

// Appends to `bytes` without clearing it, so the caller passes it empty; after a failure it may
// hold part of the file.
platform::HostError ReadWholeFile(platform::HostFileSystem& files, const std::string& name, std::string& bytes,
                                  platform::FileStamp& stamp) {
  platform::FileHandle handle;
  if (const platform::HostError error = files.OpenForReading(name, handle)) return error;
  // A failed stamp skips the loop but still reaches Close, so the handle is not leaked.
  platform::HostError error = files.GetStamp(handle, stamp);
  char buffer[65536];
  while (!error) {
    std::size_t got = 0;
    error = files.Read(handle, buffer, sizeof buffer, got);
    if (error || got == 0) break;
    bytes.append(buffer, got);
  }
  const platform::HostError closed = files.Close(handle);
  // The earlier error wins, since a failed close would hide why the reading stopped.
  return error ? error : closed;
}

format::Style WithProgramHabits(settings::SettledStyle settled, std::string_view bytes) {
  settings::FillFromHabits(settled, settings::HabitsOfProgram(bytes));
  return settled.style;
}

std::vector<settings::SettingRefusal> SettleStylesOfRun(settings::ProgramStyles& styles,
                                                        std::span<const RunUnit> units) {
  static const RunUnit kCurrentDirectory;
  // The unit is static so that the span stays valid; having no programs, it is settled as a
  // directory.
  if (units.empty()) units = std::span<const RunUnit>(&kCurrentDirectory, 1);
  std::vector<settings::SettingRefusal> refusals;
  const auto add = [&](const settings::SettingRefusal& refusal) {
    // Two programs refused with the same message give one entry, at the first one's place.
    const bool told = std::any_of(refusals.begin(), refusals.end(), [&](const settings::SettingRefusal& before) {
      return before.message == refusal.message;
    });
    if (!told) refusals.push_back(refusal);
  };
  for (const RunUnit& unit : units) {
    if (unit.programs.empty()) {
      for (const settings::SettingRefusal& refusal : styles.SettleDirectory(unit.directory_part)) add(refusal);
      continue;
    }
    for (const std::string& program : unit.programs) {
      const std::variant<settings::SettledStyle, settings::SettingRefusal> settled = styles.Settle(program);
      if (const auto* refusal = std::get_if<settings::SettingRefusal>(&settled)) add(*refusal);
    }
  }
  return refusals;
}

}  // namespace quorvane::session
