#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "files/line_reader.h"
#include "files/compare_line_sink.h"
#include "files/line_sink.h"
#include "format/line_layout.h"
#include "format/style.h"
#include "rules/block_outline.h"
#include "rules/dbase_rules.h"
#include "rules/dialect.h"
#include "rules/text_block.h"
#include "rules/xbase_rules.h"
#include "session/packed_lines.h"

namespace quorvane::session {

// Where a file's blocks do not balance, as a run reports it.
struct EngineStop {
  std::size_t line_number = 0;  // from 1
  std::string keyword;          // the keyword that stopped it, as the file spells it
  std::string explanation;      // in plain words: "ENDIF closes a block that is not open"
  std::size_t opened_line = 0;  // the opening line the words name, from 1; 0 for none
};

// The one re-indent of a program, whatever its lines come from (a file, bytes
// in memory: a LineReader open either way) and wherever they go (a
// file rewritten or replaced, a comparison, or memory: a LineSink). Every front end drives it: the run, --check and the filter.
//
// Reading stores each line without its leading bytes 0 to 32 (the one place
// they are taken off), notes the "@" rule, and gives the line to the rules
// of the dialect, which say where it stands. A line whose first word is TEXT
// begins a block of lines kept byte for byte when a later line's first word
// is ENDTEXT: the lines after it are stored whole until that line or the end
// of the file decides. A stop of the rules is noted and the reading goes on,
// so that the whole file is read and counted before the stop is reported.
//
// The rules say where each line stands in the program's structure; the
// style (format::PrefixOf) says what prefix that gives it.
class ReformatEngine {
 public:
  explicit ReformatEngine(rules::Dialect dialect = rules::Dialect::kDbase) : style_(format::DefaultStyle(dialect)) {}
  explicit ReformatEngine(const format::Style& style) : style_(style) {}

  void SetDialect(rules::Dialect dialect) { style_.dialect = dialect; }
  rules::Dialect dialect() const { return style_.dialect; }
  // The layout of the next Read, dialect included.
  void SetStyle(const format::Style& style) { style_ = style; }
  const format::Style& style() const { return style_; }
  // Where the next Read tells what the rules hold after each line they give
  // a depth (for an editor's outline of the blocks); null, the default, for
  // nowhere. Read then calls its Finish unless the program stops.
  void SetOutline(rules::BlockOutline* outline) { outline_ = outline; }

  // Reads every line of `source`, open for reading, as above. `state`
  // carries the dbase rules' CaseOpenFlag from the file before and on to the
  // next. Calls `on_line(count)` after each line. Throws std::bad_alloc when
  // the lines do not fit in memory.
  // `expected_bytes` is a hint of the text's size, so it fits without moving.
  template <typename OnLine>
  void Read(files::LineReader& source, std::size_t expected_bytes, rules::IndentState& state, OnLine on_line);

  // After Read: where the rules stopped, if they did.
  const std::optional<EngineStop>& stop() const { return stop_; }
  // After Read: how many lines, from the first, the rules laid out before
  // they stopped (all when they did not, or stopped at the end): those
  // lines have the start they would have if the lines after them balanced.
  std::size_t lines_settled() const { return lines_settled_; }
  // After Read: a line needed more blanks than a line can note.
  bool out_of_space() const { return out_of_space_; }
  std::size_t line_count() const { return lines_.size(); }
  // After Read: the whole program was one line that holds LF bytes, as a
  // file with Unix line ends is under the DOS rules.
  bool ReadAsOneLineWithLineFeeds() const {
    if (lines_.size() != 1) return false;
    bool line_feeds = false;
    lines_.ForEachWhile([&](std::string_view line, std::size_t, bool) {
      line_feeds = line.find('\n') != std::string_view::npos;
      return false;
    });
    return line_feeds;
  }

  // Writes the lines to `sink`, each with its blanks, its "@" blank and the
  // sink's line end, calling `on_line(count)` after each.
  template <typename OnLine>
  void LayOut(files::LineSink& sink, OnLine on_line) const {
    LayOutLines<false>(sink, on_line);
  }
  // The same into a comparison, up to the first line that makes it differ.
  template <typename OnLine>
  void LayOutWhileSame(files::CompareLineSink& sink, OnLine on_line) const {
    LayOutLines<true>(sink, on_line);
  }

  // After Read: the bytes LayOut writes with `end` after each line.
  std::size_t LaidOutSize(files::LineEnd end) const {
    const std::size_t end_length = end == files::LineEnd::kCrLf ? 2 : 1;
    std::size_t size = byte_order_mark_ ? kByteOrderMark.size() : 0;
    std::size_t next_explicit = 0;
    lines_.ForEach([&](std::string_view line, std::size_t noted, bool blank_after_at) {
      const format::LinePrefix prefix = NotedPrefix(noted, next_explicit);
      size += prefix.tabs + prefix.blanks + line.size() + (blank_after_at ? 1 : 0) + end_length;
    });
    return size;
  }

  // After Read: calls `visit(start)` for each line, a format::LineStart:
  // what LayOut puts before its text.
  template <typename Visit>
  void ForEachLineStart(Visit visit) const {
    std::size_t next_explicit = 0;
    lines_.ForEachStart([&](std::size_t noted, bool blank_after_at, bool kept) {
      const format::LinePrefix prefix = NotedPrefix(noted, next_explicit);
      visit(format::LineStart{prefix.blanks, blank_after_at, kept, prefix.tabs});
    });
  }

  // The line end a program is written with: under kUnix its own (the first
  // line end read), CR LF otherwise.
  static files::LineEnd WrittenLineEnd(files::LineEnds rules, files::LineEnd first_read) {
    return rules == files::LineEnds::kUnix ? first_read : files::LineEnd::kCrLf;
  }

 private:
  template <typename Rules, bool kOutlined>
  class Pass;

  template <typename Rules, typename OnLine>
  void ReadWith(Rules& rules, files::LineReader& source, OnLine on_line) {
    if (outline_ != nullptr) {
      ReadWith<Rules, true>(rules, source, on_line);
    } else {
      ReadWith<Rules, false>(rules, source, on_line);
    }
  }
  template <typename Rules, bool kOutlined, typename OnLine>
  void ReadWith(Rules& rules, files::LineReader& source, OnLine on_line);
  template <bool kWhileSame, typename Sink, typename OnLine>
  void LayOutLines(Sink& sink, OnLine on_line) const;

  // A line's prefix as PackedLines notes it in one number: the count of the
  // style's unit bytes (blanks, or tabs), and a bit for the routine offset's
  // part of the other kind. Throws std::bad_alloc past what a line can note.
  // A prefix of no such shape (a continuation line's kept offset) is noted
  // by a bit of its own, the prefix itself kept in explicit_prefixes_ in
  // line order.
  static constexpr std::size_t kOtherPartBit = std::size_t{1} << 28;
  static constexpr std::size_t kExplicitBit = std::size_t{1} << 27;
  std::size_t NotedOf(std::size_t depth, std::string_view line) const {
    if (blanks_per_level_ != 0) [[likely]] {  // a style of blanks alone, every level counted
      const std::size_t blanks = rules::line_depth::Levels(depth) * blanks_per_level_;
      if (blanks >= kExplicitBit) throw std::bad_alloc();
      return blanks;
    }
    if (style_.trim_trailing_whitespace && line.empty()) return 0;
    const format::LinePrefix prefix = format::PrefixOf(depth, style_);
    const bool tab_unit = style_.unit.kind == format::IndentKind::kTab;
    const std::size_t main = tab_unit ? prefix.tabs : prefix.blanks;
    const std::size_t other = tab_unit ? prefix.blanks : prefix.tabs;
    if (main >= kExplicitBit) throw std::bad_alloc();
    return main | (other != 0 ? kOtherPartBit : 0);
  }
  std::size_t NotedExplicitly(const format::LinePrefix& prefix) {
    explicit_prefixes_.push_back(prefix);
    return kExplicitBit;
  }
  // The prefix of the next line in order; `next_explicit` goes through
  // explicit_prefixes_ as the lines do.
  format::LinePrefix NotedPrefix(std::size_t noted, std::size_t& next_explicit) const {
    if ((noted & kExplicitBit) != 0) [[unlikely]] return explicit_prefixes_[next_explicit++];
    const std::size_t main = noted & (kExplicitBit - 1);
    const bool other = (noted & kOtherPartBit) != 0;
    if (style_.unit.kind == format::IndentKind::kTab) {
      return {main, other ? static_cast<std::size_t>(style_.routine_offset.width) : 0};
    }
    return {other ? std::size_t{1} : 0, main};
  }

  // The UTF-8 byte order mark a program may begin with: the reader leaves it
  // out of the first line, so the rules read the keyword after it, and the
  // layout puts it back first.
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

  format::Style style_;
  bool reads_leads_ = false;  // the style keeps some starts as written: every line stored whole
  std::size_t blanks_per_level_ = 0;  // the blanks of a level when they are all a prefix is; 0 otherwise
  std::vector<format::LinePrefix> explicit_prefixes_;
  rules::BlockOutline* outline_ = nullptr;
  PackedLines lines_;
  bool byte_order_mark_ = false;
  std::optional<EngineStop> stop_;
  std::size_t lines_settled_ = 0;
  bool out_of_space_ = false;
};

// One file's lines through one dialect's rules, with the TEXT blocks held back
// until they are decided; with kOutlined, each line's depth told to an outline.
template <typename Rules, bool kOutlined>
class ReformatEngine::Pass {
 public:
  Pass(ReformatEngine& engine, Rules& rules, PackedLines& lines, rules::BlockOutline* outline)
      : engine_(engine),
        rules_(rules),
        lines_(lines),
        outline_(outline),
        blanks_per_level_(engine.blanks_per_level_),
        reads_leads_(engine.reads_leads_) {}

  // Whether the next line read must be stored with its leading blanks.
  bool KeepsNextWhole() const { return reads_leads_ || pending_ || rules_.NextLineKeepsBytes(); }

  // The line just stored at `index`, as the rules take it, and the leading
  // bytes it was read with when stored whole; false `may_hold_separators`
  // when the reader saw no ';' and no '/' in it.
  void Take(std::size_t index, std::string_view line, std::string_view lead, bool may_hold_separators) {
    if (!pending_) {
      Feed(index, line, lead, true, may_hold_separators);
      return;
    }
    if (rules::EndsTextBlock(line)) Decide(index, line, lead);
  }

  // The end of the file: a TEXT line never ended keeps nothing.
  void Finish(std::size_t line_count) {
    if (pending_) Release(std::nullopt);
    if (stopped_) return;
    stopped_at_ = line_count;
    if (!rules_.Finish()) {
      stopped_ = true;
    } else if constexpr (kOutlined) {
      outline_->Finish(line_count);
    }
  }

  bool stopped() const { return stopped_; }
  // The line the rules stopped at, or the line count when they stopped at the end or not at all.
  std::size_t stopped_at() const { return stopped_at_; }
  bool out_of_space() const { return out_of_space_; }
  std::string_view stop_line() const { return stop_line_; }

 private:
  // Inlined by force: the compiler leaves it out of line for the xBase
  // rules, whose Next is larger, and the call costs every line.
  [[gnu::always_inline]] void Feed(std::size_t index, std::string_view line, std::string_view lead,
                                   bool may_begin_text, bool may_hold_separators = true) {
    if (stopped_) return;
    const std::size_t depth = rules_.Next(line, may_hold_separators);
    static_assert(Rules::kKeepBytes + 1 == Rules::kStopped, "one test for both");
    if (depth >= Rules::kKeepBytes) [[unlikely]] {
      if (depth == Rules::kStopped) {
        stopped_ = true;
        stopped_at_ = index;
        stop_line_ = std::string(line.substr(0, 64));
      } else {
        lines_.SetKept(index);
      }
      return;
    }
    try {
      if (blanks_per_level_ != 0 && !reads_leads_) [[likely]] {  // engine_.NotedOf's first case, in hand
        const std::size_t blanks = rules::line_depth::Levels(depth) * blanks_per_level_;
        if (blanks >= kExplicitBit) throw std::bad_alloc();  // the bits above note other prefixes
        lines_.SetIndent(index, blanks);
      } else {
        if (reads_leads_) {
          LayOutByLead(index, depth, line, lead);
        } else {
          lines_.SetIndent(index, engine_.NotedOf(depth, line));
        }
        // A lone "@" would end in the blank the "@" rule puts after it.
        if (engine_.style_.trim_trailing_whitespace && line.size() == 1 && line[0] == '@') {
          lines_.DropBlankAfterAt(index);
        }
      }
    } catch (const std::bad_alloc&) {
      out_of_space_ = true;
      stopped_ = true;
      return;
    }
    if constexpr (kOutlined) outline_->Took(index, line, rules_, rules::line_depth::Levels(depth));
    // Most lines begin otherwise: one byte decides.
    if (may_begin_text && !line.empty() && (line[0] | 0x20) == 't' && rules::BeginsTextBlock(line)) {
      pending_ = lines_.End();
    }
  }

  // Under a style that keeps some lines' starts as their authors wrote them
  // (comments in column 1, '#' lines, continuation offsets): the line's
  // start by its kind and the bytes it was read with.
  void LayOutByLead(std::size_t index, std::size_t depth, std::string_view line, std::string_view lead) {
    using Kind = rules::line_depth::LineKind;
    const format::Style& style = engine_.style_;
    const Kind kind = rules::line_depth::KindOf(depth);
    const bool xbase = style.dialect == rules::Dialect::kXbase;
    if (xbase && kind == Kind::kDirective && style.preprocessor == format::Preprocessor::kKeep) {
      lines_.SetKept(index);  // a '#' line begins with no "@": as written is its start kept
      return;
    }
    const bool comment =
        kind == Kind::kInComment || (kind == Kind::kStatement && format::IsCommentLine(line, style.dialect));
    if (comment && style.comment_column == format::CommentColumn::kKeep && lead.empty()) {
      lines_.SetIndent(index, 0);
      return;
    }
    if (xbase && kind == Kind::kContinued && style.continuation == format::Continuation::kKeep && statement_seen_) {
      // The offset from the statement's first line, as written, after that line's new start.
      format::LinePrefix prefix = statement_prefix_;
      const std::size_t columns = format::ColumnsOf(lead);
      if (columns > statement_columns_) prefix.blanks += columns - statement_columns_;
      lines_.SetIndent(index, engine_.NotedExplicitly(prefix));
      return;
    }
    lines_.SetIndent(index, engine_.NotedOf(depth, line));
    if (kind == Kind::kStatement && !comment && !line.empty()) {
      statement_prefix_ = format::PrefixOf(depth, style);
      statement_columns_ = format::ColumnsOf(lead);
      statement_seen_ = true;
    }
  }

  // An ENDTEXT line at `end` ends the lines held back since a TEXT line:
  // kept, if the rules agree that the TEXT line began a statement of its own.
  void Decide(std::size_t end, std::string_view line, std::string_view lead) {
    if (!stopped_ && rules_.KeepTextBlock()) {
      lines_.ForEachFrom(*pending_, [&](std::size_t index, std::string_view held, std::string_view) {
        if (index >= end) return;
        if (rules_.NextKept(held) == Rules::kKeepBytes) {
          lines_.SetKept(index);
        } else {
          lines_.SetIndent(index, 0);
        }
      });
      pending_.reset();
      Feed(end, line, lead, true);
      return;
    }
    Release(end);
  }

  // The lines held back are ordinary lines after all (and the ENDTEXT line
  // at `end`, when one came): the rules take them now, no TEXT among them
  // beginning a block.
  void Release(std::optional<std::size_t> end) {
    const PackedLines::Position from = *pending_;
    pending_.reset();
    const std::size_t last = end.value_or(static_cast<std::size_t>(-1));
    lines_.ForEachFrom(from, [&](std::size_t index, std::string_view held, std::string_view lead) {
      if (index <= last) Feed(index, held, lead, false);
    });
  }

  ReformatEngine& engine_;
  Rules& rules_;
  PackedLines& lines_;
  rules::BlockOutline* outline_;
  const std::size_t blanks_per_level_;  // the engine's, kept at hand for the path every line takes
  const bool reads_leads_;
  std::optional<PackedLines::Position> pending_;  // the first line after a TEXT line
  std::size_t stopped_at_ = 0;
  bool stopped_ = false;
  bool out_of_space_ = false;
  std::string stop_line_;  // the start of the line the rules stopped at
  // The last statement's first line: its new prefix and the columns it was written at.
  format::LinePrefix statement_prefix_;
  std::size_t statement_columns_ = 0;
  bool statement_seen_ = false;
};

namespace engine_detail {

// Only the xBase rules look for ';' and '/' in a line: the reader notes
// them for those alone.
template <typename Rules>
inline constexpr bool kRulesSeekSeparators = std::is_same_v<Rules, rules::XbaseRules>;

template <typename Rules>
bool TakeLineFor(files::LineReader& source, std::string_view& line) {
  if constexpr (kRulesSeekSeparators<Rules>) {
    return source.TakeLineNotingSeparators(line);
  } else {
    return source.TakeLineInBuffer(line);
  }
}

}  // namespace engine_detail

template <typename Rules, bool kOutlined, typename OnLine>
void ReformatEngine::ReadWith(Rules& rules, files::LineReader& source, OnLine on_line) {
  Pass<Rules, kOutlined> pass(*this, rules, lines_, outline_);
  std::size_t count = 0;
  bool whole = false;
  source.SetDropLeadingBlanks(true);
  for (;;) {
    if (pass.KeepsNextWhole() != whole) {
      whole = !whole;
      source.SetDropLeadingBlanks(!whole);
    }
    // Most lines are taken straight from the read buffer; the rest, and the
    // end of the file, go the long way.
    std::string_view line;
    bool may_hold_separators = true;
    if (engine_detail::TakeLineFor<Rules>(source, line)) {
      line = whole ? lines_.AddWhole(line) : lines_.Add(line);
      if constexpr (engine_detail::kRulesSeekSeparators<Rules>) may_hold_separators = source.LineMayHoldSeparators();
    } else {
      if (source.AtEndOfFile()) break;
      source.ReadLineOnto(lines_.BeginLine());
      line = whole ? lines_.EndWholeLine() : lines_.EndLine();
    }
    // The leading bytes stored just before a line stored whole.
    const std::string_view lead = whole ? std::string_view(line.data() - lines_.last_lead(), lines_.last_lead())
                                        : std::string_view();
    pass.Take(count, line, lead, may_hold_separators);
    on_line(++count);
  }
  pass.Finish(count);
  lines_settled_ = pass.stopped_at();
  byte_order_mark_ = source.ByteOrderMark();
  out_of_space_ = pass.out_of_space();
  if (pass.stopped() && !out_of_space_) {
    const rules::BlockStop& stop = *rules.stop();
    if constexpr (std::is_same_v<Rules, rules::DbaseRules>) {
      // The dbase rules find their keyword at the start of the line: as the file spells it.
      const std::string keyword(pass.stop_line().substr(0, stop.keyword.size()));
      stop_ = EngineStop{stop.line_number, keyword, keyword + " closes a block that is not open", 0};
      return;
    }
    const std::string& keyword = stop.keyword;
    stop_ = EngineStop{stop.line_number, keyword, stop.explanation, stop.opened_line};
  }
}

template <typename OnLine>
void ReformatEngine::Read(files::LineReader& source, std::size_t expected_bytes, rules::IndentState& state,
                          OnLine on_line) {
  lines_.Clear();
  lines_.Reserve(expected_bytes);
  explicit_prefixes_.clear();
  // Where the prefix is the levels in blanks (as by default), that product is all it takes.
  const bool plain_levels = style_.unit.kind == format::IndentKind::kBlanks && style_.case_indent &&
                            style_.routine_body == format::RoutineBody::kIndented && !style_.trim_trailing_whitespace;
  blanks_per_level_ = plain_levels ? static_cast<std::size_t>(style_.unit.width) : 0;
  reads_leads_ = style_.comment_column == format::CommentColumn::kKeep ||
                 (style_.dialect == rules::Dialect::kXbase && (style_.preprocessor == format::Preprocessor::kKeep ||
                                                               style_.continuation == format::Continuation::kKeep));
  stop_.reset();
  lines_settled_ = 0;
  byte_order_mark_ = false;
  out_of_space_ = false;
  // Only the xBase rules look for ';' and '/' in a line.
  source.SetNoteSeparators(style_.dialect == rules::Dialect::kXbase);
  if (style_.dialect == rules::Dialect::kXbase) {
    rules::XbaseRules xbase;
    ReadWith(xbase, source, on_line);
    return;
  }
  rules::DbaseRules dbase(state);
  ReadWith(dbase, source, on_line);
  state = dbase.state();
}

template <bool kWhileSame, typename Sink, typename OnLine>
void ReformatEngine::LayOutLines(Sink& sink, OnLine on_line) const {
  std::size_t count = 0;
  std::size_t next_explicit = 0;
  if (byte_order_mark_) sink.WriteBytes(kByteOrderMark);
  lines_.ForEachWhile([&](std::string_view line, std::size_t noted, bool blank_after_at) {
    const format::LinePrefix prefix = NotedPrefix(noted, next_explicit);
    sink.WriteStoredLine(prefix.tabs, prefix.blanks, line, blank_after_at);
    on_line(++count);
    if constexpr (kWhileSame) return !sink.Differs();
    return true;
  });
}

}  // namespace quorvane::session
