/*
 * Two passes over a message's raw bytes, done without a JSON parser. One counts open brackets and
 * gives up at the first that goes past the limit; the other builds a copy whose bad bytes and lone
 * surrogate escapes are replaced. Both keep their own in-string flag and step over a backslash
 * together with what it escapes, so an escaped quote does not end a string.
 */
#include "lsp/message_screening.h"

#include <optional>

namespace quorvane::lsp {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // A narrower range for the second byte refuses overlong forms: E0 80 80 fails here, as E0 must
    // be followed by A0 or more. The F4 bound keeps out values above U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t next = 1; next < length; ++next) {
    const auto byte = static_cast<unsigned char>(text[at + next]);
    if (byte < (next == 1 ? low : 0x80) || byte > (next == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

// The code unit of a \uXXXX escape whose backslash is at `at`, if it is one.
std::optional<unsigned> EscapedUnit(std::string_view text, std::size_t at) {
  // The length test comes first, so callers may pass an `at` at or past the end.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (std::size_t digit = at + 2; digit < at + 6; ++digit) {
    const char c = text[digit];
    unit <<= 4;
    if (c >= '0' && c <= '9') {
      unit |= static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      unit |= static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      unit |= static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return unit;
}

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool NestsDeeperThan(std::string_view body, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t at = 0; at < body.size(); ++at) {
    const char c = body[at];
    if (in_string) {
      if (c == '\\') {
        ++at;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Kinds are not matched, so a ']' also closes a '{'. The test for zero keeps a stray closer
      // from wrapping the count.
      --depth;
    }
  }
  return false;
}

std::string WithInvalidTextReplaced(std::string_view body) {
  std::string text;
  text.reserve(body.size());
  bool in_string = false;
  for (std::size_t at = 0; at < body.size();) {
    const std::size_t length = Utf8SequenceLength(body, at);
    if (length == 0) {
      text.append(kReplacement);
      // Only one byte is passed, so a sequence cut short after E2 82 gives two replacements.
      ++at;
      continue;
    }
    const char c = body[at];
    if (in_string && c == '\\') {
      if (const std::optional<unsigned> unit = EscapedUnit(body, at)) {
        if (IsHighSurrogate(*unit)) {
          const std::optional<unsigned> next = EscapedUnit(body, at + 6);
          if (next && IsLowSurrogate(*next)) {
            text.append(body.substr(at, 12));
            at += 12;
            continue;
          }
        }
        if (IsHighSurrogate(*unit) || IsLowSurrogate(*unit)) {
          text.append("\\uFFFD");
        } else {
          text.append(body.substr(at, 6));
        }
        at += 6;
        continue;
      }
      // Any other escape: the backslash and the byte it escapes.
      text.append(body.substr(at, 2));
      at += 2;
      continue;
    }
    if (c == '"') in_string = !in_string;
    text.append(body.substr(at, length));
    at += length;
  }
  return text;
}

}  // namespace quorvane::lsp
