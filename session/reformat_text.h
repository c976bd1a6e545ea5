#pragma once

#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "files/line_ends.h"
#include "format/style.h"
#include "platform/host_file_system.h"
#include "rules/dbase_rules.h"
#include "rules/dialect.h"
#include "session/reformat_engine.h"

namespace quorvane::session {

// A program in memory through the re-indent a run makes of a file: read by
// LineReader's rules for the line ends given (kDos: only CR ends a line, so
// an LF-only program is one line; kUnix: LF too), re-indented by the
// dialect's rules (with `state` carried in and out, as from file to file),
// and written back with CR LF, or, for kUnix, with its own first line end.
// Used by --check and the filter, so both give exactly the bytes a run under
// the same options would leave.
struct ReformatResult {
  std::string text;                 // the new bytes; empty on a stop, or when only compared
  std::optional<EngineStop> stop;   // where the blocks do not balance
  bool read_as_one_line = false;    // LF bytes in one line: Unix line ends read the DOS way
  bool changes = false;             // the new bytes differ from the old
};

// What ReformatText gives of the new bytes: all of them, or only whether
// they differ from the old, found as they are laid out, so that nothing
// the size of the new text is held.
enum class NewText { kKept, kComparedOnly };

// The most that a new text held in memory may take for a program of
// `bytes`: a quarter more than the program, and 16 MiB besides. Deep blocks
// make a text grow by three blanks a level on every line, so a program of
// a megabyte can ask for gigabytes; it stops at once instead.
std::size_t HeldTextLimit(std::size_t bytes);

// What ReformatText throws when the new text would pass HeldTextLimit: the
// program itself was read and balances, so a run (which writes its new text
// as it is made) would re-indent it.
struct HeldTextTooBig : std::bad_alloc {
  const char* what() const noexcept override { return "the new text is too big to hold in memory"; }
};

// Reads `bytes` into `engine` by the text-file layer's rules for
// `line_ends`, `state` carried in and out; gives the first line end read.
// Throws std::bad_alloc when the program does not fit in memory.
files::LineEnd ReadBytesInto(ReformatEngine& engine, std::string_view bytes, files::LineEnds line_ends,
                             rules::IndentState& state);

// Throws std::bad_alloc when the program does not fit in memory, or a new
// text to be kept would pass HeldTextLimit (found before any of it is made).
ReformatResult ReformatText(std::string_view bytes, files::LineEnds line_ends, rules::IndentState& state,
                            rules::Dialect dialect = rules::Dialect::kDbase, NewText new_text = NewText::kKept);

// The same laid out in `style`, its dialect's rules and its layout, read and
// written by its line ends: LF (as --unix: LF ends a line too, and the
// program keeps its own first line end) or CR LF (the DOS rules).
ReformatResult ReformatText(std::string_view bytes, const format::Style& style, rules::IndentState& state,
                            NewText new_text = NewText::kKept);
// The same with the new text laid out into `sink` as it is made, never held
// whole (the filter's standard output), nothing of it written on a stop.
// `bytes` is let go of once the engine has read it, so that the program and
// its new text are not held at once. result.text stays empty and
// result.changes unknown. Throws as ReformatText does, before anything is
// written to `sink`.
ReformatResult ReformatTextInto(std::string& bytes, const format::Style& style, rules::IndentState& state,
                                files::LineSink& sink);

// A program's file through the engine as a run reads it, and the layout
// compared with the file as a run compares it: the verdict of
// ReformatText's kComparedOnly without the program's bytes held, so that
// --check needs no more memory than a run. `stamp` gets the file's stamp
// (its names among it). Gives the host's refusal to open or look at the
// file; throws RunError where the reading or the comparison fails, and
// std::bad_alloc where the lines do not fit in memory.
platform::HostError CompareFileWithReformat(platform::HostFileSystem& files, const std::string& name,
                                            files::LineEnds line_ends, rules::IndentState& state,
                                            rules::Dialect dialect, platform::FileStamp& stamp,
                                            ReformatResult& result);
// The same laid out in `style`, read by its line ends.
platform::HostError CompareFileWithReformat(platform::HostFileSystem& files, const std::string& name,
                                            const format::Style& style, rules::IndentState& state,
                                            platform::FileStamp& stamp, ReformatResult& result);

}  // namespace quorvane::session
