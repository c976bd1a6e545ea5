/*
 * Works out a program's settings from the lines ReadEditorConfigFiles collects, without
 * EditorConfig's library. Refusals come before any setting is taken: one bad line in a file of the
 * walk refuses the program, even if the section around it would not match. After that, each
 * matching line overwrites the slot of its key, so the order of the two loops is what decides the
 * winner.
 */
#include <filesystem>

#include "settings/editorconfig_glob.h"
#include "settings/editorconfig_lines.h"
#include "settings/editorconfig_settings.h"

namespace quorvane::settings {

std::variant<GivenSettings, SettingRefusal> ReadEditorConfigOwnReader(const std::string& program) {
  const std::filesystem::path full = FullProgramPath(program);
  const std::string path = full.generic_string();
  std::filesystem::path irregular;
  const std::vector<KeyLinesOfFile> files = ReadEditorConfigFiles(full.parent_path(), &irregular);
  if (!irregular.empty()) return SettingRefusal{irregular.string() + ": not a regular file"};
  for (const KeyLinesOfFile& file : files) {
    if (file.first_bad_line != 0) {
      return SettingRefusal{file.file.string() + ":" + std::to_string(file.first_bad_line) +
                            ": not a line EditorConfig reads"};
    }
  }
  GivenSettings given;
  // The farthest file first, so that a nearer one, and a later section, wins.
  for (auto file = files.rbegin(); file != files.rend(); ++file) {
    const std::string directory = file->file.parent_path().generic_string();
    for (const EditorConfigLine& line : file->lines) {
      const std::optional<StyleKey> key = KeyNamed(line.key);
      if (!key || !SectionMatches(line.section, directory, path)) continue;
      std::optional<GivenSetting>& slot = given[IndexOf(*key)];
      if (line.value == "unset") {
        // Emptying the slot also drops what a farther file or an earlier section put there:
        // `indent_size = 4` above and `unset` nearby leave the key not given.
        slot.reset();
      } else {
        slot = GivenSetting{line.value, {format::SettingSource::Kind::kEditorConfig, file->file.string(), line.line}};
      }
    }
  }
  return given;
}

}  // namespace quorvane::settings
