#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/line_reader.h"
#include "rules/dbase_rules.h"
#include "rules/dialect.h"
#include "rules/line_depth.h"
#include "rules/text_block.h"
#include "rules/xbase_rules.h"

namespace quorvane::testing {

// The re-indent written the plain way, as a model to hold the engine to: the
// lines in strings, each TEXT block found by looking ahead for its ENDTEXT,
// the rules over the lines, then the layout. Nothing shared with the engine
// but the reading rules of the text-file layer and the dialects' rules.
struct ReferenceResult {
  bool stopped = false;
  std::size_t stop_line = 0;
  std::string text;
};

template <typename Rules>
ReferenceResult ReferenceLayOut(const std::vector<std::string>& raw, Rules& rules) {
  ReferenceResult result;
  std::vector<std::string> out(raw.size());
  auto stripped = [&](std::size_t i) {
    std::string line = raw[i];
    line.resize(rules::StripBlanks(line, rules::StripLeading));
    return line;
  };
  auto lay_out = [&](std::size_t i, std::size_t depth) {
    std::string line = stripped(i);
    if (rules::TakesBlankAfterAt(line)) line.insert(1, 1, ' ');
    out[i] = std::string(3 * rules::line_depth::Levels(depth), ' ') + line;  // three blanks a level
  };
  // A TEXT line that the rules would not keep: up to its ENDTEXT, no TEXT
  // line begins a block either.
  std::size_t plain_until = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const std::string line = stripped(i);
    const std::size_t blanks = rules.Next(line);
    if (blanks == Rules::kStopped) {
      result.stopped = true;
      return result;
    }
    if (blanks == Rules::kKeepBytes) {
      out[i] = raw[i];
      continue;
    }
    lay_out(i, blanks);
    if (i < plain_until || !rules::BeginsTextBlock(line)) continue;
    std::size_t end = i + 1;
    while (end < raw.size() && !rules::EndsTextBlock(stripped(end))) ++end;
    if (end == raw.size()) continue;
    if (!rules.KeepTextBlock()) {
      plain_until = end + 1;
      continue;
    }
    for (std::size_t kept = i + 1; kept < end; ++kept) {
      if (rules.NextKept(stripped(kept)) != Rules::kKeepBytes) {
        result.stopped = true;  // the model's rules disagree with themselves
        return result;
      }
      out[kept] = raw[kept];
    }
    i = end - 1;
  }
  if (!rules.Finish()) {
    result.stopped = true;
    return result;
  }
  for (const std::string& line : out) result.text += line + "\r\n";
  return result;
}

// `bytes` read as a run reads a file with DOS line ends, laid out by the model.
inline ReferenceResult ReferenceReformat(std::string_view bytes, rules::Dialect dialect) {
  files::LineReader reader;
  reader.OpenBytesForReading(bytes);
  std::vector<std::string> raw;
  while (!reader.AtEndOfFile()) reader.ReadLine(raw.emplace_back());
  reader.CloseFile();
  if (dialect == rules::Dialect::kXbase) {
    rules::XbaseRules xbase;
    return ReferenceLayOut(raw, xbase);
  }
  rules::DbaseRules dbase{rules::IndentState{}};
  return ReferenceLayOut(raw, dbase);
}

}  // namespace quorvane::testing
