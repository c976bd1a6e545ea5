// MatchesWildcard against a reference matcher that is slow but plainly right.
//
// Input: the first byte is the length of the mask, the mask follows (cut short
// when the input is), and the rest is the name. Any byte may stand in either,
// NUL, "*" and "?" in the name included.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "files/wildcard_match.h"

namespace {

char FoldAsciiLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The table of every (mask suffix, name suffix) pair, filled from the ends:
// matches[i][j] says whether mask[i..] matches name[j..]. A "*" matches nothing
// or one more character, "?" exactly one, any other byte itself, with a-z
// taken as A-Z.
bool ReferenceMatch(std::string_view mask, std::string_view name) {
  const std::size_t m = mask.size();
  const std::size_t n = name.size();
  std::vector<std::vector<bool>> matches(m + 1, std::vector<bool>(n + 1, false));
  matches[m][n] = true;  // the empty mask matches the empty name only
  for (std::size_t i = m; i-- > 0;) {
    for (std::size_t j = n + 1; j-- > 0;) {
      if (mask[i] == '*') {
        matches[i][j] = matches[i + 1][j] || (j < n && matches[i][j + 1]);
      } else if (j < n && (mask[i] == '?' || FoldAsciiLetter(mask[i]) == FoldAsciiLetter(name[j]))) {
        matches[i][j] = matches[i + 1][j + 1];
      }
    }
  }
  return matches[0][0];
}

std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view mask = rest.substr(0, data[0]);
  const std::string_view name = rest.substr(mask.size());

  const bool matched = quorvane::files::MatchesWildcard(mask, name);
  const bool expected = ReferenceMatch(mask, name);
  if (matched != expected) {
    std::fprintf(stderr, "MatchesWildcard(\"%s\", \"%s\") gave %d, the reference %d\n",
                 Printable(mask).c_str(), Printable(name).c_str(), matched, expected);
    __builtin_trap();
  }
  return 0;
}
