#include "rules/xbase_rules.h"

#include <utility>

#include "platform/ascii_case.h"
#include "rules/xbase_keyword_match.h"
#include "rules/text_block.h"
#include "rules/xbase_scan.h"
#include "rules/xbase_statement_scan.h"

namespace quorvane::rules {
namespace {

// Whether `word` is `capitals` in any case.
bool IsWord(std::string_view word, std::string_view capitals) {
  if (word.size() != capitals.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (platform::AsciiUpper(word[i]) != capitals[i]) return false;
  }
  return true;
}

// The word of a directive line ("#  ifdef X" gives "ifdef"), and where it ends.
std::string_view DirectiveWord(std::string_view line, std::size_t& end) {
  const std::size_t pos = SkipBlanks(line, 1);
  end = WordEnd(line, pos);
  return line.substr(pos, end - pos);
}

// Whether the line is "#pragma WORD", blanks allowed after the "#" and
// between the words, in any case.
bool IsPragma(std::string_view line, std::string_view word) {
  if (line.empty() || line[0] != '#') return false;
  std::size_t end = 0;
  if (!IsWord(DirectiveWord(line, end), "PRAGMA")) return false;
  const std::size_t pos = SkipBlanks(line, end);
  return pos > end && IsWord(line.substr(pos, WordEnd(line, pos) - pos), word);
}

// The blocks a dividing keyword belongs in, as the stop's text names them.
std::string_view DividedBlocks(const KeywordRow& row) {
  switch (row.kind) {
    case BlockKind::kIf:
      return "an IF";
    case BlockKind::kSequence:
      return "a BEGIN SEQUENCE";
    case BlockKind::kTry:
      return "a TRY";
    case BlockKind::kSwitch:
      return "a SWITCH";
    default:
      return "a DO CASE or SWITCH";
  }
}

bool IsBlockKind(BlockKind kind) { return kind != BlockKind::kRoutine && kind != BlockKind::kClass; }

}  // namespace

std::size_t XbaseRules::NextOfCarriedLine(std::string_view line, bool may_hold_separators) {
  carried_line_ = line_number_;
  // Most such lines continue a statement, and most of those end it: without
  // a ";" and a "/", where the line ends (unless it is a directive).
  if (carry_ == kContinues && !may_hold_separators && !(line.size() > 1 && line[0] == '#' && IsWordByte(line[1]))) {
    carry_ = 0;
    return line_depth::As(line_depth::LineKind::kContinued, continuation_depth_);
  }
  if ((carry_ & kHasStopped) != 0) return kStopped;
  if ((carry_ & kInDump) != 0) {
    if (!IsPragma(line, "ENDDUMP")) return kKeepBytes;
    carry_ &= static_cast<std::uint8_t>(~kInDump);
    return line_depth::As(line_depth::LineKind::kDirective, 0);
  }
  if ((carry_ & kInText) != 0) {
    if (!EndsTextBlock(line)) return kKeepBytes;
    carry_ &= static_cast<std::uint8_t>(~kInText);
    return at_depth_;
  }
  return NextOfContinuedLine(line, may_hold_separators);
}

std::size_t XbaseRules::NextOfKeywordLine(std::string_view line, bool may_hold_separators) {
  // Most lines that begin with a keyword's first letters hold no keyword,
  // and most hold one statement.
  const KeywordMatch match = keyword_detail::Match(line);
  if (!may_hold_separators) return LayOutStatement(match);
  LineBits bits(line);
  if (!bits.HoldsSeparatorFrom(match.end)) return LayOutStatement(match);  // a keyword holds neither
  // The line begins with its statement (no blank, no "/*"): the keyword,
  // then what follows it.
  if (IsCommentStatement(line, 0)) return at_depth_;
  const std::size_t at = LayOutStatement(match);
  return at == kStopped ? kStopped : FollowStatements(bits, 0, at, true);
}

std::size_t XbaseRules::NextOfStatementLine(std::string_view line) {
  LineBits bits(line);
  if (!bits.HoldsSeparatorFrom(0)) return at_depth_;
  if (line[0] == '/') {  // a "/* */" comment before the first statement
    static constexpr KeywordMatch kNoKeyword{};
    return LayOutStatements(bits, 0, kUnfixed, false, &kNoKeyword);
  }
  if (IsCommentStatement(line, 0)) return at_depth_;  // NOTE
  return FollowStatements(bits, 0, at_depth_, true);
}

std::size_t XbaseRules::NextOfContinuedLine(std::string_view line, bool may_hold_separators) {
  std::size_t pos = 0;
  std::size_t stands = kUnfixed;
  if ((carry_ & kInComment) != 0) {
    // The comment's lines stand at the depth in hand; code after its end
    // counts. Without a "/" the comment goes on.
    if (!may_hold_separators) return line_depth::As(line_depth::LineKind::kInComment, at_depth_);
    const std::size_t close = CommentCloseEnd(line, 0);
    if (close == std::string_view::npos) return line_depth::As(line_depth::LineKind::kInComment, at_depth_);
    carry_ &= static_cast<std::uint8_t>(~kInComment);
    pos = close;
    stands = at_depth_;
  }
  // A directive stays one inside a continued statement ("#" and a letter:
  // "# b" may be Clipper's not-equal operator).
  if (pos == 0 && (carry_ & kDirectiveContinues) == 0 && line.size() > 1 && line[0] == '#' &&
      IsWordByte(line[1])) {
    return NextOfDirective(line);
  }
  if ((carry_ & kDirectiveContinues) != 0) {
    // A directive's continuation lines stand one level in from its column 1.
    carry_ &= static_cast<std::uint8_t>(~kDirectiveContinues);
    ContinueDirective(line, pos);
    return line_depth::As(line_depth::LineKind::kDirective, stands == kUnfixed ? line_depth::Of(1) : stands);
  }
  if ((carry_ & kContinues) != 0) {
    LineBits bits(line);
    const std::size_t stands_at = LayOutStatements(bits, pos, stands == kUnfixed ? continuation_depth_ : stands, true);
    return stands_at == kStopped ? kStopped : line_depth::As(line_depth::LineKind::kContinued, stands_at);
  }
  LineBits bits(line);
  const std::size_t stands_at = LayOutStatements(bits, pos, stands, false);
  // A line that holds nothing after the comment it ends is one of the comment's lines.
  if (stands != kUnfixed && stands_at != kStopped && SkipBlanks(line, pos) >= line.size()) {
    return line_depth::As(line_depth::LineKind::kInComment, stands_at);
  }
  return stands_at;
}

std::size_t XbaseRules::NextOfDirective(std::string_view line) {
  std::size_t end = 0;
  const std::string_view word = DirectiveWord(line, end);
  if (IsWord(word, "IF") || IsWord(word, "IFDEF") || IsWord(word, "IFNDEF")) {
    branches_.push_back({Saved(), std::nullopt});
  } else if (IsWord(word, "ELSE") || IsWord(word, "ELIF")) {
    // Each later branch is laid out from where the #if stood.
    if (!branches_.empty()) {
      Branch& branch = branches_.back();
      if (!branch.first_end) branch.first_end = Saved();
      Restore(branch.at_if);
    }
  } else if (IsWord(word, "ENDIF")) {
    // After the #endif, the first branch's layout holds.
    if (!branches_.empty()) {
      if (branches_.back().first_end) Restore(*branches_.back().first_end);
      branches_.pop_back();
    }
  } else if (IsPragma(line, "BEGINDUMP")) {
    carry_ |= kInDump;
  }
  ContinueDirective(line, end);
  return line_depth::As(line_depth::LineKind::kDirective, 0);
}

void XbaseRules::ContinueDirective(std::string_view line, std::size_t pos) {
  // Only a final ";" counts: the ";" inside a #command's result joins nothing here.
  StatementEnd end = FindStatementEnd(line, pos);
  while (end.kind == StatementEnd::kJoined) end = FindStatementEnd(line, end.next);
  if (end.opens_comment) carry_ |= kInComment;
  if (end.kind == StatementEnd::kContinued) carry_ |= kDirectiveContinues;
}

std::size_t XbaseRules::LayOutStatements(LineBits& bits, std::size_t pos, std::size_t stands, bool continuing,
                                         const KeywordMatch* first_match) {
  const std::string_view line = bits.text();
  carry_ &= static_cast<std::uint8_t>(~kContinues);
  bool opens_comment = false;
  pos = scan_detail::SkipBlanksAndComments(bits, pos, opens_comment);
  if (opens_comment) carry_ |= kInComment;
  if (pos >= line.size() || (!continuing && IsCommentStatement(line, pos))) {  // a comment never continues
    return stands == kUnfixed ? at_depth_ : stands;
  }
  if (continuing) return FollowStatements(bits, pos, stands, false);
  // The caller that matched the first word has seen a separator after it.
  if (first_match != nullptr && pos == 0) {
    const std::size_t at = LayOutStatement(*first_match);
    if (at == kStopped) return kStopped;
    return FollowStatements(bits, pos, stands == kUnfixed ? at : stands, true);
  }
  const std::string_view statement = line.substr(pos);
  const std::size_t at = MayBeginKeywordHere(statement) ? LayOutStatement(MatchKeyword(statement)) : at_depth_;
  if (at == kStopped) return kStopped;
  if (stands == kUnfixed) stands = at;
  if (!bits.HoldsSeparatorFrom(pos)) return stands;
  return FollowStatements(bits, pos, stands, true);
}

std::size_t XbaseRules::FollowStatements(LineBits& bits, std::size_t pos, std::size_t stands, bool began_here) {
  const std::string_view line = bits.text();
  for (;;) {
    const StatementEnd end = scan_detail::FindStatementEnd(bits, pos);
    if (end.opens_comment) carry_ |= kInComment;
    if (end.kind == StatementEnd::kContinued) {
      carry_ |= kContinues;
      if (began_here) continuation_depth_ = stands + line_depth::kOneLevel;
      break;
    }
    if (end.kind != StatementEnd::kJoined) break;
    // The next statement's first byte: the blanks and comments before it are passed.
    pos = end.next;
    if (IsCommentStatement(line, pos)) break;
    const std::string_view statement = line.substr(pos);
    const std::size_t at = MayBeginKeywordHere(statement) ? LayOutStatement(MatchKeyword(statement)) : at_depth_;
    if (at == kStopped) return kStopped;
    if (stands == kUnfixed) stands = at;
    began_here = true;
    if (!bits.HoldsSeparatorFrom(pos)) break;
  }
  return stands == kUnfixed ? at_depth_ : stands;
}

inline std::size_t XbaseRules::LayOutStatement(const KeywordMatch& match) {
  if (match.count == 0) return at_depth_;
  // Nearly every keyword fits one row: no call to choose among them.
  const KeywordRow& row = match.count == 1 ? *match.rows[0] : ChosenRow(match);
  // The roles of nearly every keyword line first, as plain tests: a switch
  // jumps through a table, and such a jump is mispredicted on lines of
  // varied keywords far more often.
  if (row.role == KeywordRole::kOpen) return Open(row);
  if (row.role == KeywordRole::kClose) return Close(row);
  if (row.role == KeywordRole::kArm) return BeginArm(row);
  if (row.role == KeywordRole::kDivide) return Divide(row);
  switch (row.role) {
    case KeywordRole::kOpen:
    case KeywordRole::kClose:
    case KeywordRole::kArm:
    case KeywordRole::kDivide:
      break;  // taken by the tests above
    case KeywordRole::kSwitchArm:
      if (Top() != nullptr && Top()->kind() == BlockKind::kSwitch) return BeginArm(row);
      return at_depth_;
    case KeywordRole::kCloseAny:
      return Close(row);
    case KeywordRole::kMethod:
      if (Top() != nullptr && Top()->kind() == BlockKind::kClass) return at_depth_;  // a declaration
      return BeginRoutine(row);
    case KeywordRole::kRoutine:
      return BeginRoutine(row);
    case KeywordRole::kRoutineEnd:
      return EndRoutine(row);
    case KeywordRole::kClassOpen:
      return BeginClass(row);
    case KeywordRole::kNoKeyword:
      break;
  }
  return at_depth_;
}

// A cut that fits several closing keywords (ENDD: ENDDO, ENDDEFINE) closes
// the innermost block when it fits that block's closer; otherwise the
// keyword of a block open further out (a class around the method in hand),
// or the first, which the stop names.
const KeywordRow& XbaseRules::ChosenRow(const KeywordMatch& match) const {
  const Block* top = Top();
  for (std::size_t i = 0; i < match.count; ++i) {
    const KeywordRow& row = *match.rows[i];
    if (row.role == KeywordRole::kRoutineEnd) {
      if (top == nullptr || !IsBlockKind(top->kind())) return row;
    } else if (row.role == KeywordRole::kClose) {
      if (top != nullptr && top->kind() == row.kind) return row;
    } else {
      return row;
    }
  }
  for (std::size_t i = 0; i < match.count; ++i) {
    if (IsOpen(match.rows[i]->kind)) return *match.rows[i];
  }
  return *match.rows[0];
}

inline std::size_t XbaseRules::Open(const KeywordRow& row) {
  const std::size_t stands = at_depth_;
  Push(row);
  return stands;
}

std::size_t XbaseRules::Divide(const KeywordRow& row) {
  const Block* top = Top();
  if (top == nullptr || top->kind() == BlockKind::kRoutine) {
    return StopDividesNoBlock(row);
  }
  if (top->kind() != row.kind) {
    return StopDividesOtherBlock(row, *top);
  }
  divided_line_ = line_number_;
  return at_depth_ - line_depth::kOneLevel;  // at its block's opening depth
}

std::size_t XbaseRules::BeginArm(const KeywordRow& row) {
  Block* top = blocks_.empty() ? nullptr : &blocks_.back();
  if (top == nullptr || top->kind() == BlockKind::kRoutine) {
    return StopDividesNoBlock(row);
  }
  if (top->kind() != BlockKind::kCase && top->kind() != BlockKind::kSwitch) {
    return StopDividesOtherBlock(row, *top);
  }
  // An arm stands one level in from its DO CASE, the lines under it one more.
  if (!top->arm_open) {
    top->arm_open = true;
    ++depth_;
    ++arms_;
    Settle();
  }
  divided_line_ = line_number_;
  return at_depth_ - line_depth::kOneLevel;
}

inline std::size_t XbaseRules::Close(const KeywordRow& row) {
  if (row.role == KeywordRole::kCloseAny || row.kind == BlockKind::kClass) EndRoutineInClass();
  const Block* top = Top();
  if (top == nullptr || top->kind() == BlockKind::kRoutine) {
    return StopClosesNoBlock(row);
  }
  if (row.role == KeywordRole::kClose && top->kind() != row.kind) {
    return StopClosesOtherBlock(row, *top);
  }
  Pop();
  return at_depth_;
}

std::size_t XbaseRules::BeginRoutine(const KeywordRow& row) {
  const Block* top = Top();
  if (top != nullptr && IsBlockKind(top->kind())) {
    return StopBeginsInsideBlock(row, *top);
  }
  if (top != nullptr && top->kind() == BlockKind::kRoutine) Pop();  // the routine in hand ends
  return Open(row);
}

std::size_t XbaseRules::EndRoutine(const KeywordRow& row) {
  const Block* top = Top();
  // With no routine open, it ends the file's main body: nothing to close.
  if (top == nullptr || top->kind() == BlockKind::kClass) return at_depth_;
  if (top->kind() != BlockKind::kRoutine) {
    return StopClosesOtherBlock(row, *top);
  }
  Pop();
  return at_depth_;
}

std::size_t XbaseRules::BeginClass(const KeywordRow& row) {
  const Block* top = Top();
  if (top != nullptr && top->kind() == BlockKind::kRoutine) {
    Pop();  // the routine in hand ends
    top = Top();
  }
  if (top != nullptr) {
    return StopBeginsInsideBlock(row, *top);
  }
  return Open(row);
}

void XbaseRules::EndRoutineInClass() {
  if (blocks_.size() > 1 && blocks_.back().kind() == BlockKind::kRoutine &&
      blocks_[blocks_.size() - 2].kind() == BlockKind::kClass) {
    Pop();
  }
}

bool XbaseRules::IsOpen(BlockKind kind) const {
  for (const Block& block : blocks_) {
    if (block.kind() == kind) return true;
  }
  return false;
}

std::size_t XbaseRules::StopDividesNoBlock(const KeywordRow& row) {
  return Stop(DividesNoBlock(line_number_, SpelledKeyword(row)));
}

std::size_t XbaseRules::StopDividesOtherBlock(const KeywordRow& row, const Block& top) {
  return Stop(DividesOtherBlock(line_number_, SpelledKeyword(row), SpelledKeyword(*top.opener), top.line,
                                DividedBlocks(row)));
}

std::size_t XbaseRules::StopClosesNoBlock(const KeywordRow& row) {
  return Stop(ClosesNoBlock(line_number_, SpelledKeyword(row)));
}

std::size_t XbaseRules::StopClosesOtherBlock(const KeywordRow& row, const Block& top) {
  return Stop(ClosesOtherBlock(line_number_, SpelledKeyword(row), SpelledKeyword(*top.opener), top.line));
}

std::size_t XbaseRules::StopBeginsInsideBlock(const KeywordRow& row, const Block& top) {
  return Stop(BeginsInsideBlock(line_number_, SpelledKeyword(row), SpelledKeyword(*top.opener), top.line));
}

std::size_t XbaseRules::Stop(BlockStop stop) {
  stop_ = std::move(stop);
  carry_ |= kHasStopped;
  return kStopped;
}

bool XbaseRules::KeepTextBlock() {
  if (carry_ != 0 || line_number_ == 0 || carried_line_ == line_number_) return false;
  carry_ |= kInText;
  return true;
}

bool XbaseRules::Finish() {
  if (stop_) return false;
  for (auto block = blocks_.rbegin(); block != blocks_.rend(); ++block) {
    if (block->kind() != BlockKind::kRoutine) {
      Stop(OpenAtEnd(SpelledKeyword(*block->opener), block->line));
      return false;
    }
  }
  return true;
}

XbaseRules::Layout XbaseRules::Saved() const {
  return Layout{blocks_, depth_, arms_, routine_, (carry_ & kContinues) != 0, continuation_depth_};
}

void XbaseRules::Restore(const Layout& layout) {
  blocks_ = layout.blocks;
  depth_ = layout.depth;
  arms_ = layout.arms;
  routine_ = layout.routine;
  Settle();
  continuation_depth_ = layout.continuation_depth;
  carry_ = static_cast<std::uint8_t>((carry_ & ~kContinues) | (layout.continues ? kContinues : 0));
}

}  // namespace quorvane::rules
