#pragma once

#include <string>
#include <variant>

#include "settings/style_settings.h"

namespace quorvane::settings {

// The settings the .editorconfig files give a program: those of its own
// directory and each one above it, up to the first with `root = true`,
// their sections matched against the program's path as EditorConfig says,
// the nearest file winning; read by EditorConfig's own library. Keys that
// are not ours are passed over. `program` may be relative to the current
// directory. Each setting names the file and line it was read from. A file
// that cannot be read as EditorConfig refuses, naming the file and line.
std::variant<GivenSettings, SettingRefusal> ReadEditorConfig(const std::string& program);

// The same by a reader of our own (the sections matched by SectionMatches),
// for hosts without EditorConfig's library; checked against that library's
// `editorconfig` command where it is installed. Gives the exact line of
// each setting.
std::variant<GivenSettings, SettingRefusal> ReadEditorConfigOwnReader(const std::string& program);

}  // namespace quorvane::settings
