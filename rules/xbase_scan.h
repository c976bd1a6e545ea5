#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace quorvane::rules {

// Reading an xBase line as its statements: words, strings, comments and the
// ";" that joins two statements or continues one onto the next line. Every
// function takes any bytes and never looks past the view it is given;
// positions are offsets into that view.

// A blank: any byte from 0 to 32, the bytes the reading takes off a line's start.
constexpr bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// A byte of a name: an ASCII letter, a digit or "_", as the compilers read
// names. A byte from 128 up ends a word like any punctuation: "ENDDO" and a
// stray byte after it still close the loop.
namespace scan_detail {

constexpr std::array<bool, 256> MakeWordBytes() {
  std::array<bool, 256> bytes{};
  for (int c = 0; c < 256; ++c) {
    bytes[static_cast<std::size_t>(c)] =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  return bytes;
}
// By table: one load where the four ranges take as many tests, on every
// word's end.
inline constexpr std::array<bool, 256> kWordBytes = MakeWordBytes();

}  // namespace scan_detail

constexpr bool IsWordByte(char c) { return scan_detail::kWordBytes[static_cast<unsigned char>(c)]; }

// The first position at or after `pos` that holds no blank (the size when none).
inline std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  return pos;
}

// The end of the run of word bytes that starts at `pos` (`pos` itself when none).
std::size_t WordEnd(std::string_view text, std::size_t pos);

// The position just after the "*/" that closes a comment whose text starts at
// `pos`, or npos when the comment goes on past the line.
std::size_t CommentCloseEnd(std::string_view text, std::size_t pos);

// Skips blanks and "/* */" comments from `pos`. A comment that does not close
// on the line sets `opens_comment` and gives the size.
std::size_t SkipBlanksAndComments(std::string_view text, std::size_t pos, bool& opens_comment);

namespace scan_detail {

// Whether the word NOTE, followed by a blank or nothing, is at `pos`.
bool IsNoteAt(std::string_view text, std::size_t pos);

}  // namespace scan_detail

// Whether the statement at `pos` is a comment that fills the rest of the
// line: "*", "&&", "//", or the word NOTE followed by a blank or nothing.
// Inline: every statement of a line that is looked at closely asks, and its
// first byte answers for nearly all.
inline bool IsCommentStatement(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  const char c = text[pos];
  if (c == '*') return true;
  if (c == '/' || c == '&') return pos + 1 < text.size() && text[pos + 1] == c;
  return (c | 0x20) == 'n' && scan_detail::IsNoteAt(text, pos);
}

namespace scan_detail {

// The bytes that may begin what makes a word a name (see FollowerMakesName).
constexpr std::array<bool, 256> MakeNameFollowers() {
  std::array<bool, 256> followers{};
  for (const char c : std::string_view("[+-:=*/%^")) followers[static_cast<unsigned char>(c)] = true;
  return followers;
}
inline constexpr std::array<bool, 256> kNameFollowers = MakeNameFollowers();

bool FollowerMakesNameAt(std::string_view text, std::size_t pos);

}  // namespace scan_detail

// Whether what follows a word that ends at `pos` makes the word a name
// rather than a keyword: an assignment (":=", "=", "+=" and the like), a
// send (":", but not "::", which begins an expression), an alias ("->"), or,
// right after the word, an index ("[") or "++"/"--". A "(" does not: a
// keyword stays one before a parenthesis.
inline bool FollowerMakesName(std::string_view text, std::size_t pos) {
  // Most keywords end their line, or a blank and a word or a "(" follows.
  if (pos >= text.size()) return false;
  const std::size_t next = IsBlank(text[pos]) ? SkipBlanks(text, pos) : pos;
  if (next >= text.size() || !scan_detail::kNameFollowers[static_cast<unsigned char>(text[next])]) return false;
  return scan_detail::FollowerMakesNameAt(text, pos);
}

// Whether the statement ends at `pos`, blanks aside: at the end of the line,
// a ";" or a comment.
bool StatementEndsAt(std::string_view text, std::size_t pos);

// Whether, from `pos`, the statement is one parenthesised list with a comma
// at its top level and nothing after it: the IF(a, b, c) function called as
// a statement. A list still open where the line continues counts by its
// commas so far.
bool IsWholeCallWithCommas(std::string_view text, std::size_t pos);

// How a statement ends on its line.
struct StatementEnd {
  enum Kind {
    kLineEnd,    // at the end of the line, or at a trailing "//" or "&&" comment
    kJoined,     // at a ";" with another statement after it, which starts at `next`
    kContinued,  // at a ";" with nothing but blanks and comments after it
  };
  Kind kind = kLineEnd;
  std::size_t next = 0;
  // A "/*" after the statement's code that does not close on this line.
  bool opens_comment = false;
};

// Finds where the statement whose code starts at `pos` ends. Strings in
// double or single quotes, and in brackets where a "[" cannot be an index,
// hide what they hold; a string left open runs to the end of the line.
StatementEnd FindStatementEnd(std::string_view text, std::size_t pos);

// Whether `text` may hold a statement separator or the start of a block
// comment: a ";" or a "/*" anywhere. A line without either is one statement
// that ends on its line.
inline bool MayHoldSeparator(std::string_view text) {
  if (text.empty()) return false;
  const char* const end = text.data() + text.size();
  if (std::memchr(text.data(), ';', text.size()) != nullptr) return true;
  for (auto slash = static_cast<const char*>(std::memchr(text.data(), '/', text.size())); slash != nullptr;
       slash = static_cast<const char*>(std::memchr(slash + 1, '/', static_cast<std::size_t>(end - slash - 1)))) {
    if (slash + 1 < end && slash[1] == '*') return true;
  }
  return false;
}

}  // namespace quorvane::rules
