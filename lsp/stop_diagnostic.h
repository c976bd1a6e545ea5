#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "lsp/document_store.h"
#include "session/reformat_engine.h"

namespace quorvane::lsp {

// A stop as the protocol's Diagnostic: an Error at the stop's line, over its
// keyword where the line spells it so (else over the line's text after its
// blanks), with the run's plain words as its message; where the words name
// another line, the block's opening, `relatedInformation` points at that
// line of `uri` too. Lines are counted as a run counts them.
nlohmann::json StopDiagnostic(const std::string& uri, const Document& document, const session::EngineStop& stop,
                              PositionEncoding encoding);

}  // namespace quorvane::lsp
