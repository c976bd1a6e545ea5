#pragma once

#include <cstddef>

#include "rules/line_depth.h"
#include "rules/xbase_rules.h"

namespace quorvane::testing {

// The blanks the program's own layout gives a line the rules put at `depth`,
// worked out the plain way (three a level, every level counted); the rules'
// kKeepBytes and kStopped as they are, so a test can compare with either.
inline std::size_t BlanksOf(std::size_t depth) {
  if (depth >= rules::XbaseRules::kKeepBytes) return depth;
  return 3 * rules::line_depth::Levels(depth);
}

}  // namespace quorvane::testing
