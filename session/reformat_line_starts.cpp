#include "session/reformat_line_starts.h"

#include <string>

#include "session/reformat_text.h"

namespace quorvane::session {

LineStartsResult ReformatLineStarts(std::span<const std::string_view> lines, rules::IndentState& state,
                                    const format::Style& style, rules::BlockOutline* outline) {
  // Each line ended by LF, which the reader's Unix rules end a line at and
  // which no line given holds: an empty last line is read too.
  std::size_t size = 0;
  for (const std::string_view line : lines) size += line.size() + 1;
  std::string bytes;
  bytes.reserve(size);
  for (const std::string_view line : lines) {
    bytes.append(line);
    bytes.push_back('\n');
  }

  ReformatEngine engine(style);
  engine.SetOutline(outline);
  ReadBytesInto(engine, bytes, files::LineEnds::kUnix, state);

  LineStartsResult result;
  result.stop = engine.stop();
  const std::size_t count = result.stop ? engine.lines_settled() : engine.line_count();
  result.lines.reserve(count);
  engine.ForEachLineStart([&](const LineStart& start) {
    if (result.lines.size() < count) result.lines.push_back(start);
  });
  return result;
}

}  // namespace quorvane::session
