#include "session/reformat_text.h"

#include <new>

namespace quorvane::session {

files::LineEnd ReadBytesInto(ReformatEngine& engine, std::string_view bytes, files::LineEnds line_ends,
                             rules::IndentState& state) {
  files::LineReader reader;
  reader.SetLineEnds(line_ends);
  reader.OpenBytesForReading(bytes);
  engine.Read(reader, bytes.size(), state, [](std::size_t) {});
  reader.CloseFile();
  if (engine.out_of_space()) throw std::bad_alloc();
  return reader.FirstLineEnd();
}

ReformatResult ReformatText(std::string_view bytes, files::LineEnds line_ends, rules::IndentState& state,
                            rules::Dialect dialect) {
  ReformatEngine engine(dialect);
  const files::LineEnd first_line_end = ReadBytesInto(engine, bytes, line_ends, state);

  ReformatResult result;
  result.read_as_one_line = line_ends == files::LineEnds::kDos && engine.ReadAsOneLineWithLineFeeds();
  if (engine.stop()) {
    result.stop = engine.stop();
    return result;
  }
  files::TextFile writer;
  writer.SetWrittenLineEnd(ReformatEngine::WrittenLineEnd(line_ends, first_line_end));
  result.text.reserve(bytes.size() + bytes.size() / 4);
  writer.OpenMemoryForWriting(result.text);
  engine.LayOut(writer, false, [](std::size_t) {});
  writer.CloseFile();
  return result;
}

}  // namespace quorvane::session
