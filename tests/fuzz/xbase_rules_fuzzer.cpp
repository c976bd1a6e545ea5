// Arbitrary bytes as one program under the xbase block rules: no crash and
// no sanitizer report; every prefix is a multiple of three blanks; every line
// kept byte for byte was announced by NextLineKeepsBytes; and a program that
// does not stop comes out the same when its laid-out lines are laid out
// again. Each line's bits as the statement scan finds them (sixteen bytes at
// a time) are the bits of its bytes one by one.
//
// The bytes are split into lines as a run reads them with --unix: CR LF, a
// lone CR and a lone LF each end a line, and a Ctrl-Z ends the program.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "rules/xbase_line_bits.h"
#include "support/xbase_layout.h"

namespace {

std::vector<std::string> SplitLines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\x1A') break;
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
      continue;
    }
    line.push_back(c);
    open = true;
  }
  if (open) lines.push_back(line);
  return lines;
}

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines = SplitLines(data, size);
  for (const std::string& line : lines) {
    using quorvane::rules::LineBits;
    const LineBits::Masks found = LineBits::MasksOf(line);
    const LineBits::Masks expected = LineBits::BytewiseMasks(line.data(), line.size());
    Check(found.specials == expected.specials && found.separators == expected.separators);
  }
  const quorvane::testing::XbaseLayout first = quorvane::testing::LayOutXbase(lines);
  Check(first.prefixes_in_units);
  Check(first.keeps_announced);
  if (first.stop) {
    Check(first.stop->line_number >= 1 && first.stop->line_number <= lines.size());
    Check(!first.stop->keyword.empty() && !first.stop->explanation.empty());
    return 0;
  }
  Check(first.lines.size() == lines.size());
  const quorvane::testing::XbaseLayout again = quorvane::testing::LayOutXbase(first.lines);
  Check(!again.stop);
  Check(again.lines == first.lines);
  return 0;
}
