/*
 * Draws the title screen from fixed texts, strictly from top to bottom: each row is reached by
 * ending the one before it, so the cursor must start at the top left. The backup choice swaps
 * texts but not the number of rows, which keeps everything below in place.
 */
#include "session/title_screen.h"

#include <quorvane_version.h>

#include <iterator>
#include <string_view>

namespace quorvane::session {
namespace {

// Column 41 to 78 of row 4.
constexpr std::string_view kHeadline = "Re-indents .PRG program files";

// Columns 9 to 78 of rows 5 to 9.
constexpr std::string_view kDescription[] = {
    "Every *.prg file of this directory is indented anew: three blanks",
    "for each open DO WHILE, IF / ELSE and DO CASE / CASE block, one",
    "blank after a leading @, and CR LF at the end of every line.",
    "Each file is first copied to a .BAK file that keeps its date and",
    "time, so the original text is always kept beside the new one.",
};
// The last two of them without backups.
constexpr std::string_view kNoBackupDescription[] = {
    "No .BAK file is made: a file that changes is written anew beside",
    "it and renamed over it, so it holds either text, whole.",
};

// Columns 45 to 65 of row 14.
constexpr std::string_view kBackupNote = "Backups: NAME.BAK";
constexpr std::string_view kNoBackupNote = "Backups: none";

// From column 50 of rows 16 to 18, at most 22 characters each.
constexpr std::string_view kLineEndNote[] = {
    "Files with LF-only",
    "line ends read as one",
    "line: convert first.",
};

constexpr int kHeadlineColumn = 41;
constexpr int kDescriptionColumn = 9;
// This column and the next lie right of column 31, clear of the progress window that shares their
// rows.
constexpr int kBackupNoteColumn = 45;
constexpr int kLineEndNoteColumn = 50;

}  // namespace

void DrawTitleScreen(Console& console, bool backups) {
  for (int row = 1; row <= 3; ++row) console.PrintText("", true);
  // The blanks and the name fill columns 1 to 19, which leaves 20 to 40 for the version before the
  // headline.
  console.PrintText("          Quorvane " QUORVANE_VERSION, false);
  console.TabToColumn(kHeadlineColumn);
  console.PrintText(kHeadline, true);
  for (std::size_t k = 0; k < std::size(kDescription); ++k) {
    // Here 5 - 2 = 3: rows 0 to 2 are shared, and without backups k = 3 and 4 take entries 0 and 1
    // of the other list. That list must not be the longer one, or the unsigned difference wraps.
    const std::size_t kept = std::size(kDescription) - std::size(kNoBackupDescription);
    console.TabToColumn(kDescriptionColumn);
    console.PrintText(backups || k < kept ? kDescription[k] : kNoBackupDescription[k - kept], true);
  }
  for (int row = 10; row <= 13; ++row) console.PrintText("", true);
  console.TabToColumn(kBackupNoteColumn);
  console.PrintText(backups ? kBackupNote : kNoBackupNote, true);
  console.PrintText("", true);
  for (std::string_view line : kLineEndNote) {
    console.TabToColumn(kLineEndNoteColumn);
    console.PrintText(line, true);
  }
}

}  // namespace quorvane::session
