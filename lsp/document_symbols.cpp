#include "lsp/document_symbols.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "format/style.h"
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
  std::size_t line = 0;  // the program's, from 0: children go in the order of their lines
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

// The symbol of the routine or class whose keyword `row` begins line
// `index`, its range from that line to `end_line`.
Symbol SymbolOf(const Document& document, const DocumentOutline& outline, const rules::KeywordRow& row,
                std::size_t index, std::size_t end_line, PositionEncoding encoding) {
  const std::string_view line = outline.lines[index];
  const std::size_t offset = outline.OffsetOf(document, index);
  const auto [begin, length] = NameAfter(line, row);
  Symbol symbol;
  symbol.line = index;
  symbol.detail = rules::SpelledKeyword(row);
  symbol.name = length > 0 ? std::string(line.substr(begin, length)) : symbol.detail;
  symbol.range = RangeJson(document, offset, outline.OffsetOf(document, end_line) + outline.lines[end_line].size(),
                           encoding);
  const std::size_t name_begin = length > 0 ? begin : rules::SkipBlanks(line, 0);
  const std::size_t name_end = length > 0 ? begin + length : line.size();
  symbol.selection = RangeJson(document, offset + name_begin, offset + name_end, encoding);
  return symbol;
}

// The METHOD declarations in the body of the class `span` (Harbour's
// "METHOD New() CONSTRUCTOR", Xbase++'s "CLASS METHOD Init"): the lines
// whose statement begins with METHOD and that stand straight in the class,
// one level in from its line, not in a "/* */" comment that begins a line
// nor a continued statement deeper in. The rules take them for ordinary lines of the class, so the
// outline holds no span for them.
std::vector<Symbol> MethodDeclarations(const Document& document, const DocumentOutline& outline,
                                       const rules::OutlineSpan& span, std::size_t end_line,
                                       PositionEncoding encoding) {
  std::vector<Symbol> methods;
  const std::vector<format::LineStart>& starts = outline.starts.lines;
  if (span.first >= starts.size()) return methods;
  const std::size_t body_blanks = starts[span.first].blanks + static_cast<std::size_t>(
                                                                  format::DefaultStyle(rules::Dialect::kXbase).unit.width);
  const std::size_t last = span.closer != rules::OutlineSpan::kOpen ? span.closer : end_line + 1;
  bool in_comment = false;  // a "/*" that began a line before has not closed yet
  for (std::size_t index = span.first + 1; index < last && index < starts.size(); ++index) {
    const std::string_view line = outline.lines[index];
    std::size_t pos = 0;
    if (in_comment) {
      pos = rules::CommentCloseEnd(line, 0);
      if (pos == std::string_view::npos) continue;
      in_comment = false;
    }
    pos = rules::SkipBlanksAndComments(line, pos, in_comment);
    if (in_comment || starts[index].kept || starts[index].blanks != body_blanks) continue;
    const std::string_view statement = line.substr(pos);
    if (!rules::MayBeginKeyword(statement)) continue;
    const rules::KeywordMatch match = rules::MatchKeyword(statement);
    if (match.count == 0 || match.rows[0]->role != rules::KeywordRole::kMethod) continue;
    Symbol method = SymbolOf(document, outline, *match.rows[0], index, index, encoding);
    method.kind = kMethodSymbol;
    methods.push_back(std::move(method));
  }
  return methods;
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
    const std::size_t end_line = outline.End(span);
    Symbol symbol = SymbolOf(document, outline, *span.opener, span.first, end_line, encoding);
    const bool inside = in_class && span.first <= class_end;
    if (span.kind == Kind::kClass) {
      symbol.kind = kClassSymbol;
      symbol.children = MethodDeclarations(document, outline, span, end_line, encoding);
    } else if (span.opener->role == rules::KeywordRole::kMethod || inside) {
      symbol.kind = kMethodSymbol;
    }
    if (inside) {
      std::vector<Symbol>& children = symbols.back().children;
      const auto after = std::find_if(children.begin(), children.end(),
                                      [&](const Symbol& child) { return child.line > symbol.line; });
      children.insert(after, std::move(symbol));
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
