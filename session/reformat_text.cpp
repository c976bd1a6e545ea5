#include "session/reformat_text.h"

#include <new>

#include "files/memory_line_sink.h"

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
  result.text.reserve(bytes.size() + bytes.size() / 4);
  files::MemoryLineSink writer(result.text);
  writer.SetWrittenLineEnd(ReformatEngine::WrittenLineEnd(line_ends, first_line_end));
  engine.LayOut(writer, [](std::size_t) {});
  writer.CloseFile();
  return result;
}

}  // namespace quorvane::session
