#pragma once

#include <string_view>

namespace quorvane::files {

// Whether `name` matches `mask`, where "*" stands for any run of characters
// (none included) and "?" for exactly one. Letters match without regard to
// case (ASCII only), so "*.prg" takes report.prg, REPORT.PRG and Report.Prg,
// but not report.prgx.
bool MatchesWildcard(std::string_view mask, std::string_view name);

}  // namespace quorvane::files
