/*
 * Takes a program from memory or from a file through a ReformatEngine in two phases. First a
 * LineReader feeds the lines to the engine, which advances the indent state and may record a stop.
 * Then, if there was no stop, the engine lays the lines out into a sink that keeps the text,
 * passes it on or only compares it with the old bytes. The line end for writing comes from the
 * reading, so it is known only between the phases. Shortage of memory during reading is a flag on
 * the engine, turned into std::bad_alloc here.
 */
#include "session/reformat_text.h"

#include <new>

#include "files/compare_line_sink.h"
#include "files/line_reader.h"
#include "files/memory_line_sink.h"
#include "session/run_styles.h"

namespace quorvane::session {

// The reader lives only for this call, so the engine must have finished reading when it returns.
// Callers look at engine.stop() themselves: a stop is no exception and does not change the value
// returned.
files::LineEnd ReadBytesInto(ReformatEngine& engine, std::string_view bytes, files::LineEnds line_ends,
                             rules::IndentState& state) {
  files::LineReader reader;
  reader.SetLineEnds(line_ends);
  reader.OpenBytesForReading(bytes);
  engine.Read(reader, bytes.size(), state, [](std::size_t) {});
  reader.CloseFile();
  // Tested before the caller can look at stop() or lay anything out, so that a partly read program
  // is never taken for a whole one.
  if (engine.out_of_space()) throw std::bad_alloc();
  return reader.FirstLineEnd();
}

// For 1,000,000 bytes this gives 1,000,000 + 250,000 + 16,777,216 = 18,027,216. The fixed part
// lets a tiny but deeply nested program grow many times over.
std::size_t HeldTextLimit(std::size_t bytes) { return bytes + bytes / 4 + (std::size_t{16} << 20); }

namespace {

// Reads `bytes` into the engine and notes in `result` what the reading
// tells (an LF text read as one line, a stop); gives the line end the new
// text is written with, or none after a stop.
std::optional<files::LineEnd> ReadForLayout(ReformatEngine& engine, std::string_view bytes, files::LineEnds line_ends,
                                            rules::IndentState& state, ReformatResult& result) {
  const files::LineEnd first_line_end = ReadBytesInto(engine, bytes, line_ends, state);
  // Set before the stop is looked at, so a result with a stop carries it too. It can be true only
  // under the DOS rules, since under kUnix an LF ends a line.
  result.read_as_one_line = line_ends == files::LineEnds::kDos && engine.ReadAsOneLineWithLineFeeds();
  if (engine.stop()) {
    result.stop = engine.stop();
    return std::nullopt;
  }
  return ReformatEngine::WrittenLineEnd(line_ends, first_line_end);
}

// Expects a fresh engine, as each ReformatText makes one for its call. The state has already been
// advanced by the reading when a stop or HeldTextTooBig ends the work.
ReformatResult ReformatWith(ReformatEngine& engine, std::string_view bytes, files::LineEnds line_ends,
                            rules::IndentState& state, NewText new_text) {
  ReformatResult result;
  const std::optional<files::LineEnd> read = ReadForLayout(engine, bytes, line_ends, state, result);
  if (!read) return result;
  const files::LineEnd written_end = *read;
  if (new_text == NewText::kComparedOnly) {
    files::CompareLineSink comparison;
    comparison.SetWrittenLineEnd(written_end);
    comparison.OpenForComparingBytes(bytes);
    // May end at the first difference, which settles the verdict; result.text stays empty on this
    // path.
    engine.LayOutWhileSame(comparison, [](std::size_t) {});
    comparison.CloseFile();
    result.changes = comparison.Differs();
    return result;
  }
  // The size depends on the line end, CR LF taking two bytes a line and LF one, so it can be asked
  // only once the reading has settled which is written.
  const std::size_t size = engine.LaidOutSize(written_end);
  if (size > HeldTextLimit(bytes.size())) throw HeldTextTooBig();
  // Reserved in one piece, so the text does not hold an old and a new buffer together while it
  // grows.
  result.text.reserve(size);
  files::MemoryLineSink writer(result.text);
  writer.SetWrittenLineEnd(written_end);
  engine.LayOut(writer, [](std::size_t) {});
  writer.CloseFile();
  result.changes = result.text != bytes;
  return result;
}

}  // namespace

ReformatResult ReformatText(std::string_view bytes, files::LineEnds line_ends, rules::IndentState& state,
                            rules::Dialect dialect, NewText new_text) {
  ReformatEngine engine(dialect);
  return ReformatWith(engine, bytes, line_ends, state, new_text);
}

ReformatResult ReformatText(std::string_view bytes, const format::Style& style, rules::IndentState& state,
                            NewText new_text) {
  ReformatEngine engine(style);
  return ReformatWith(engine, bytes, LineEndsOf(style), state, new_text);
}

ReformatResult ReformatTextInto(std::string& bytes, const format::Style& style, rules::IndentState& state,
                                files::LineSink& sink) {
  ReformatEngine engine(style);
  const files::LineEnds line_ends = LineEndsOf(style);
  // Taken before the swap below empties the string; the limit would otherwise be worked out for a
  // program of 0 bytes.
  const std::size_t program_size = bytes.size();
  ReformatResult result;
  const std::optional<files::LineEnd> read = ReadForLayout(engine, bytes, line_ends, state, result);
  // Swapping with a temporary gives the buffer back, where clear() could keep its capacity. The
  // caller's string is therefore empty after a stop or HeldTextTooBig as well, but still whole if
  // the reading itself ran out of memory.
  std::string().swap(bytes);  // the engine holds the lines now
  if (!read) return result;
  const files::LineEnd written_end = *read;
  // The same bound as a text held in memory: what passes it stops before a byte is written.
  if (engine.LaidOutSize(written_end) > HeldTextLimit(program_size)) throw HeldTextTooBig();
  sink.SetWrittenLineEnd(written_end);
  engine.LayOut(sink, [](std::size_t) {});
  sink.CloseFile();
  return result;
}

platform::HostError CompareFileWithReformat(platform::HostFileSystem& files, const std::string& name,
                                            files::LineEnds line_ends, rules::IndentState& state,
                                            rules::Dialect dialect, platform::FileStamp& stamp,
                                            ReformatResult& result) {
  format::Style style = format::DefaultStyle(dialect);
  // Replaces the default style's own line end, so that LineEndsOf in the overload below gives back
  // the line ends asked for here.
  style.end_of_line = line_ends == files::LineEnds::kUnix ? format::LineEndStyle::kLf : format::LineEndStyle::kCrLf;
  return CompareFileWithReformat(files, name, style, state, stamp, result);
}

platform::HostError CompareFileWithReformat(platform::HostFileSystem& files, const std::string& name,
                                            const format::Style& style, rules::IndentState& state,
                                            platform::FileStamp& stamp, ReformatResult& result) {
  const files::LineEnds line_ends = LineEndsOf(style);
  // The file as it is now; the reading and the comparison must meet it so.
  platform::FileIdentity identity;
  {
    platform::FileHandle handle;
    // On this return neither `stamp` nor `result` has been touched, so the caller must test the
    // error before it reads them.
    if (const platform::HostError error = files.OpenForReading(name, handle)) return error;
    platform::HostError error = files.GetStamp(handle, stamp);
    // Stamp and identity come from one open handle, so both describe the same file even if the
    // name is given to another in between.
    if (!error) error = files.GetIdentity(handle, identity);
    const platform::HostError closed = files.Close(handle);
    // The handle is closed whatever the two queries gave. Their error comes before a failed close,
    // being the earlier cause.
    if (error || closed) return error ? error : closed;
  }
  ReformatEngine engine(style);
  files::LineReader reader(files);
  reader.SetLineEnds(line_ends);
  reader.OpenForReading(name, &identity);
  engine.Read(reader, static_cast<std::size_t>(identity.size), state, [](std::size_t) {});
  reader.CloseFile();
  if (engine.out_of_space()) throw std::bad_alloc();

  // Cleared because the caller may pass the same object for file after file; a stop or a `changes`
  // from the last one would otherwise remain.
  result = ReformatResult{};
  result.read_as_one_line = line_ends == files::LineEnds::kDos && engine.ReadAsOneLineWithLineFeeds();
  if (engine.stop()) {
    result.stop = engine.stop();
    // Unbalanced blocks are not a host error: the caller gets success here and must look at
    // result.stop before it trusts result.changes.
    return {};
  }
  files::CompareLineSink comparison(files);
  comparison.SetWrittenLineEnd(ReformatEngine::WrittenLineEnd(line_ends, reader.FirstLineEnd()));
  comparison.OpenForComparing(name, identity, reader.WholeFileHeld(identity));
  engine.LayOutWhileSame(comparison, [](std::size_t) {});
  comparison.CloseFile();
  result.changes = comparison.Differs();
  return {};
}

}  // namespace quorvane::session
