#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "lsp/document_store.h"
#include "rules/dialect.h"

namespace quorvane::lsp {

// The routines and classes of a document as the rules see them (FUNCTION,
// PROCEDURE and their STATIC, INIT, EXIT forms, METHOD, CLASS, CREATE CLASS,
// DEFINE CLASS), each with the range from its line to its closer or the end
// of its body, and the name after its keyword as its selection range. With
// `hierarchical`, DocumentSymbol[], a class's routines its children;
// otherwise SymbolInformation[] with `uri`, a routine's class as its
// container. On a program that stops, those up to the stop.
nlohmann::json DocumentSymbols(const Document& document, const std::string& uri, rules::Dialect dialect,
                               PositionEncoding encoding, bool hierarchical);

}  // namespace quorvane::lsp
