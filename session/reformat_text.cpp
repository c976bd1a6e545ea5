#include "session/reformat_text.h"

#include <span>
#include <vector>


namespace quorvane::session {
ReformatResult ReformatText(std::string_view bytes, files::LineEnds line_ends, IndentState& state) {
  files::TextFile reader;
  reader.SetLineEnds(line_ends);
  reader.SetDropLeadingBlanks(true);
  reader.OpenBytesForReading(bytes);
  std::vector<std::string> lines;
  while (!reader.AtEndOfFile()) {
    std::string& line = lines.emplace_back();
    reader.ReadLine(line);
    line.resize(StripBlanks(line, StripLeading));
  }
  reader.CloseFile();

  ReformatResult result;
  ApplyAtSignRule(lines);
  result.stop = IndentLines(lines, state);
  if (result.stop) {
    result.stop_keyword = lines[result.stop->line_number - 1].substr(0, result.stop->keyword.size());
    return result;
  }
  const std::string_view end =
      line_ends == files::LineEnds::kUnix && reader.FirstLineEnd() == files::LineEnd::kLf ? "\n" : "\r\n";
  for (const std::string& line : lines) {
    result.text += line;
    result.text += end;
  }
  return result;
}

}  // namespace quorvane::session
