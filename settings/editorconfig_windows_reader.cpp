// Windows has no build of EditorConfig's library here: the reader of our
// own, which the Linux tests hold to that library's answers.
#include "settings/editorconfig_settings.h"

namespace quorvane::settings {

std::variant<GivenSettings, SettingRefusal> ReadEditorConfig(const std::string& program) {
  return ReadEditorConfigOwnReader(program);
}

}  // namespace quorvane::settings
