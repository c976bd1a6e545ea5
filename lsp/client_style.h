#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "settings/style_settings.h"

namespace quorvane::lsp {

// The layout settings an editor gives in its initializationOptions or its
// configuration section "quorvane", by the command line's option names in
// camel case: dialect, indent, caseIndent, routineIndent, commentColumn,
// preprocessor, continuation, trimTrailingWhitespace, style. A value may be
// a string, a boolean or a number ("4", 4; "false", false). Each is taken as
// the command line takes its option, over the document's .editorconfig
// files; a value a key does not take is passed over and named in
// `problems`. Names the server does not know are passed over.
settings::GivenSettings ClientStyleSettings(const nlohmann::json& settings, std::vector<std::string>& problems);

// Each client name and the key it sets, in the order the docs list them.
struct ClientSettingName {
  std::string_view name;
  settings::StyleKey key;
};
const std::vector<ClientSettingName>& ClientSettingNames();

// The path of a file: URI ("file:///home/a/B.PRG", "file:///c%3A/x/B.PRG"),
// its escapes decoded; none for another scheme.
std::optional<std::string> PathOfFileUri(std::string_view uri);

}  // namespace quorvane::lsp
