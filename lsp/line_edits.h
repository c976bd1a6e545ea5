#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/style.h"
#include "lsp/document_store.h"
#include "rules/dialect.h"
#include "session/reformat_engine.h"
#include "session/reformat_line_starts.h"

namespace quorvane::lsp {

// One change of the document, its positions as the editor counts them.
struct TextEdit {
  Position start;
  Position end;
  std::string new_text;
  friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

struct LineEditsResult {
  std::vector<TextEdit> edits;  // in order, none overlapping; none on a stop
  std::optional<session::EngineStop> stop;
};

// The change of one line's start, as byte offsets in the document's text.
struct StartChange {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string new_text;
};

// The change that gives `line` (a view into `text`) the start `start`: the
// part of its start that differs; none when it has that start.
std::optional<StartChange> StartChangeOf(std::string_view text, std::string_view line,
                                         const session::LineStart& start);

// The lines of a document as a run reads them: an LF, a CR LF and a lone CR
// each end one, wherever the editor's own lines end. All but the empty
// last one after the last line end (an empty document has none).
std::vector<std::string_view> ProgramLines(const Document& document);

// The edits that give the program's lines that begin within the editor's
// lines `first` to `last` (counted from 0, clamped to the document) the
// start a run gives them, their depth found from the whole document. A line
// that changes changes only in the differing part of its start; one edit
// covers each run of consecutive lines that change, what lies between their
// starts put back as it is, except where a CR lies between them (a client
// may rewrite a CR it is given), which ends the run. Bytes a run would drop
// rather than re-indent stay: a NUL within a line, and the lines from a
// Ctrl-Z on, which the re-indent does not read. CaseOpenFlag starts clear.
// Throws std::bad_alloc when it does not fit in memory.
LineEditsResult FormattingEdits(const Document& document, const format::Style& style, PositionEncoding encoding,
                                std::size_t first = 0, std::size_t last = static_cast<std::size_t>(-1));
// The same in the default style of `dialect`.
inline LineEditsResult FormattingEdits(const Document& document, rules::Dialect dialect, PositionEncoding encoding,
                                       std::size_t first = 0, std::size_t last = static_cast<std::size_t>(-1)) {
  return FormattingEdits(document, format::DefaultStyle(dialect), encoding, first, last);
}

// Where the blocks of a document do not balance, if they do not.
std::optional<session::EngineStop> FindStop(const Document& document, rules::Dialect dialect);

}  // namespace quorvane::lsp
