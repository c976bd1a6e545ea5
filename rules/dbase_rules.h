#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/block_stop.h"

namespace quorvane::rules {

// The lines of the file being processed, without their line ends. Entries
// above the current line count may hold lines of an earlier file, so the
// passes take only the current file's lines, as a span of them.
using LineTable = std::vector<std::string>;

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

// Puts one blank after an "@" that starts a line and is not already followed
// by a blank ("@" alone becomes "@ ").
void ApplyAtSignRule(std::span<std::string> lines);

// The state of the indentation pass. `IndentPrefix` is blanks only, a multiple
// of three long. `CaseOpenFlag` is set by a DO CASE line and cleared by every
// later line except an empty line or a whole-line comment, so it stands while
// the lines after a DO CASE have not yet reached its first CASE. It is kept
// from one file to the next.
struct IndentState {
  std::string IndentPrefix;
  bool CaseOpenFlag = false;
};

// Where the indentation pass stopped: the line (counted from 1) whose closing
// keyword found the prefix too short, and that keyword as the rules spell it
// ("ENDIF"); the line itself still begins with it as the file wrote it.
struct IndentStop {
  std::size_t line_number = 0;
  std::string_view keyword;
};

// Prefixes every line with three blanks per open block: DO WHILE, IF, ELSE,
// DO CASE and CASE open one; ENDDO, ENDIF, ELSE, CASE and ENDCASE close or
// divide them. Keywords are recognised by the first characters of a line,
// without regard to case. Empties the prefix first. A closing keyword that
// finds the prefix too short stops the pass at its line: the stop is given
// back, and the lines from there on are left as they were.
[[nodiscard]] std::optional<IndentStop> IndentLines(std::span<std::string> lines,
                                                    IndentState& state);

// Whether `c` is the first letter of a keyword, in either case: most lines
// begin otherwise.
constexpr bool IsKeywordInitial(char c) {
  const char upper = static_cast<char>(c & ~0x20);  // the letters' capitals; others differ anyway
  return upper == 'D' || upper == 'I' || upper == 'E' || upper == 'C';
}

// The indentation pass one line at a time, for lines kept elsewhere than in
// strings of their own: Next gives the blanks the line takes, or kStopped
// when its closing keyword finds too little open (stop() then says where).
// A plain number rather than an optional: it stays in a register on the path
// every line takes. Starts from an empty prefix; Finish leaves the state as
// IndentLines would.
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
      return depth_;
    }
    return NextOfKeywordLine(line);
  }
  const std::optional<IndentStop>& stop() const { return stop_; }
  // Counts `count` lines that the pass does not see (kept as they are).
  void SkipLines(std::size_t count) { line_number_ += count; }
  void Finish() { state_.IndentPrefix.assign(depth_, ' '); }
  // The state as the lines so far leave it, to carry to the next file.
  const IndentState& state() const { return state_; }
  // The blanks the blocks open after the last line give the lines after it.
  std::size_t depth() const { return depth_; }

 private:
  static bool MayBeginKeyword(std::string_view line) { return !line.empty() && IsKeywordInitial(line[0]); }
  std::size_t NextOfKeywordLine(std::string_view line);

  IndentState state_;
  std::size_t depth_ = 0;  // the length of the prefix, in blanks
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
  bool Finish() {
    pass_.Finish();
    return !pass_.stop().has_value();
  }
  // The stop in the common shape: the keyword and the words of a stray closer.
  const std::optional<BlockStop>& stop();
  const IndentState& state() const { return pass_.state(); }
  // The blanks the blocks open after the last line give the lines after it.
  std::size_t depth() const { return pass_.depth(); }

 private:
  IndentPass pass_;
  std::optional<BlockStop> stop_;
};

}  // namespace quorvane::rules
