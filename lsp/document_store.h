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
  friend bool operator==(const Position&, const Position&) = default;
};

// One open document: its text as the editor sent it, and its lines as the
// editor counts them, which positions are given in: an LF ends a line (with
// the CR before it, if any), and a CR without an LF after it is a byte of its
// line, as Neovim and Emacs keep it; only in a text that holds no LF at all
// does such a CR end a line (a buffer of old Macintosh line ends, which is
// all an editor that counts a lone CR as a line end can send, since it
// sends a text of one kind of line end). The text after the last line end,
// empty or not, is the last line.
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
  // The byte offset in the text where line `index` begins.
  std::size_t LineStart(std::size_t index) const { return lines_[index].start; }

  // Positions of byte offsets taken in order, each found from the one
  // before, so that a whole document's take one pass over its text.
  class PositionCursor {
   public:
    PositionCursor(const Document& document, PositionEncoding encoding) : document_(document), encoding_(encoding) {}
    // The position of byte `offset` of the text (at most its size; within
    // a line or at its end), no less than the one asked before.
    Position At(std::size_t offset);

   private:
    const Document& document_;
    PositionEncoding encoding_;
    std::size_t line_ = 0;
    std::size_t byte_ = 0;       // within line_
    std::size_t character_ = 0;  // of byte_
  };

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

// The documents the editor has open, by URI, each held whole.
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
