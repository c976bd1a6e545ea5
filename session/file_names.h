#pragma once

#include <string>
#include <string_view>

namespace quorvane::session {

// The name shown for a found name: upper-cased, blanks (0 to 32) stripped at both ends.
std::string PreparedName(std::string_view found_name);

// The backup name of a found name: its last three characters replaced by BAK,
// each letter in the case of the one it replaces (report.prg gives report.bak,
// Report.Prg gives Report.Bak), so sources differing only in case never share
// a backup.
std::string BackupName(std::string_view found_name);

}  // namespace quorvane::session
