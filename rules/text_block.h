#pragma once

#include <string_view>

namespace quorvane::rules {

// The lines between TEXT and ENDTEXT are printed by the program as they are
// written, so they keep their bytes under every set of rules. These two
// tests find the ends of such a block; they take a line without its leading
// blanks. A TEXT line begins a kept block only when a later line ends it;
// the caller looks for that line.

// The first word is TEXT, in any case, alone or followed by blanks and more
// words ("TEXT", "text TO cVar NOSHOW"); a trailing comment may follow.
// "TEXTO = 1" and "TEXT := x" are ordinary lines.
bool BeginsTextBlock(std::string_view line);

// The first word is ENDTEXT, or a cut of it to four letters or more (ENDT),
// in any case, and is no name (not followed by an assignment or a send).
bool EndsTextBlock(std::string_view line);

}  // namespace quorvane::rules
