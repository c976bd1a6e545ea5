#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorvane::session {

// The change from `before` to `after` as a unified diff of the file `path`,
// its name as the host gives it with '/' between directories ("--- a/PATH",
// "+++ b/PATH", quoted where a name needs it; hunks with three lines of
// context), as
// `diff -u` writes it and `patch -p1` and `git apply` take it. Lines are
// split at LF; a CR before it is part of the line. A re-indent keeps the
// lines of most programs, so lines are paired one to one when both sides
// have as many; otherwise (lone CR line ends, text after a Ctrl-Z, LF read
// as text) one hunk replaces the whole file. Empty when nothing changes.
std::string UnifiedDiff(std::string_view path, std::string_view before, std::string_view after);

// The same patch handed to `write` a piece at a time as it is made (pieces of
// a few hundred KiB, each ending with a line), for a patch written out
// without being held whole.
using PatchWrite = std::function<void(std::string_view piece)>;
void WriteUnifiedDiff(std::string_view path, std::string_view before, std::string_view after,
                      const PatchWrite& write);

}  // namespace quorvane::session
