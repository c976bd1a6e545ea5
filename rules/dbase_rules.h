#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/block_stop.h"
#include "rules/line_depth.h"

namespace quorvane::rules {

// Flags of StripBlanks.
inline constexpr unsigned StripLeading = 1;
inline constexpr unsigned StripTrailing = 2;

// Raises the small letters a-z to capitals in place; every other byte stays.
void UpperCaseInPlace(std::string& text);

// Gives the length of what remains of `text` once the blanks (bytes 0 to 32)
// are taken off the ends that `flags` asks for. Leading blanks are removed by
// moving the kept characters to the start; the string's length is left as it
// was, so the caller keeps only the first characters up to the result.
std::size_t StripBlanks(std::string& text, unsigned flags);

// How many blanks (bytes 0 to 32) `text` begins with.
std::size_t LeadingBlanks(std::string_view text);

// Whether the "@" rule puts a blank after the first byte of `line`: it starts
// with an "@" that is not already followed by a blank.
inline bool TakesBlankAfterAt(std::string_view line) {
  return !line.empty() && line[0] == '@' && (line.size() == 1 || line[1] != ' ');
}

// The state of the indentation pass carried from one file to the next.
// `CaseOpenFlag` is set by a DO CASE line and cleared by every later line
// except an empty line or a whole-line comment, so it stands while the lines
// after a DO CASE have not yet reached its first CASE.
struct IndentState {
  bool CaseOpenFlag = false;
};

// Where the indentation pass stopped: the line (counted from 1) whose closing
// keyword found the prefix too short, and that keyword as the rules spell it
// ("ENDIF"); the line itself still begins with it as the file wrote it.
struct IndentStop {
  std::size_t line_number = 0;
  std::string_view keyword;
};

// Whether `c` is the first letter of a keyword, in either case: most lines
// begin otherwise.
constexpr bool IsKeywordInitial(char c) {
  const char upper = static_cast<char>(c & ~0x20);  // the letters' capitals; others differ anyway
  return upper == 'D' || upper == 'I' || upper == 'E' || upper == 'C';
}

// The indentation pass one line at a time: a level per open block, where
// DO WHILE, IF, ELSE, DO CASE and CASE open one and ENDDO, ENDIF, ELSE, CASE
// and ENDCASE close or divide them, keywords recognised by the first
// characters of a line without regard to case. Next gives the line's depth
// (a line_depth word: the levels, and how many of them the arms of a DO CASE
// give), or kStopped when its closing keyword finds too little open (stop()
// then says where). A plain number rather than an optional: it stays in a
// register on the path every line takes.
class IndentPass {
 public:
  static constexpr std::size_t kStopped = static_cast<std::size_t>(-1);

  // Starts from `state`'s CaseOpenFlag; a copy of the pass is a copy of its state.
  explicit IndentPass(const IndentState& state) : state_(state) {}
  std::size_t Next(std::string_view line) {
    // Most lines begin with no keyword's first letter and change nothing: they
    // take the prefix as it is, unless a DO CASE waits for its first CASE.
    if (!state_.CaseOpenFlag && !MayBeginKeyword(line)) {
      ++line_number_;
      return at_depth_;
    }
    return NextOfKeywordLine(line);
  }
  const std::optional<IndentStop>& stop() const { return stop_; }
  // Counts `count` lines that the pass does not see (kept as they are).
  void SkipLines(std::size_t count) { line_number_ += count; }
  // The state as the lines so far leave it, to carry to the next file.
  const IndentState& state() const { return state_; }
  // The levels the blocks open after the last line give the lines after it.
  std::size_t depth() const { return depth_; }

 private:
  // A keyword's first letter, or an O while some DO CASE's arms are open: an
  // OTHERWISE there lays out as an arm under a style that lays arms out.
  bool MayBeginKeyword(std::string_view line) const {
    return !line.empty() && (IsKeywordInitial(line[0]) || ((line[0] & ~0x20) == 'O' && arms_ != 0));
  }
  std::size_t NextOfKeywordLine(std::string_view line);

  IndentState state_;
  std::size_t depth_ = 0;     // the open levels
  std::size_t arms_ = 0;      // the DO CASE blocks whose first CASE has come
  struct OpenCase {
    std::size_t arm_depth;  // the levels of the lines in its arms
    unsigned char arms_begun;  // 1 once its first CASE has come
  };
  std::vector<OpenCase> cases_;  // the open DO CASE blocks
  std::size_t at_depth_ = 0;  // the line_depth word of both
  std::size_t line_number_ = 0;
  std::optional<IndentStop> stop_;
};

// The dbase rules in the shape the re-indent drives every dialect's rules
// in (see XbaseRules): a copyable value over one file's lines, the
// CaseOpenFlag taken from the file before and handed on by state().
class DbaseRules {
 public:
  static constexpr std::size_t kStopped = IndentPass::kStopped;
  static constexpr std::size_t kKeepBytes = kStopped - 1;

  explicit DbaseRules(const IndentState& state) : pass_(state) {}

  // The hint of XbaseRules::Next means nothing to these rules.
  std::size_t Next(std::string_view line, bool = true) { return pass_.Next(line); }
  // Nothing but a TEXT block keeps its bytes under these rules.
  bool NextLineKeepsBytes() const { return false; }
  // A TEXT line with its ENDTEXT later: the lines between are kept, and the
  // rules do not see them (they only count them, with NextKept).
  bool KeepTextBlock() { return true; }
  std::size_t NextKept(std::string_view) {
    pass_.SkipLines(1);
    return kKeepBytes;
  }
  // Nothing is left open under these rules: a file ends where it ends.
  bool Finish() { return !pass_.stop().has_value(); }
  // The stop in the common shape: the keyword and the words of a stray closer.
  const std::optional<BlockStop>& stop();
  const IndentState& state() const { return pass_.state(); }
  // The levels the blocks open after the last line give the lines after it.
  std::size_t depth() const { return pass_.depth(); }

 private:
  IndentPass pass_;
  std::optional<BlockStop> stop_;
};

}  // namespace quorvane::rules
