#include "rules/block_outline.h"

namespace quorvane::rules {
namespace {

OutlineSpan::Kind KindOf(const KeywordRow& opener) {
  switch (opener.kind) {
    case BlockKind::kRoutine:
      return OutlineSpan::Kind::kRoutine;
    case BlockKind::kClass:
      return OutlineSpan::Kind::kClass;
    default:
      return OutlineSpan::Kind::kBlock;
  }
}

bool HasArms(const KeywordRow& opener) {
  return opener.kind == BlockKind::kCase || opener.kind == BlockKind::kSwitch;
}

// The routine keyword a line begins with (FUNCTION, PROCEDURE, STATIC
// FUNCTION, ...), or null.
const KeywordRow* RoutineKeyword(std::string_view line) {
  const KeywordMatch match = MatchKeyword(line);
  for (std::size_t i = 0; i < match.count; ++i) {
    if (match.rows[i]->role == KeywordRole::kRoutine) return match.rows[i];
  }
  return nullptr;
}

}  // namespace

std::size_t BlockOutline::Begin(OutlineSpan::Kind kind, std::size_t index, std::size_t opened_at,
                                const KeywordRow* opener) {
  OutlineSpan span;
  span.kind = kind;
  span.first = index;
  span.opened_at = opened_at;
  span.opener = opener;
  spans_.push_back(span);
  return spans_.size() - 1;
}

void BlockOutline::End(std::size_t span, std::size_t index, bool by_own_closer) {
  OutlineSpan& ended = spans_[span];
  ended.last = index > ended.first ? index - 1 : ended.first;
  if (by_own_closer) ended.closer = index;
}

void BlockOutline::Took(std::size_t index, std::string_view line, const XbaseRules& rules, std::size_t) {
  const std::span<const XbaseRules::Block> blocks = rules.open_blocks();
  std::size_t kept = 0;  // the blocks open before and after this line
  while (kept < open_.size() && kept < blocks.size() && open_[kept].opener == blocks[kept].opener &&
         open_[kept].line == blocks[kept].line) {
    ++kept;
  }
  const bool opens = blocks.size() > kept;
  // A preprocessor branch ends the blocks of the branch before it: no keyword closes them.
  const bool directive = !line.empty() && line[0] == '#';
  // What this line closed, innermost first. Only the outermost of them is
  // closed by this line's keyword (ENDCLASS closes its class and ends the
  // method in hand), and a routine only when no other begins here.
  for (std::size_t at = open_.size(); at-- > kept;) {
    const Open& closed = open_[at];
    if (closed.arm != kNone) End(closed.arm, index, false);
    const bool routine = spans_[closed.span].kind == OutlineSpan::Kind::kRoutine;
    End(closed.span, index, at == kept && !(routine && opens) && !directive);
  }
  open_.resize(kept);

  if (!opens && !open_.empty() && rules.LastLineDivided()) {
    Open& top = open_.back();
    const OutlineSpan& part = spans_[top.span];
    if (HasArms(*top.opener)) {
      if (top.arm != kNone) End(top.arm, index, false);
      top.arm = Begin(OutlineSpan::Kind::kArm, index, part.opened_at, top.opener);
    } else {
      End(top.span, index, false);
      top.span = Begin(part.kind, index, part.opened_at, top.opener);
    }
  }

  for (std::size_t at = kept; at < blocks.size(); ++at) {
    const XbaseRules::Block& block = blocks[at];
    const std::size_t first = block.line - 1;
    std::size_t span = kNone;
    if (first < index) {
      // A block a preprocessor branch gave back (the layout of the first
      // branch after #endif): open again where it began.
      for (std::size_t i = spans_.size(); i-- > 0;) {
        if (spans_[i].first == first && spans_[i].opener == block.opener) {
          spans_[i].last = spans_[i].closer = OutlineSpan::kOpen;
          span = i;
          break;
        }
      }
    }
    if (span == kNone) span = Begin(KindOf(*block.opener), first, first, block.opener);
    open_.push_back(Open{span, kNone, block.opener, block.line, 0});
  }
}

void BlockOutline::Took(std::size_t index, std::string_view line, const DbaseRules& rules, std::size_t levels) {
  // A block's body is what stands deeper than its line: a line that stands
  // no deeper ends it. One that leaves the depth above its own begins one
  // (IF, DO WHILE, DO CASE, CASE) or, ending one at its depth, a part of it
  // (ELSE, the next CASE).
  const std::size_t after = rules.depth();
  std::size_t opened_at = index;
  while (!open_.empty() && open_.back().levels >= levels) {
    const Open& closed = open_.back();
    const bool same_depth = closed.levels == levels;
    if (same_depth) opened_at = spans_[closed.span].opened_at;
    End(closed.span, index, same_depth && after <= levels);
    open_.pop_back();
  }
  if (after > levels) {
    open_.push_back(Open{Begin(OutlineSpan::Kind::kBlock, index, opened_at, nullptr), kNone, nullptr, 0, levels});
  }
  // The dbase rules give routines no depth: a routine runs to the next one.
  if (const KeywordRow* routine = line.empty() ? nullptr : RoutineKeyword(line)) {
    if (routine_ != kNone) End(routine_, index, false);
    routine_ = Begin(OutlineSpan::Kind::kRoutine, index, index, routine);
  }
}

void BlockOutline::Finish(std::size_t line_count) {
  const std::size_t end = line_count;  // as if a line after the last ended them
  for (std::size_t at = open_.size(); at-- > 0;) {
    if (open_[at].arm != kNone) End(open_[at].arm, end, false);
    End(open_[at].span, end, false);
  }
  open_.clear();
  if (routine_ != kNone) End(routine_, end, false);
  routine_ = kNone;
}

}  // namespace quorvane::rules
