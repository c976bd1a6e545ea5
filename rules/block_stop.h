#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane::rules {

// Where and why a file's blocks do not balance. Made only when a file stops,
// so its texts may take their own storage.
struct BlockStop {
  // The line the stop is reported at, counted from 1: the line that closes,
  // divides or begins wrongly; for a block left open at the end of the file,
  // the line that opened it.
  std::size_t line_number = 0;
  // That line's keyword as the rules spell it, upper case and unabbreviated
  // ("ENDIF", "FUNCTION", "DO WHILE"), whatever the file wrote.
  std::string keyword;
  // One line of plain words: "ENDIF closes the DO WHILE of line 31".
  std::string explanation;
  // The line of the opening of the block the words name ("the DO WHILE of
  // line 31"), counted from 1; 0 when they name none.
  std::size_t opened_line = 0;
};

// The stops the block rules can give, each with its plain-words text; the
// stop's own line is not in the words, since every report names it already.
// `keyword` is the keyword of the stopping line, `block` the opening keyword
// of the block it met (both as the rules spell them), `opened` that block's
// line.

// "ENDIF closes the DO WHILE of line 31"
BlockStop ClosesOtherBlock(std::size_t line, std::string_view keyword, std::string_view block,
                           std::size_t opened);
// "ENDDO closes no open block"
BlockStop ClosesNoBlock(std::size_t line, std::string_view keyword);
// "ELSE is inside the DO WHILE of line 31, not an IF"; `wanted`
// names the blocks the keyword divides, with their article ("an IF").
BlockStop DividesOtherBlock(std::size_t line, std::string_view keyword, std::string_view block,
                            std::size_t opened, std::string_view wanted);
// "ELSE is in no open block"
BlockStop DividesNoBlock(std::size_t line, std::string_view keyword);
// "FUNCTION begins while the IF of line 71 is open"
BlockStop BeginsInsideBlock(std::size_t line, std::string_view keyword, std::string_view block,
                            std::size_t opened);
// "the FOR is still open at the end of the file"
BlockStop OpenAtEnd(std::string_view block, std::size_t opened);

}  // namespace quorvane::rules
