#include "session/unified_diff.h"

#include <algorithm>
#include <vector>

#include "session/patch_name.h"

namespace quorvane::session {
namespace {

constexpr std::size_t kContext = 3;

// The patch as it is made, handed on a piece of about kPieceSize bytes at a
// time, so that a big patch is never held whole.
class PatchOut {
 public:
  static constexpr std::size_t kPieceSize = 256 * 1024;

  explicit PatchOut(const PatchWrite& write) : write_(write) { piece_.reserve(kPieceSize + 256); }
  PatchOut& operator+=(std::string_view text) {
    piece_ += text;
    return *this;
  }
  PatchOut& operator+=(char byte) {
    piece_ += byte;
    return *this;
  }
  // After each line: a full piece goes on.
  void LineDone() {
    if (piece_.size() >= kPieceSize) Flush();
  }
  void Flush() {
    if (!piece_.empty()) write_(piece_);
    piece_.clear();
  }

 private:
  const PatchWrite& write_;
  std::string piece_;
};

struct Lines {
  std::vector<std::string_view> lines;
  bool ends_in_line_feed = true;  // false: the last line has no LF after it
};

Lines SplitLines(std::string_view text) {
  Lines split;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      split.lines.push_back(text);
      split.ends_in_line_feed = false;
      break;
    }
    split.lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return split;
}

// "@@ -3,7 +3,7 @@": a range of no lines is named after the line before it.
std::string Range(std::size_t first, std::size_t count) {
  const std::size_t start = count == 0 ? first : first + 1;
  return std::to_string(start) + "," + std::to_string(count);
}

void AppendLine(PatchOut& out, char mark, const Lines& side, std::size_t index) {
  out += mark;
  out += side.lines[index];
  out += '\n';
  if (index + 1 == side.lines.size() && !side.ends_in_line_feed) out += "\\ No newline at end of file\n";
  out.LineDone();
}

// Lines [first, last) of both sides, which pair one to one, with changes
// wherever the two differ.
void AppendPairedHunk(PatchOut& out, const Lines& before, const Lines& after, std::size_t first,
                      std::size_t last) {
  out += "@@ -" + Range(first, last - first) + " +" + Range(first, last - first) + " @@\n";
  std::size_t at = first;
  while (at < last) {
    if (before.lines[at] == after.lines[at] &&
        (at + 1 != before.lines.size() || before.ends_in_line_feed == after.ends_in_line_feed)) {
      AppendLine(out, ' ', before, at++);
      continue;
    }
    // A run of changed lines: the old ones, then the new ones.
    std::size_t end = at;
    while (end < last && !(before.lines[end] == after.lines[end] &&
                           (end + 1 != before.lines.size() || before.ends_in_line_feed == after.ends_in_line_feed))) {
      ++end;
    }
    for (std::size_t i = at; i < end; ++i) AppendLine(out, '-', before, i);
    for (std::size_t i = at; i < end; ++i) AppendLine(out, '+', after, i);
    at = end;
  }
}

}  // namespace

void WriteUnifiedDiff(std::string_view path, std::string_view before_text, std::string_view after_text,
                      const PatchWrite& write) {
  if (before_text == after_text) return;
  const Lines before = SplitLines(before_text);
  const Lines after = SplitLines(after_text);
  PatchOut out(write);
  out += "--- " + PatchHeaderName("a/" + std::string(path)) + "\n+++ " + PatchHeaderName("b/" + std::string(path)) +
         "\n";
  if (before.lines.size() != after.lines.size()) {
    out += "@@ -" + Range(0, before.lines.size()) + " +" + Range(0, after.lines.size()) + " @@\n";
    for (std::size_t i = 0; i < before.lines.size(); ++i) AppendLine(out, '-', before, i);
    for (std::size_t i = 0; i < after.lines.size(); ++i) AppendLine(out, '+', after, i);
    out.Flush();
    return;
  }
  const std::size_t count = before.lines.size();
  auto differs = [&](std::size_t i) {
    return before.lines[i] != after.lines[i] ||
           (i + 1 == count && before.ends_in_line_feed != after.ends_in_line_feed);
  };
  std::size_t at = 0;
  while (at < count) {
    if (!differs(at)) {
      ++at;
      continue;
    }
    // A hunk from the context before this change to the context after the
    // last change that leaves no more than two contexts of unchanged lines
    // after the one before (as diff -u joins them).
    const std::size_t first = at >= kContext ? at - kContext : 0;
    std::size_t last_change = at;
    for (std::size_t next = at + 1; next < count && next <= last_change + 2 * kContext + 1; ++next) {
      if (differs(next)) last_change = next;
    }
    const std::size_t last = std::min(count, last_change + 1 + kContext);
    AppendPairedHunk(out, before, after, first, last);
    at = last;
  }
  out.Flush();
}

std::string UnifiedDiff(std::string_view path, std::string_view before, std::string_view after) {
  std::string patch;
  WriteUnifiedDiff(path, before, after, [&](std::string_view piece) { patch += piece; });
  return patch;
}

}  // namespace quorvane::session
