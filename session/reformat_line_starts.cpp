#include "session/reformat_line_starts.h"

#include <string>

#include "session/reformat_text.h"

namespace quorvane::session {

LineStartsResult ReformatLineStarts(std::span<const std::string_view> lines, rules::IndentState& state,
                                    rules::Dialect dialect, rules::BlockOutline* outline) {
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

  ReformatEngine engine(dialect);
  engine.SetOutline(outline);
  ReadBytesInto(engine, bytes, files::LineEnds::kUnix, state);

  LineStartsResult result;
  result.stop = engine.stop();
  const std::size_t count = result.stop ? engine.lines_settled() : engine.line_count();
  result.lines.reserve(count);
  engine.ForEachLineStart([&](std::size_t blanks, bool blank_after_at, bool kept) {
    if (result.lines.size() < count) result.lines.push_back({blanks, blank_after_at, kept});
  });
  return result;
}

}  // namespace quorvane::session
