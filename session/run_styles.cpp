#include "session/run_styles.h"

#include <algorithm>
#include <variant>

namespace quorvane::session {

std::vector<settings::SettingRefusal> SettleStylesOfRun(settings::ProgramStyles& styles,
                                                        std::span<const RunUnit> units) {
  static const RunUnit kCurrentDirectory;
  if (units.empty()) units = std::span<const RunUnit>(&kCurrentDirectory, 1);
  std::vector<settings::SettingRefusal> refusals;
  const auto add = [&](const settings::SettingRefusal& refusal) {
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
