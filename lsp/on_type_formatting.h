#pragma once

#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "format/style.h"
#include "lsp/document_store.h"
#include "lsp/line_edits.h"

namespace quorvane::lsp {

// The characters after which the editor asks: Enter, and the last letter
// of each closing or dividing keyword of either dialect (ENDIF, ELSE, NEXT,
// ENDDO, ENDCASE, CASE, OTHERWISE, END, ...), in both cases.
inline constexpr std::string_view kOnTypeFirstTrigger = "\n";
nlohmann::json OnTypeMoreTriggers();

// The edits that re-indent as a run would the lines (as a run reads them)
// the character `typed` just finished at `position`: after Enter, the line it ended and the new
// line the cursor stands on (the empty last line of the document too);
// after a letter, its line, when the letter ends the line's first word
// (typing further in a line leaves its start alone). A line keeps its start
// when the blocks stop at or before it; a stop after it (a block the user
// has yet to close) does not matter.
std::vector<TextEdit> OnTypeEdits(const Document& document, const format::Style& style, Position position,
                                  std::string_view typed, PositionEncoding encoding);

}  // namespace quorvane::lsp
