#pragma once

// Lays out a file's lines under the xbase rules as a run would: each line's
// leading blanks taken off, its prefix put before it, kept lines written as
// they were; a TEXT line begins a kept block when a later line ends it.
// Header only, so the fuzz targets can use it too.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/block_stop.h"
#include "rules/text_block.h"
#include "rules/xbase_rules.h"

namespace quorvane::testing {

struct XbaseLayout {
  std::vector<std::string> lines;          // the lines laid out, up to a stop
  std::optional<rules::BlockStop> stop;    // where the file stopped, if it did
  bool kept_bytes = false;                 // some line was kept byte for byte
  bool keeps_announced = true;             // every kept line was announced by NextLineKeepsBytes
  bool prefixes_in_units = true;           // no depth counted more arm levels than levels
};

inline std::string_view WithoutLeadingBlanks(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && static_cast<unsigned char>(line[start]) <= 32) ++start;
  return line.substr(start);
}

inline XbaseLayout LayOutXbase(const std::vector<std::string>& lines) {
  // The last line that ends a TEXT block: a TEXT line before it has its end.
  std::size_t last_text_end = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (rules::EndsTextBlock(WithoutLeadingBlanks(lines[i]))) last_text_end = i + 1;
  }
  XbaseLayout layout;
  rules::XbaseRules xbase;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = WithoutLeadingBlanks(lines[i]);
    const bool keeps = xbase.NextLineKeepsBytes();
    const std::size_t prefix = xbase.Next(line);
    if (prefix == rules::XbaseRules::kStopped) {
      layout.stop = xbase.stop();
      return layout;
    }
    if (prefix == rules::XbaseRules::kKeepBytes) {
      layout.kept_bytes = true;
      layout.keeps_announced = layout.keeps_announced && keeps;
      layout.lines.push_back(lines[i]);
      continue;
    }
    layout.prefixes_in_units =
        layout.prefixes_in_units && rules::line_depth::Arms(prefix) <= rules::line_depth::Levels(prefix);
    layout.lines.push_back(std::string(3 * rules::line_depth::Levels(prefix), ' ').append(line));
    if (i + 1 < last_text_end && rules::BeginsTextBlock(line)) xbase.KeepTextBlock();
  }
  if (!xbase.Finish()) layout.stop = xbase.stop();
  return layout;
}

}  // namespace quorvane::testing
