/*
 * Asks EditorConfig's library which values apply to a program, then finds the line each was
 * written on by searching the files itself. ReadEditorConfigFiles runs first, because its walk
 * both spots an irregular file before the library would open it and supplies the lines for that
 * search. A value reaches the result when KeyNamed knows its key, a line for it is found and it is
 * not "unset". Trouble in the walk or in the library comes back as a SettingRefusal.
 */
#include "settings/editorconfig_settings.h"

#include <editorconfig/editorconfig.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "settings/editorconfig_lines.h"

namespace quorvane::settings {
namespace {

// The handle is held as a plain void pointer, so the deleter casts it back; the refusals below can
// then return early without leaking it.
struct HandleCloser {
  void operator()(void* handle) const { editorconfig_handle_destroy(static_cast<editorconfig_handle>(handle)); }
};

}  // namespace

std::variant<GivenSettings, SettingRefusal> ReadEditorConfig(const std::string& program) {
  const std::filesystem::path full = FullProgramPath(program);
  // EditorConfig's library would open a FIFO and wait on it for good.
  std::filesystem::path irregular;
  const std::vector<KeyLinesOfFile> files = ReadEditorConfigFiles(full.parent_path(), &irregular);
  if (!irregular.empty()) return SettingRefusal{irregular.string() + ": not a regular file"};
  const std::unique_ptr<void, HandleCloser> handle(editorconfig_handle_init());
  if (!handle) return SettingRefusal{"out of memory reading the .editorconfig files of " + program};
  const auto core = static_cast<editorconfig_handle>(handle.get());
  // Zero is success, a positive result is the number of the line that did not parse, and a
  // negative one is an error code that has a message of its own.
  const int parsed = editorconfig_parse(full.string().c_str(), core);
  if (parsed > 0) {
    const char* file = editorconfig_handle_get_err_file(core);
    return SettingRefusal{std::string(file != nullptr ? file : ".editorconfig") + ":" + std::to_string(parsed) +
                          ": not a line EditorConfig reads"};
  }
  if (parsed < 0) {
    return SettingRefusal{"the .editorconfig files of " + program + ": " + editorconfig_get_error_msg(parsed)};
  }
  GivenSettings given;
  const int count = editorconfig_handle_get_name_value_count(core);
  if (count == 0) return given;
  for (int n = 0; n < count; ++n) {
    const char* name = nullptr;
    const char* value = nullptr;
    editorconfig_handle_get_name_value(core, n, &name, &value);
    if (name == nullptr || value == nullptr) continue;
    const std::optional<StyleKey> key = KeyNamed(name);
    if (!key) continue;  // another tool's key
    // A value EditorConfig's library makes up (indent_size = tab after
    // indent_style = tab) is written nowhere and says nothing new.
    const std::optional<FoundLine> found = FindSettingLine(files, full.generic_string(), name, value);
    if (!found) continue;
    // "unset" takes a key back to what nobody set.
    if (std::string_view(value) == "unset") continue;
    given[IndexOf(*key)] = GivenSetting{
        value, format::SettingSource{format::SettingSource::Kind::kEditorConfig, found->file.string(), found->line}};
  }
  return given;
}

}  // namespace quorvane::settings
