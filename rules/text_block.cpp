#include "rules/text_block.h"

#include <cstddef>

#include "platform/ascii_case.h"
#include "rules/xbase_scan.h"

namespace quorvane::rules {
namespace {

// Whether the word at the start of `line` is `keyword` (in capitals) or a
// cut of it to `shortest` letters or more; gives the word's end.
bool FirstWordIs(std::string_view line, std::string_view keyword, std::size_t shortest, std::size_t& end) {
  end = WordEnd(line, 0);
  if (end < shortest || end > keyword.size()) return false;
  for (std::size_t i = 0; i < end; ++i) {
    if (platform::AsciiUpper(line[i]) != keyword[i]) return false;
  }
  return true;
}

}  // namespace

bool BeginsTextBlock(std::string_view line) {
  std::size_t end = 0;
  if (!FirstWordIs(line, "TEXT", 4, end)) return false;
  if (StatementEndsAt(line, end)) return true;
  const std::size_t next = SkipBlanks(line, end);
  return next > end && IsWordByte(line[next]);
}

bool EndsTextBlock(std::string_view line) {
  std::size_t end = 0;
  return FirstWordIs(line, "ENDTEXT", 4, end) && !FollowerMakesName(line, end);
}

}  // namespace quorvane::rules
