#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::lsp {

// How a position's character counts: in UTF-16 code units (the protocol's
// default) or in bytes of UTF-8.
enum class PositionEncoding { kUtf16, kUtf8 };

struct Position {
  std::size_t line = 0;
  std::size_t character = 0;
};

// One open document: its text as the editor sent it, and its lines as the
// protocol counts them (LF, CR LF and a lone CR each end one; the text after
// the last line end, empty or not, is the last line).
class Document {
 public:
  Document(std::string text, std::int64_t version);

  const std::string& text() const { return text_; }
  std::int64_t version() const { return version_; }
  std::size_t line_count() const { return lines_.size(); }
  // Line `index` without its line end.
  std::string_view Line(std::size_t index) const {
    return std::string_view(text_).substr(lines_[index].start, lines_[index].length);
  }
  // Every line, views valid until the next change.
  std::vector<std::string_view> Lines() const;

  void Replace(std::string text, std::int64_t version);
  // Replaces the text between two positions, each clamped to the document
  // (a line past the last is the end; a character past a line's end is the
  // end of that line), `to` taken as `from` when it lies before it.
  void Change(Position from, Position to, std::string_view text, PositionEncoding encoding);
  void SetVersion(std::int64_t version) { version_ = version; }

  // The byte offset in the text of a position, clamped as above. A
  // character inside a character of several units counts from its start.
  std::size_t OffsetOf(Position position, PositionEncoding encoding) const;
  // The character of line `index` at its byte `byte` (at most its length).
  std::size_t CharacterAt(std::size_t index, std::size_t byte, PositionEncoding encoding) const;

 private:
  struct LineSpan {
    std::size_t start = 0;
    std::size_t length = 0;
  };
  void SplitLines();

  std::string text_;
  std::int64_t version_ = 0;
  std::vector<LineSpan> lines_;  // at least one
};

// The documents the editor has open, by URI, each held whole (full sync).
class DocumentStore {
 public:
  // Opens `uri` anew, or replaces the one open under it.
  Document& Open(const std::string& uri, std::string text, std::int64_t version);
  // Null when `uri` is not open.
  Document* Find(const std::string& uri);
  // False when `uri` was not open.
  bool Close(const std::string& uri);
  // Calls `visit(uri, document)` for each open document, in order of URI.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const auto& [uri, document] : documents_) visit(uri, document);
  }

 private:
  std::map<std::string, Document, std::less<>> documents_;
};

}  // namespace quorvane::lsp
