/*
 * Two independent text conversions: PatchPath rebuilds a path with '/' between its steps, and
 * PatchHeaderName quotes a name or ends it with a TAB. Escape decides both whether quotes are
 * needed and what goes inside them, so the two cannot disagree.
 */
#include "session/patch_name.h"

namespace quorvane::session {
namespace {

// The escape of a byte inside a quoted name, as git's quote_c_style
// writes it; empty for a byte that stands for itself.
std::string Escape(unsigned char byte) {
  switch (byte) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    case '"': return "\\\"";
    case '\\': return "\\\\";
    default: break;
  }
  if (byte >= 0x20 && byte < 0x7F) return {};
  // Three digits even for a small value, so that a digit following in the name is not read as part
  // of the escape: 0x9A gives 2, 3, 2 and 0x01 gives 0, 0, 1.
  return {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
          static_cast<char>('0' + (byte & 7))};
}

bool NeedsQuotes(std::string_view name) {
  for (const char c : name) {
    if (!Escape(static_cast<unsigned char>(c)).empty()) return true;
  }
  return !name.empty() && name.back() == ' ';
}

}  // namespace

std::string PatchHeaderName(std::string_view name) {
  if (!NeedsQuotes(name)) {
    std::string plain(name);
    if (plain.find(' ') != std::string::npos) plain += '\t';
    return plain;
  }
  std::string quoted = "\"";
  for (const char c : name) {
    const std::string escape = Escape(static_cast<unsigned char>(c));
    if (escape.empty()) {
      quoted += c;
    } else {
      quoted += escape;
    }
  }
  quoted += '"';
  return quoted;
}

}  // namespace quorvane::session

namespace quorvane::session {

std::string PatchPath(std::string_view path, platform::PathStyle style) {
  std::string patch_path;
  if (!path.empty() && platform::IsPathSeparator(path.front(), style)) patch_path.push_back('/');
  platform::ForEachPathStep(path, style, [&](std::string_view step) {
    // No '/' goes before the first step of a relative path, nor a second one after the root's:
    // "/SUB/A.PRG" grows as "/", "/SUB", "/SUB/A.PRG".
    if (!patch_path.empty() && patch_path.back() != '/') patch_path += '/';
    patch_path.append(step);
  });
  return patch_path;
}

}  // namespace quorvane::session
