#include "lsp/edits_answer.h"

#include <string_view>

namespace quorvane::lsp {
namespace {

void AppendNumber(std::string& out, std::size_t number) { out += std::to_string(number); }

void AppendPosition(std::string& out, const Position& position) {
  out += R"({"line":)";
  AppendNumber(out, position.line);
  out += R"(,"character":)";
  AppendNumber(out, position.character);
  out += '}';
}

// `text` as a JSON string. It is the document's own text (UTF-8, as it came
// in a JSON message) or blanks, so only quotes, backslashes and control
// bytes are escaped.
void AppendString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // where the bytes not yet appended begin
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(text, plain, at - plain);
    plain = at + 1;
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
  }
  out.append(text, plain, text.size() - plain);
  out += '"';
}

}  // namespace

std::string EditsAnswerBody(const nlohmann::json& id, const std::vector<TextEdit>& edits) {
  std::size_t size = 64;
  for (const TextEdit& edit : edits) size += edit.new_text.size() + 96;
  std::string out;
  out.reserve(size);
  out += R"({"jsonrpc":"2.0","id":)";
  out += id.dump();
  out += R"(,"result":[)";
  for (std::size_t at = 0; at < edits.size(); ++at) {
    if (at > 0) out += ',';
    out += R"({"range":{"start":)";
    AppendPosition(out, edits[at].start);
    out += R"(,"end":)";
    AppendPosition(out, edits[at].end);
    out += R"(},"newText":)";
    AppendString(out, edits[at].new_text);
    out += '}';
  }
  out += "]}";
  return out;
}

}  // namespace quorvane::lsp
