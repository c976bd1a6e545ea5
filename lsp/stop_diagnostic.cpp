/*
 * Turns an engine stop into the JSON of a language server diagnostic. The stop's line is clamped
 * into the document, a whole-word search looks there for the keyword, and the byte range found, or
 * the line's text when the search fails, is converted to protocol positions in the client's
 * encoding.
 */
#include "lsp/stop_diagnostic.h"

#include <algorithm>
#include <string_view>

#include "platform/ascii_case.h"

namespace quorvane::lsp {
namespace {

bool IsWordByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Where `keyword` stands in `line` as a word of its own, in any case; npos for nowhere.
std::size_t FindWord(std::string_view line, std::string_view keyword) {
  if (keyword.empty() || keyword.size() > line.size()) return std::string_view::npos;
  for (std::size_t at = 0; at + keyword.size() <= line.size(); ++at) {
    // A match may not begin or end inside a longer word: IF is passed over in ENDIF and in IF_OK.
    if (at > 0 && IsWordByte(line[at - 1])) continue;
    const std::size_t end = at + keyword.size();
    if (end < line.size() && IsWordByte(line[end])) continue;
    if (std::equal(keyword.begin(), keyword.end(), line.begin() + static_cast<std::ptrdiff_t>(at),
                   [](char a, char b) { return platform::AsciiUpper(a) == platform::AsciiUpper(b); })) {
      return at;
    }
  }
  return std::string_view::npos;
}

}  // namespace

nlohmann::json StopDiagnostic(const Document& document, const session::EngineStop& stop,
                              PositionEncoding encoding) {
  // Line numbers count from 1, so 12 in a ten-line document gives index 9; 0 is caught before the
  // unsigned subtraction could wrap.
  const std::size_t line_index =
      std::min(stop.line_number == 0 ? 0 : stop.line_number - 1, document.line_count() - 1);
  const std::string_view line = document.Line(line_index);
  std::size_t begin = FindWord(line, stop.keyword);
  std::size_t end = begin + stop.keyword.size();
  if (begin == std::string_view::npos) {
    // On a line of blanks begin reaches the line's size, leaving an empty range at its end.
    begin = 0;
    while (begin < line.size() && static_cast<unsigned char>(line[begin]) <= 32) ++begin;
    end = line.size();
  }
  const auto position = [&](std::size_t byte) {
    return nlohmann::json{{"line", line_index}, {"character", document.CharacterAt(line_index, byte, encoding)}};
  };
  return {{"range", {{"start", position(begin)}, {"end", position(end)}}},
          {"severity", 1},
          {"source", "quorvane"},
          {"message", stop.explanation}};
}

}  // namespace quorvane::lsp
