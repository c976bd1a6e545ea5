#pragma once

#include <string>
#include <string_view>

namespace quorvane::files {

// The files a run makes beside a program besides its backup. Their names
// never match "*.prg", so a run never takes them for programs.

// The directory part of a name, "." when it has none.
std::string DirectoryOf(std::string_view name);

// A hidden name beside `backup` under which its new copy is written before
// it takes the backup's name: ".REPORT.BAK.quorvane-1", "-2", ... by attempt.
std::string TemporaryBackupName(std::string_view backup, int attempt);

// The mark that `source` is being rewritten: "REPORT.PRG.quorvane-rewrite".
std::string RewriteMarkerName(std::string_view source);

}  // namespace quorvane::files
