#pragma once

// The statement scan over a line's bits (LineBits), inline: the xBase
// rules' line path takes it in place, where a call for each statement of a
// line shows. FindStatementEnd and SkipBlanksAndComments over a string view
// (rules/xbase_scan.h) are the same scan, for everyone else.

#include <cstddef>
#include <string_view>

#include "rules/xbase_line_bits.h"
#include "rules/xbase_scan.h"

namespace quorvane::rules::scan_detail {

inline char At(std::string_view text, std::size_t pos) { return pos < text.size() ? text[pos] : '\0'; }

inline bool StartsTrailingComment(std::string_view text, std::size_t pos) {
  const char c = At(text, pos);
  const char after = At(text, pos + 1);
  return (c == '/' && after == '/') || (c == '&' && after == '&');
}

// A "[" right after a name, a closing parenthesis or bracket is an index;
// anywhere else it opens a string ("? [text]", "CASE [A] $ x").
inline bool OpensIndex(char before) {
  return IsWordByte(before) || before == ')' || before == ']' || before == '}';
}

// SkipBlanksAndComments over the line's bits.
inline std::size_t SkipBlanksAndComments(LineBits& line, std::size_t pos, bool& opens_comment) {
  const std::string_view text = line.text();
  for (;;) {
    pos = SkipBlanks(text, pos);
    if (At(text, pos) != '/' || At(text, pos + 1) != '*') return pos;
    const std::size_t close = CommentCloseEnd(text, pos + 2);
    if (close == std::string_view::npos) {
      opens_comment = true;
      return text.size();
    }
    pos = close;
  }
}

// What follows a ";": a continuation when only blanks and comments do.
inline StatementEnd AfterSemicolon(LineBits& line, std::size_t pos) {
  const std::string_view text = line.text();
  StatementEnd end;
  const std::size_t next = SkipBlanksAndComments(line, pos, end.opens_comment);
  if (next >= text.size() || StartsTrailingComment(text, next)) {
    end.kind = StatementEnd::kContinued;
  } else {
    end.kind = StatementEnd::kJoined;
    end.next = next;
  }
  return end;
}

// FindStatementEnd over the line's bits: only the bytes that may end the
// statement or hide a ";" from it are looked at, and the byte before a "[",
// which tells an index from a string.
inline StatementEnd FindStatementEnd(LineBits& line, std::size_t pos) {
  const std::string_view text = line.text();
  // Where the scan began, or went on after a string or a comment: no "["
  // there is an index, whatever byte stands before it.
  std::size_t resumed = pos;
  for (std::size_t i = line.NextSpecial(pos); i < text.size(); i = line.NextSpecial(i)) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      // The closing quote is one of the bytes looked at too.
      std::size_t close = line.NextSpecial(i + 1);
      while (close < text.size() && text[close] != c) close = line.NextSpecial(close + 1);
      if (close >= text.size()) return {};  // a string left open runs to the end of the line
      i = resumed = close + 1;
      continue;
    }
    if (c == ';') return AfterSemicolon(line, i + 1);
    if (c == '[') {
      if (i == resumed || !OpensIndex(text[i - 1])) {
        const std::size_t close = text.find(']', i + 1);
        if (close == std::string_view::npos) return {};
        i = resumed = close + 1;
        continue;
      }
    } else if (StartsTrailingComment(text, i)) {  // "/" or "&"
      return {};
    } else if (c == '/' && At(text, i + 1) == '*') {
      const std::size_t close = CommentCloseEnd(text, i + 2);
      if (close == std::string_view::npos) {
        StatementEnd end;
        end.opens_comment = true;
        return end;
      }
      i = resumed = close;
      continue;
    }
    ++i;
  }
  return {};
}

}  // namespace quorvane::rules::scan_detail
