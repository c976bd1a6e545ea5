#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/line_edits.h"

namespace quorvane::lsp {

// The body of a formatting request's answer, its result the edits, written
// straight as JSON text: a big document's edits would take many times their
// size as a tree of JSON values.
std::string EditsAnswerBody(const nlohmann::json& id, const std::vector<TextEdit>& edits);

}  // namespace quorvane::lsp
