#pragma once

#include <nlohmann/json.hpp>

#include "lsp/document_store.h"
#include "rules/dialect.h"

namespace quorvane::lsp {

// The protocol's FoldingRange[] of a document: every block, part of a block
// (IF up to its ELSE, the ELSE part up to the ENDIF), CASE arm, routine and
// class the rules see, from its opening line to the last line of its body,
// so that the closing keyword stays in sight; and every TEXT (or BEGINDUMP)
// block's kept lines with the line that begins them. A range of one line is
// left out. On a program that stops, the blocks up to the stop.
nlohmann::json FoldingRanges(const Document& document, rules::Dialect dialect);

}  // namespace quorvane::lsp
