/*
 * Derives two names from a found file name: one in upper case without outer blanks, and the
 * backup's.
 */
#include "session/file_names.h"

#include <algorithm>

#include "platform/ascii_case.h"
#include "rules/dbase_rules.h"

namespace quorvane::session {

std::string PreparedName(std::string_view found_name) {
  std::string name(found_name);
  rules::UpperCaseInPlace(name);
  name.resize(rules::StripBlanks(name, rules::StripLeading | rules::StripTrailing));
  return name;
}

std::string BackupName(std::string_view found_name) {
  static constexpr std::string_view kExtension = "BAK";
  std::string name(found_name);
  const std::size_t start = name.size() - std::min(kExtension.size(), name.size());
  // Overwrites the last three characters, each keeping its case: "Menu.Prg" gives "Menu.Bak".
  // Anything but a lower-case letter gets a capital.
  for (std::size_t i = 0; start + i < name.size(); ++i) {
    char& c = name[start + i];
    c = platform::IsAsciiLower(c) ? platform::AsciiLower(kExtension[i]) : kExtension[i];
  }
  return name;
}

}  // namespace quorvane::session
