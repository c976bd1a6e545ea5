#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "rules/dbase_rules.h"
#include "rules/xbase_keywords.h"
#include "rules/xbase_rules.h"

namespace quorvane::rules {

// One block of a program, or one part of one, as the rules saw it: where it
// begins, where its body ends and which line closed it.
struct OutlineSpan {
  enum class Kind : unsigned char {
    kBlock,    // a block, or its part from a dividing keyword on (the ELSE part of an IF)
    kArm,      // a CASE or OTHERWISE arm, inside its DO CASE or SWITCH
    kRoutine,  // FUNCTION, PROCEDURE, METHOD
    kClass,    // a class declaration
  };
  static constexpr std::size_t kOpen = static_cast<std::size_t>(-1);

  Kind kind = Kind::kBlock;
  // The line it begins at, counted from 0: its opening keyword's, or for a
  // part or an arm, the dividing keyword's.
  std::size_t first = 0;
  // The last line of its body: the line before the one that ended it (its
  // closer, the next part or arm, the next routine), or the last line read.
  // kOpen while it is open: after a stop, what was open at the stop.
  std::size_t last = kOpen;
  // The line of the keyword that closed it (ENDIF, ENDFUNC, ENDCLASS), or
  // kOpen when something else ended it.
  std::size_t closer = kOpen;
  // The line of the keyword that opened its block (the IF of an ELSE part).
  std::size_t opened_at = 0;
  // That keyword, when the rules know it by name (the xBase rules' blocks,
  // and the routines of either dialect); null for a dbase block.
  const KeywordRow* opener = nullptr;
};

// The blocks of a program, gathered from what the rules hold after each line
// they are given: the xBase rules' stack of open blocks and the lines that
// divide them, or the depth the dbase rules keep. No keyword is looked for
// here but the routine keywords under the dbase rules, which give routines
// no depth of their own.
class BlockOutline {
 public:
  // After the rules gave line `index` (from 0), as they took it, a depth of
  // `levels` (not a kept line's mark nor a stop).
  void Took(std::size_t index, std::string_view line, const XbaseRules& rules, std::size_t levels);
  void Took(std::size_t index, std::string_view line, const DbaseRules& rules, std::size_t levels);
  // The end of a program of `line_count` lines that did not stop: what is
  // open ends with its last line.
  void Finish(std::size_t line_count);

  // In the order they began; a part or an arm after its block.
  const std::vector<OutlineSpan>& spans() const { return spans_; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // A span open now, beside the rules' own record of it.
  struct Open {
    std::size_t span;                   // in spans_
    std::size_t arm = kNone;            // the arm open in it
    const KeywordRow* opener = nullptr; // xBase: the block's keyword, as the rules hold it
    std::size_t line = 0;               // xBase: the block's line, from 1, as the rules hold it
    std::size_t levels = 0;             // dbase: the depth of its line
  };
  std::size_t Begin(OutlineSpan::Kind kind, std::size_t index, std::size_t opened_at, const KeywordRow* opener);
  void End(std::size_t span, std::size_t index, bool by_own_closer);

  std::vector<OutlineSpan> spans_;
  std::vector<Open> open_;
  std::size_t routine_ = kNone;  // dbase: the routine in hand
};

}  // namespace quorvane::rules
