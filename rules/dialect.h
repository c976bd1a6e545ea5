#pragma once

#include <optional>
#include <string_view>

namespace quorvane::rules {

// Which rules find a line's depth. dBASE's rules are the program's own and
// its default; xBase's know the blocks of Clipper 5, Harbour, xHarbour,
// FoxPro and Visual FoxPro.
enum class Dialect { kDbase, kXbase };

// The dialect a command line names ("dbase", "xbase"), or none.
constexpr std::optional<Dialect> DialectNamed(std::string_view name) {
  if (name == "dbase") return Dialect::kDbase;
  if (name == "xbase") return Dialect::kXbase;
  return std::nullopt;
}

}  // namespace quorvane::rules
