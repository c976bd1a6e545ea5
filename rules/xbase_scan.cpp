/*
 * Reads one xBase line held in a string view: where words, comments and statements end, and
 * whether a word that looks like a keyword is really a name or a function call. FindStatementEnd
 * and SkipBlanksAndComments wrap the text in a LineBits and run the inline scan of the same name,
 * so both ways in follow the same rules. No state outlives a call. Lookahead goes through At,
 * which gives '\0' past the end and so matches none of the bytes tested for.
 */
#include "rules/xbase_scan.h"

#include "rules/xbase_statement_scan.h"

namespace quorvane::rules {
namespace {

using scan_detail::At;
using scan_detail::OpensIndex;
using scan_detail::StartsTrailingComment;

constexpr std::size_t kNone = std::string_view::npos;

}  // namespace

std::size_t WordEnd(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsWordByte(text[pos])) ++pos;
  return pos;
}

std::size_t CommentCloseEnd(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return kNone;
  const std::size_t close = text.find("*/", pos);
  return close == kNone ? kNone : close + 2;
}

std::size_t SkipBlanksAndComments(std::string_view text, std::size_t pos, bool& opens_comment) {
  LineBits line(text);
  return scan_detail::SkipBlanksAndComments(line, pos, opens_comment);
}

bool scan_detail::IsNoteAt(std::string_view text, std::size_t pos) {
  const char c = At(text, pos);
  if (c != 'N' && c != 'n') return false;
  // Exactly four word bytes: this rejects NOTES and proves that the three reads below lie inside
  // the text.
  if (WordEnd(text, pos) != pos + 4) return false;
  const char o = At(text, pos + 1), t = At(text, pos + 2), e = At(text, pos + 3);
  const bool note = (o == 'O' || o == 'o') && (t == 'T' || t == 't') && (e == 'E' || e == 'e');
  return note && (pos + 4 == text.size() || IsBlank(text[pos + 4]));
}

bool scan_detail::FollowerMakesNameAt(std::string_view text, std::size_t pos) {
  const char right_after = At(text, pos);
  if (right_after == '[') return true;
  // Tested before blanks are skipped, because "++" makes a name only when it touches the word:
  // "n++" does, while in "RETURN ++n" the word stays a keyword.
  if ((right_after == '+' || right_after == '-') && At(text, pos + 1) == right_after) return true;
  const std::size_t next = SkipBlanks(text, pos);
  const char c = At(text, next);
  const char after = At(text, next + 1);
  switch (c) {
    case ':':
      return after != ':';  // "::x" is Harbour's Self:x, the start of an expression
    case '=':
      return true;
    case '-':
      return after == '=' || after == '>';
    case '+':
    case '*':
    case '/':
    case '%':
    case '^':
      return after == '=';
    default:
      return false;
  }
}

bool StatementEndsAt(std::string_view text, std::size_t pos) {
  pos = SkipBlanks(text, pos);
  if (pos == text.size() || text[pos] == ';' || StartsTrailingComment(text, pos)) return true;
  return text[pos] == '/' && At(text, pos + 1) == '*';
}

// Only a comma at depth 1 counts, so "(a, b)" passes and "(f(a, b))" does not.
bool IsWholeCallWithCommas(std::string_view text, std::size_t pos) {
  pos = SkipBlanks(text, pos);
  if (At(text, pos) != '(') return false;
  std::size_t depth = 0;  // of (), [] as an index, and {}
  bool comma = false;
  char before = ' ';
  for (std::size_t i = pos; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '"':
      case '\'': {
        const std::size_t close = text.find(c, i + 1);
        if (close == kNone) return comma;
        i = close;
        break;
      }
      case '[':
        if (OpensIndex(before)) {
          ++depth;
        } else {
          const std::size_t close = text.find(']', i + 1);
          if (close == kNone) return comma;
          i = close;
        }
        break;
      case '(':
      case '{':
        ++depth;
        break;
      case ')':
      case ']':
      case '}':
        // One counter serves all three bracket kinds, so their pairing is not checked.
        if (depth > 0 && --depth == 0) {
          // The list closes: the statement must end right after it.
          return comma && StatementEndsAt(text, i + 1);
        }
        break;
      case ',':
        if (depth == 1) comma = true;
        break;
      case ';':
        return comma;  // the list goes on past this line, or the statement is cut short
      case '/':
      case '&':
        if (StartsTrailingComment(text, i)) return comma;
        if (c == '/' && At(text, i + 1) == '*') {
          const std::size_t close = CommentCloseEnd(text, i + 2);
          if (close == kNone) return comma;
          i = close - 1;
        }
        break;
      default:
        break;
    }
    before = text[i];
  }
  return comma;
}

// In "x := [a;b]; y := 1" the bracketed ";" is hidden, so the one at 10 ends the statement:
// kJoined, with `next` 12.
StatementEnd FindStatementEnd(std::string_view text, std::size_t pos) {
  LineBits line(text);
  return scan_detail::FindStatementEnd(line, pos);
}

}  // namespace quorvane::rules
