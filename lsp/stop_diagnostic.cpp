/*
 * Turns a stop of the engine into the JSON of one diagnostic. The document is split into lines,
 * the stop's line number picks one, and a range is found on it by searching for the keyword as a
 * whole word. Byte offsets of that range then become positions in the client's encoding. The
 * block's opening line takes the same path without a keyword.
 */
#include "lsp/stop_diagnostic.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "lsp/line_edits.h"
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
    // A match inside a longer word is passed over: IF in ENDIF starts at 3, after the word byte D.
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

// The range of the line of the program numbered `number` (from 1, clamped)
// over `keyword` where it spells it, else over its text after its blanks.
nlohmann::json RangeAt(const Document& document, const std::vector<std::string_view>& lines, std::size_t number,
                       std::string_view keyword, PositionEncoding encoding) {
  const std::string_view text = document.text();
  // With no lines at all, this empty view at the text's end keeps the pointer subtraction below
  // valid.
  std::string_view line = text.substr(text.size());
  // Both 0 and 1 give the first line; 9 in a program of three gives index 2, the last.
  if (!lines.empty()) line = lines[std::min(number == 0 ? 0 : number - 1, lines.size() - 1)];
  std::size_t begin = FindWord(line, keyword);
  std::size_t end = begin + keyword.size();
  // An empty keyword lands here too, and the wrapped `end` is replaced. A line of blanks alone
  // gives an empty range at its end.
  if (begin == std::string_view::npos) {
    begin = 0;
    while (begin < line.size() && static_cast<unsigned char>(line[begin]) <= 32) ++begin;
    end = line.size();
  }
  // Holds only while each line is a view into the document's own text, not a copy.
  const auto offset = static_cast<std::size_t>(line.data() - text.data());
  Document::PositionCursor cursor(document, encoding);
  const Position start = cursor.At(offset + begin);
  const Position stop = cursor.At(offset + end);
  return {{"start", {{"line", start.line}, {"character", start.character}}},
          {"end", {{"line", stop.line}, {"character", stop.character}}}};
}

}  // namespace

nlohmann::json StopDiagnostic(const std::string& uri, const Document& document, const session::EngineStop& stop,
                              PositionEncoding encoding) {
  const std::vector<std::string_view> lines = ProgramLines(document);
  nlohmann::json diagnostic = {{"range", RangeAt(document, lines, stop.line_number, stop.keyword, encoding)},
                               {"severity", 1},
                               {"source", "quorvane"},
                               {"message", stop.explanation}};
  // An opening line of 0 adds nothing, nor does one equal to the stop's line.
  if (stop.opened_line != 0 && stop.opened_line != stop.line_number) {
    diagnostic["relatedInformation"] = nlohmann::json::array(
        {{{"location", {{"uri", uri}, {"range", RangeAt(document, lines, stop.opened_line, {}, encoding)}}},
          {"message", "the block opens here"}}});
  }
  return diagnostic;
}

}  // namespace quorvane::lsp
