#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "rules/block_stop.h"
#include "rules/line_depth.h"
#include "rules/xbase_keywords.h"
#include "rules/xbase_line_bits.h"
#include "rules/xbase_scan.h"

namespace quorvane::rules {

namespace xbase_detail {

// The first byte of a line, for the test every line takes.
enum FirstByte : unsigned char { kOrdinary, kComment, kLetter, kHash, kSlash, kAmpersand };

constexpr std::array<unsigned char, 256> MakeFirstByteClasses() {
  std::array<unsigned char, 256> classes{};
  for (const char initial : kKeywordInitials) {
    classes[static_cast<unsigned char>(initial)] = kLetter;
    classes[static_cast<unsigned char>(initial) | 0x20] = kLetter;
  }
  classes['#'] = kHash;
  classes['*'] = kComment;
  classes['/'] = kSlash;
  classes['&'] = kAmpersand;
  return classes;
}
inline constexpr std::array<unsigned char, 256> kFirstByteClasses = MakeFirstByteClasses();

}  // namespace xbase_detail

// The block rules of Clipper 5, Harbour, xHarbour, FoxPro and Visual FoxPro,
// one set for all of them, over one file's lines in order. A stack of open
// blocks, each with its kind and the line that opened it, gives each line its
// depth (a rules::line_depth word): a level per open block, one more under a
// CASE or OTHERWISE arm, and a routine's body one level deeper than its
// routine line, with the arms and the routine's level named. Keywords
// are whole words of a statement, in any case, cut to four letters or more
// where they are that long. Comments, continued lines and preprocessor lines
// are no statements; ";" joins statements on one line.
//
// A copyable value: a caller may copy it to try the lines ahead one way and
// keep or drop the copy. Nothing carries over from one file to the next:
// each file takes a fresh value.
class XbaseRules {
 public:
  static constexpr std::size_t kStopped = static_cast<std::size_t>(-1);
  static constexpr std::size_t kKeepBytes = static_cast<std::size_t>(-2);

  // `line` is the next line, without its line end and with its leading bytes
  // 0 to 32 taken off; any bytes. Gives where it stands (a line_depth word);
  // or kKeepBytes for a line to be written byte for
  // byte, as the file holds it (between #pragma BEGINDUMP and #pragma
  // ENDDUMP, and inside a kept TEXT block); or kStopped when the line shows
  // that the blocks do not balance: stop() then says where and why, and
  // every later line gives kStopped too.
  //
  // `may_hold_separators` false promises that the line holds no ';' and no
  // '/' (a reader that found its end by the same scan can tell): then it is
  // not searched for them.
  std::size_t Next(std::string_view line, bool may_hold_separators = true) {
    using enum xbase_detail::FirstByte;
    ++line_number_;
    if (carry_ != 0) return NextOfCarriedLine(line, may_hold_separators);
    // Most lines open, close and continue nothing: they take the depth as it
    // is. Tests in the order of how often lines take them, and no switch: a
    // jump through a table is mispredicted at once on lines of every kind.
    if (line.empty()) return at_depth_;
    const unsigned char first = xbase_detail::kFirstByteClasses[static_cast<unsigned char>(line[0])];
    if (first == kLetter) {
      if (MayBeginKeyword(line)) return NextOfKeywordLine(line, may_hold_separators);
    } else if (first != kOrdinary) {
      if (first == kComment) return at_depth_;
      if (first == kHash) {
        carried_line_ = line_number_;
        return NextOfDirective(line);
      }
      if (line.size() > 1 && line[1] == line[0]) return at_depth_;  // "//" or "&&"
    }
    // A statement that begins with no keyword: only a ";" or a "/*" may
    // bring more.
    return may_hold_separators ? NextOfStatementLine(line) : at_depth_;
  }

  // Whether the line after the last one given is to be kept byte for byte,
  // so the caller keeps its leading blanks to write it as it was. Next still
  // takes that line without them: it may end the kept lines instead.
  bool NextLineKeepsBytes() const { return (carry_ & (kInDump | kInText)) != 0; }

  // A line inside a kept TEXT block, for a caller that held it back until
  // the block was decided: as Next.
  std::size_t NextKept(std::string_view line) { return Next(line); }

  // For the line just given, whose first word begins a TEXT block
  // (BeginsTextBlock), when the caller has found a later line that ends it
  // (EndsTextBlock): the lines in between are kept byte for byte, and the
  // ending line takes the depth that the TEXT line left. False, and nothing
  // changes, when that line was no statement of its own (inside a comment,
  // a continued statement, a preprocessor line or kept lines).
  bool KeepTextBlock();

  // The end of the file: a block still open is a stop (a routine left open is
  // none: the next routine or the end of the file ends it). False when the
  // file stopped, here or before.
  bool Finish();

  const std::optional<BlockStop>& stop() const { return stop_; }

  // An open block, routine or class.
  struct Block {
    const KeywordRow* opener;  // the row of the keyword that opened it
    std::size_t line;          // counted from 1
    bool arm_open = false;  // DO CASE, SWITCH: a CASE or OTHERWISE arm has begun
    BlockKind kind() const { return opener->kind; }
  };
  // What is open after the last line given, outermost first.
  std::span<const Block> open_blocks() const { return blocks_; }
  // Whether the last line given divided its innermost block (ELSE, CATCH)
  // or began an arm of it (CASE, OTHERWISE).
  bool LastLineDivided() const { return divided_line_ == line_number_ && line_number_ != 0; }

 private:
  // What a preprocessor branch starts from: the open blocks and the state of
  // a statement continued across the directive.
  struct Layout {
    std::vector<Block> blocks;
    std::size_t depth = 0;
    std::size_t arms = 0;
    std::size_t routine = 0;
    bool continues = false;
    std::size_t continuation_depth = 0;
  };
  // An open #if: the layout at the #if, and the one the first branch left
  // when a #else or #elif ended it.
  struct Branch {
    Layout at_if;
    std::optional<Layout> first_end;
  };

  // What a line carries to the next (bits of carry_).
  static constexpr std::uint8_t kInDump = 1;             // after #pragma BEGINDUMP
  static constexpr std::uint8_t kInText = 2;             // inside a kept TEXT block
  static constexpr std::uint8_t kInComment = 4;          // inside a "/* */" comment
  static constexpr std::uint8_t kContinues = 8;          // the last statement ended in ";"
  static constexpr std::uint8_t kDirectiveContinues = 16;  // the last directive ended in ";"
  static constexpr std::uint8_t kHasStopped = 32;

  // Whether the statement at the start of `statement` may begin with a
  // keyword, by its first three bytes: false for most that do not.
  static bool MayBeginKeywordHere(std::string_view statement) {
    return xbase_detail::kFirstByteClasses[static_cast<unsigned char>(statement[0])] == xbase_detail::kLetter &&
           MayBeginKeyword(statement);
  }

  // The line after one that left something carried over (carry_).
  std::size_t NextOfCarriedLine(std::string_view line, bool may_hold_separators);
  // A line whose first three bytes may begin a keyword.
  std::size_t NextOfKeywordLine(std::string_view line, bool may_hold_separators);
  // A line that begins with a statement of no keyword and may hold a ";" or a "/".
  std::size_t NextOfStatementLine(std::string_view line);
  // What follows the carried over (kInComment, kDirectiveContinues, kContinues).
  std::size_t NextOfContinuedLine(std::string_view line, bool may_hold_separators);
  std::size_t NextOfDirective(std::string_view line);
  void ContinueDirective(std::string_view line, std::size_t pos);
  // Lays out the statements from `pos`; `stands` is the line's depth when
  // already fixed (kUnfixed otherwise), `continuing` whether the text at
  // `pos` continues the statement of the line before, `first_match` the
  // keywords of the statement at `pos` when already found.
  std::size_t LayOutStatements(LineBits& line, std::size_t pos, std::size_t stands, bool continuing,
                               const KeywordMatch* first_match = nullptr);
  // Lays out what follows the statement (or the continued text) at `pos`:
  // where it ends, and the statements joined to it. `stands` is the line's
  // depth so far (kUnfixed when none), `began_here` whether a statement
  // began on the line.
  std::size_t FollowStatements(LineBits& line, std::size_t pos, std::size_t stands, bool began_here);
  // Applies the keyword a statement begins with (none when `match` is
  // empty); gives the depth the statement stands at.
  [[gnu::always_inline]] inline std::size_t LayOutStatement(const KeywordMatch& match);
  const KeywordRow& ChosenRow(const KeywordMatch& match) const;

  // Open and Close, like LayOutStatement, go inline into the line's layout:
  // they are what nearly every keyword line does.
  [[gnu::always_inline]] inline std::size_t Open(const KeywordRow& row);
  std::size_t Divide(const KeywordRow& row);
  std::size_t BeginArm(const KeywordRow& row);
  [[gnu::always_inline]] inline std::size_t Close(const KeywordRow& row);
  std::size_t BeginRoutine(const KeywordRow& row);
  std::size_t EndRoutine(const KeywordRow& row);
  std::size_t BeginClass(const KeywordRow& row);
  void Push(const KeywordRow& row) {
    blocks_.push_back(Block{&row, line_number_});
    ++depth_;
    if (row.kind == BlockKind::kRoutine) routine_ = depth_;  // no arm is open around a routine
    Settle();
  }
  void Pop() {
    if (blocks_.back().arm_open) {
      depth_ -= 2;
      --arms_;
    } else {
      --depth_;
    }
    if (blocks_.back().kind() == BlockKind::kRoutine) routine_ = 0;
    blocks_.pop_back();
    Settle();
  }
  // at_depth_ from the depth, arms and routine just changed.
  void Settle() { at_depth_ = line_depth::Of(depth_, arms_ < 0xFFFF ? arms_ : 0xFFFF, routine_); }
  const Block* Top() const { return blocks_.empty() ? nullptr : &blocks_.back(); }
  bool IsOpen(BlockKind kind) const;
  // Ends a routine that a class's closing keyword finds inside the class.
  void EndRoutineInClass();
  std::size_t Stop(BlockStop stop);
  // The stops a keyword makes, for the line in hand, each built out of line:
  // the texts they make would otherwise weigh on every keyword that stops
  // nothing.
  [[gnu::cold, gnu::noinline]] std::size_t StopDividesNoBlock(const KeywordRow& row);
  [[gnu::cold, gnu::noinline]] std::size_t StopDividesOtherBlock(const KeywordRow& row, const Block& top);
  [[gnu::cold, gnu::noinline]] std::size_t StopClosesNoBlock(const KeywordRow& row);
  [[gnu::cold, gnu::noinline]] std::size_t StopClosesOtherBlock(const KeywordRow& row, const Block& top);
  [[gnu::cold, gnu::noinline]] std::size_t StopBeginsInsideBlock(const KeywordRow& row, const Block& top);

  Layout Saved() const;
  void Restore(const Layout& layout);

  static constexpr std::size_t kUnfixed = static_cast<std::size_t>(-1);

  std::vector<Block> blocks_;
  std::size_t depth_ = 0;  // in levels: the blocks, and one more per open arm
  std::size_t arms_ = 0;   // the blocks with an arm open
  std::size_t routine_ = 0;  // the level of the open routine's body, from 1; 0 for none
  std::size_t at_depth_ = 0;  // the line_depth word of a line that changes nothing
  std::size_t continuation_depth_ = 0;  // where the lines continuing a statement stand (a line_depth word)
  std::uint8_t carry_ = 0;
  std::size_t line_number_ = 0;
  // The last line that began inside something carried over, or was a
  // directive: a line that began no statement of its own.
  std::size_t carried_line_ = 0;
  std::vector<Branch> branches_;
  std::size_t divided_line_ = 0;  // the last line that divided a block or began an arm
  std::optional<BlockStop> stop_;
};

}  // namespace quorvane::rules
