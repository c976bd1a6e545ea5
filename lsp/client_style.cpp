/*
 * Turns what an editor sends into the terms the engine uses: a JSON object of layout settings into
 * given settings, and a file URI into a path. For settings the name table is walked, not the
 * object, so each value found becomes a word, is tried on a scratch style and is stored only when
 * its key takes it. A refused value adds a line to `problems` and the walk goes on.
 */
#include "lsp/client_style.h"

#include <cctype>

#include "platform/path_names.h"

namespace quorvane::lsp {

using settings::StyleKey;

const std::vector<ClientSettingName>& ClientSettingNames() {
  static const std::vector<ClientSettingName> kNames = {
      {"dialect", StyleKey::kDialect},
      {"indent", StyleKey::kIndentSize},  // and indent_style, as --indent sets both
      {"caseIndent", StyleKey::kCaseIndent},
      {"routineIndent", StyleKey::kRoutineIndent},
      {"commentColumn", StyleKey::kCommentColumn},
      {"preprocessor", StyleKey::kPreprocessor},
      {"continuation", StyleKey::kContinuation},
      {"trimTrailingWhitespace", StyleKey::kTrimTrailingWhitespace},
      {"style", StyleKey::kHabits},
  };
  return kNames;
}

namespace {

// A JSON value as the word a key takes; none for an object, array or null.
std::optional<std::string> Word(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  // A fraction such as 4.5 is no integer, so it ends as none and is refused like an object; 4
  // becomes "4".
  if (value.is_number_integer()) return std::to_string(value.get<long long>());
  return std::nullopt;
}

void Set(settings::GivenSettings& given, StyleKey key, const std::string& value) {
  given[settings::IndexOf(key)] =
      settings::GivenSetting{value, {format::SettingSource::Kind::kCommandLine, {}, 0}};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

}  // namespace

settings::GivenSettings ClientStyleSettings(const nlohmann::json& object, std::vector<std::string>& problems) {
  settings::GivenSettings given;
  if (!object.is_object()) return given;
  for (const ClientSettingName& name : ClientSettingNames()) {
    const auto found = object.find(std::string(name.name));
    // A null counts as not given: it sets nothing and is no problem.
    if (found == object.end() || found->is_null()) continue;
    const std::optional<std::string> word = Word(*found);
    const settings::StyleKeyRow& row = settings::RowOf(name.key);
    // A fresh style for each name, so that what `apply` leaves in it comes from this word alone;
    // it is dropped after the indent check below.
    format::Style tried;
    if (!word || !row.apply(*word, tried)) {
      problems.push_back("quorvane: " + std::string(name.name) + " = " + found->dump() + " in the settings: use " +
                         std::string(row.accepted));
      continue;
    }
    // The word settles the indent's kind as well, so the kind is read back from the tried style.
    if (name.key == StyleKey::kIndentSize) {
      Set(given, StyleKey::kIndentStyle, tried.unit.kind == format::IndentKind::kTab ? "tab" : "space");
    }
    Set(given, name.key, *word);
  }
  return given;
}

std::optional<std::string> PathOfFileUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size()) return std::nullopt;
  for (std::size_t k = 0; k < kScheme.size(); ++k) {
    if (std::tolower(static_cast<unsigned char>(uri[k])) != kScheme[k]) return std::nullopt;
  }
  std::string_view rest = uri.substr(kScheme.size());
  // The authority: empty or "localhost" for this machine.
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view authority = rest.substr(0, slash);
  if (!authority.empty() && authority != "localhost") return std::nullopt;
  rest.remove_prefix(slash);
  std::string path;
  for (std::size_t k = 0; k < rest.size(); ++k) {
    // Both digits must lie within the text; a "%" without them, as in "50%", is kept as it stands.
    if (rest[k] == '%' && k + 2 < rest.size() && HexDigit(rest[k + 1]) >= 0 && HexDigit(rest[k + 2]) >= 0) {
      // "%3A" gives 3 * 16 + 10 = 58, the colon.
      path += static_cast<char>(HexDigit(rest[k + 1]) * 16 + HexDigit(rest[k + 2]));
      k += 2;
    } else {
      path += rest[k];
    }
  }
  // "/C:/work/A.PRG" is C:/work/A.PRG.
  if (platform::HostPathStyle() == platform::PathStyle::kWindows && path.size() >= 3 && path[0] == '/' &&
      std::isalpha(static_cast<unsigned char>(path[1])) && path[2] == ':') {
    // Tested after decoding, so "/c%3A/x" is "/c:/x" by now and loses its slash too.
    path.erase(0, 1);
  }
  return path;
}

}  // namespace quorvane::lsp
