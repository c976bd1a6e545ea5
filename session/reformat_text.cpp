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

std::size_t HeldTextLimit(std::size_t bytes) { return bytes + bytes / 4 + (std::size_t{16} << 20); }

ReformatResult ReformatText(std::string_view bytes, files::LineEnds line_ends, rules::IndentState& state,
                            rules::Dialect dialect, NewText new_text) {
  ReformatEngine engine(dialect);
  const files::LineEnd first_line_end = ReadBytesInto(engine, bytes, line_ends, state);

  ReformatResult result;
  result.read_as_one_line = line_ends == files::LineEnds::kDos && engine.ReadAsOneLineWithLineFeeds();
  if (engine.stop()) {
    result.stop = engine.stop();
    return result;
  }
  files::TextFile writer;
  const files::LineEnd written_end = ReformatEngine::WrittenLineEnd(line_ends, first_line_end);
  writer.SetWrittenLineEnd(written_end);
  if (new_text == NewText::kComparedOnly) {
    writer.OpenForComparing({}, {}, bytes);
    engine.LayOut(writer, true, [](std::size_t) {});
    writer.CloseFile();
    result.changes = writer.Differs();
    return result;
  }
  const std::size_t size = engine.LaidOutSize(written_end);
  if (size > HeldTextLimit(bytes.size())) throw std::bad_alloc();
  result.text.reserve(size);
  writer.OpenMemoryForWriting(result.text);
  engine.LayOut(writer, false, [](std::size_t) {});
  writer.CloseFile();
  result.changes = result.text != bytes;
  return result;
}

}  // namespace quorvane::session
