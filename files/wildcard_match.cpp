#include "files/wildcard_match.h"

#include "platform/ascii_case.h"

namespace quorvane::files {

// Greedy matching with one backtrack point: linear for masks with one "*",
// and never worse than quadratic.
bool MatchesWildcard(std::string_view mask, std::string_view name) {
  std::size_t m = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (m < mask.size() && (mask[m] == '?' || platform::AsciiUpper(mask[m]) == platform::AsciiUpper(name[n]))) {
      ++m;
      ++n;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace quorvane::files
