#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "lsp/document_store.h"
#include "rules/dialect.h"

namespace quorvane::lsp {

// The quick fixes of a document's stop, when the stop's line lies in lines
// `first` to `last`: the protocol's CodeAction[], each with the stop's
// diagnostic and a WorkspaceEdit of one change. Two kinds:
// - remove the closer the stop is at (a line that holds no ";", whose
//   statements the removal would take with it),
// - change it into the closer of the block the rules had open at the stop
//   (a line that holds that one word, and perhaps a comment), and
// - insert the closer of the block the rules had open at the stop (ENDDO
//   for its DO WHILE), on a line of its own after the last line of the
//   block's body that is not blank: before the line that stopped, or at the
//   end of the program for a block left open; with the opening line's
//   blanks, in its case.
// Each is tried on the text first: a fix is offered when the program then
// stops no more, or, when none of them does that, when it stops further on
// (a program with another fault after this one). Empty when there is no
// stop.
nlohmann::json StopCodeActions(const Document& document, const std::string& uri, rules::Dialect dialect,
                               PositionEncoding encoding, std::size_t first, std::size_t last);

}  // namespace quorvane::lsp
