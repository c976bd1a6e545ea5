#include "lsp/document_symbols.h"

#include <cstddef>
#include <string_view>
#include <vector>

#include "lsp/document_outline.h"
#include "rules/xbase_keywords.h"
#include "rules/xbase_scan.h"

namespace quorvane::lsp {
namespace {

using nlohmann::json;

// The protocol's SymbolKind numbers.
constexpr int kClassSymbol = 5;
constexpr int kMethodSymbol = 6;
constexpr int kFunctionSymbol = 12;

struct Symbol {
  std::string name;
  std::string detail;  // the keyword: "STATIC FUNCTION"
  int kind = kFunctionSymbol;
  json range;
  json selection;
  std::vector<Symbol> children;
};

// Where the name after the keyword `row` stands in `line` (its words may be
// cut to four letters), and how long it is: the bytes of a name, with "."
// and ":" inside one (Visual FoxPro's "Form1.Click", Xbase++'s "Cls:Method").
std::pair<std::size_t, std::size_t> NameAfter(std::string_view line, const rules::KeywordRow& row) {
  std::size_t pos = rules::SkipBlanks(line, 0);
  pos = rules::WordEnd(line, pos);
  if (!row.second.empty()) pos = rules::WordEnd(line, rules::SkipBlanks(line, pos));
  const std::size_t begin = rules::SkipBlanks(line, pos);
  std::size_t end = rules::WordEnd(line, begin);
  while (end > begin && end + 1 < line.size() && (line[end] == '.' || line[end] == ':') &&
         rules::IsWordByte(line[end + 1])) {
    end = rules::WordEnd(line, end + 1);
  }
  return {begin, end - begin};
}

// The range of the text's bytes `begin` to `end` in the editor's positions.
json RangeJson(const Document& document, std::size_t begin, std::size_t end, PositionEncoding encoding) {
  const Position from = PositionOfOffset(document, begin, encoding);
  const Position to = PositionOfOffset(document, end, encoding);
  return {{"start", {{"line", from.line}, {"character", from.character}}},
          {"end", {{"line", to.line}, {"character", to.character}}}};
}

json SymbolJson(const Symbol& symbol) {
  json children = json::array();
  for (const Symbol& child : symbol.children) children.push_back(SymbolJson(child));
  return {{"name", symbol.name},     {"detail", symbol.detail},       {"kind", symbol.kind},
          {"range", symbol.range},   {"selectionRange", symbol.selection}, {"children", std::move(children)}};
}

}  // namespace

json DocumentSymbols(const Document& document, const std::string& uri, rules::Dialect dialect,
                     PositionEncoding encoding, bool hierarchical) {
  const DocumentOutline outline = OutlineOf(document, dialect);
  std::vector<Symbol> symbols;
  std::size_t class_end = 0;  // the last line of the class the routines are in, while in one
  bool in_class = false;
  for (const rules::OutlineSpan& span : outline.spans) {
    using Kind = rules::OutlineSpan::Kind;
    if ((span.kind != Kind::kRoutine && span.kind != Kind::kClass) || span.opener == nullptr) continue;
    const std::string_view line = outline.lines[span.first];
    const std::size_t offset = outline.OffsetOf(document, span.first);
    const auto [begin, length] = NameAfter(line, *span.opener);
    const std::size_t end_line = outline.End(span);
    Symbol symbol;
    symbol.detail = rules::SpelledKeyword(*span.opener);
    symbol.name = length > 0 ? std::string(line.substr(begin, length)) : symbol.detail;
    const bool inside = in_class && span.first <= class_end;
    if (span.kind == Kind::kClass) {
      symbol.kind = kClassSymbol;
    } else if (span.opener->role == rules::KeywordRole::kMethod || inside) {
      symbol.kind = kMethodSymbol;
    }
    symbol.range = RangeJson(document, offset, outline.OffsetOf(document, end_line) + outline.lines[end_line].size(),
                             encoding);
    const std::size_t name_begin = length > 0 ? begin : rules::SkipBlanks(line, 0);
    const std::size_t name_end = length > 0 ? begin + length : line.size();
    symbol.selection = RangeJson(document, offset + name_begin, offset + name_end, encoding);
    if (inside) {
      symbols.back().children.push_back(std::move(symbol));
      continue;
    }
    in_class = span.kind == Kind::kClass;
    class_end = end_line;
    symbols.push_back(std::move(symbol));
  }

  json result = json::array();
  for (const Symbol& symbol : symbols) {
    if (hierarchical) {
      result.push_back(SymbolJson(symbol));
      continue;
    }
    const auto information = [&](const Symbol& each, const std::string* container) {
      json item = {{"name", each.name}, {"kind", each.kind}, {"location", {{"uri", uri}, {"range", each.range}}}};
      if (container != nullptr) item["containerName"] = *container;
      result.push_back(std::move(item));
    };
    information(symbol, nullptr);
    for (const Symbol& child : symbol.children) information(child, &symbol.name);
  }
  return result;
}

}  // namespace quorvane::lsp
