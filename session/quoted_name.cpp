/*
 * Goes through a name once from left to right: printable ASCII is copied, the controls with a
 * short escape get that, and the rest is tested as UTF-8. SequenceLength decides whether a whole
 * sequence is copied; what it refuses, or what encodes a C1 control, goes through AppendHex.
 */
#include "session/quoted_name.h"

namespace quorvane::session {
namespace {

void AppendHex(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
  const unsigned char lead = byte(0);
  // C0 and C1 could only begin overlong forms, so two-byte leads start at C2; those two and stray
  // continuation bytes end at the final 0.
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
    if (lead == 0xED && byte(1) >= 0xA0) return 0;  // a surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;  // overlong
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

std::string QuotedName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t at = 0;
  while (at < name.size()) {
    const auto byte = static_cast<unsigned char>(name[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += name[at++];
      continue;
    }
    switch (byte) {
      case '\a': out += "\\a"; ++at; continue;
      case '\b': out += "\\b"; ++at; continue;
      case '\t': out += "\\t"; ++at; continue;
      case '\n': out += "\\n"; ++at; continue;
      case '\v': out += "\\v"; ++at; continue;
      case '\f': out += "\\f"; ++at; continue;
      case '\r': out += "\\r"; ++at; continue;
      case 0x1B: out += "\\e"; ++at; continue;
      default: break;
    }
    // A byte below 0x80 that gets here is DEL or a control without a short escape; length 0 sends
    // it to the hex form.
    const std::size_t length = byte >= 0x80 ? SequenceLength(name.substr(at)) : 0;
    // U+0080 to U+009F are the C1 controls, whatever their encoding.
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(name[at + 1]) < 0xA0;
    if (length == 0 || c1) {
      // A C1 control shows both its bytes: C2 9B gives \xc2\x9b. Otherwise one byte is shown and
      // the next is judged afresh: E2 41 gives \xe2 and then A.
      const std::size_t shown = c1 ? 2 : 1;
      for (std::size_t i = 0; i < shown; ++i) AppendHex(out, static_cast<unsigned char>(name[at + i]));
      at += shown;
      continue;
    }
    out.append(name.substr(at, length));
    at += length;
  }
  return out;
}

}  // namespace quorvane::session
