#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane::lsp {

// No message of the protocol nests a tenth as deep; a message nested
// deeper is refused before it is parsed, so that no copy or walk of it can
// run out of stack.
inline constexpr std::size_t kMaxNesting = 200;

// Whether the arrays and objects of a JSON text nest deeper than `limit`,
// brackets in strings not counted. One pass, no recursion.
bool NestsDeeperThan(std::string_view body, std::size_t limit);

// `body` with each byte that is not UTF-8 and each \u escape of a lone
// surrogate replaced by U+FFFD, so that a message the parser refuses for its
// text alone can still be read for what it was (a didOpen of which URI).
// Gives `body` as it is when it has neither.
std::string WithInvalidTextReplaced(std::string_view body);

}  // namespace quorvane::lsp
