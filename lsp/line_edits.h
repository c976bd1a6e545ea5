#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/document_store.h"
#include "rules/dialect.h"
#include "session/reformat_engine.h"
#include "session/reformat_line_starts.h"

namespace quorvane::lsp {

// One change at the start of one line. The bytes it replaces and puts are
// ASCII (the leading blanks, bytes 0 to 32, and a leading "@" with the
// blank after it), so its characters are the same in every position
// encoding.
struct LineEdit {
  std::size_t line = 0;
  std::size_t start_character = 0;
  std::size_t end_character = 0;
  std::string new_text;
  friend bool operator==(const LineEdit&, const LineEdit&) = default;
};

struct LineEditsResult {
  std::vector<LineEdit> edits;           // in line order; none on a stop
  std::optional<session::EngineStop> stop;
};

// The edit that gives `line` (line `index`) the start `start`: the part of
// its start that differs; none when it has that start.
std::optional<LineEdit> LineStartEdit(std::size_t index, std::string_view line, const session::LineStart& start);

// The lines a run reads of a document: all but the empty last one after
// the last line end (an empty document has none).
std::size_t LinesRead(const Document& document);

// The edits that give lines `first` to `last` (counted from 0, clamped to
// the document) the start a run gives them, their depth found from the
// whole document: for each line that changes, one edit of the differing part
// of its start, nothing else: never its line end, never its text after the
// start. Bytes a run would drop rather than re-indent stay: a NUL within a
// line, and the lines from a Ctrl-Z on, which the re-indent does not read.
// CaseOpenFlag starts clear. Throws std::bad_alloc when it does not fit in
// memory.
LineEditsResult FormattingEdits(const Document& document, rules::Dialect dialect, std::size_t first = 0,
                                std::size_t last = static_cast<std::size_t>(-1));

// Where the blocks of a document do not balance, if they do not.
std::optional<session::EngineStop> FindStop(const Document& document, rules::Dialect dialect);

}  // namespace quorvane::lsp
