#include "session/reformat_text.h"

namespace quorvane::session {

ReformatResult ReformatText(std::string_view bytes, files::LineEnds line_ends, rules::IndentState& state,
                            rules::Dialect dialect) {
  files::TextFile reader;
  reader.SetLineEnds(line_ends);
  reader.OpenBytesForReading(bytes);
  ReformatEngine engine(dialect);
  engine.Read(reader, bytes.size(), state, [](std::size_t) {});
  reader.CloseFile();

  ReformatResult result;
  result.read_as_one_line = line_ends == files::LineEnds::kDos && engine.ReadAsOneLineWithLineFeeds();
  if (engine.out_of_space()) throw std::bad_alloc();
  if (engine.stop()) {
    result.stop = engine.stop();
    return result;
  }
  files::TextFile writer;
  writer.SetWrittenLineEnd(ReformatEngine::WrittenLineEnd(line_ends, reader.FirstLineEnd()));
  result.text.reserve(bytes.size() + bytes.size() / 4);
  writer.OpenMemoryForWriting(result.text);
  engine.LayOut(writer, false, [](std::size_t) {});
  writer.CloseFile();
  return result;
}

}  // namespace quorvane::session
