#include "format/habits.h"

#include <cstddef>
#include <map>
#include <string_view>
#include <vector>

#include "rules/line_depth.h"
#include "rules/xbase_keywords.h"
#include "rules/xbase_rules.h"

namespace quorvane::format {
namespace {

constexpr int kTabColumns = 8;
constexpr int kMaxBlanks = 8;

// The depth the rules give a line, in levels.
std::size_t LevelsOf(std::size_t rules_depth) { return rules::line_depth::Levels(rules_depth); }

// A line's leading bytes 0 to 32 (what the rules take off), and the column
// the text after them starts at, a tab going on to the next multiple of 8.
struct Lead {
  std::string_view bytes;
  int columns = 0;
};

Lead LeadOf(std::string_view line) {
  Lead lead;
  std::size_t end = 0;
  while (end < line.size() && static_cast<unsigned char>(line[end]) <= 32) {
    lead.columns = line[end] == '\t' ? lead.columns + kTabColumns - lead.columns % kTabColumns : lead.columns + 1;
    ++end;
  }
  lead.bytes = line.substr(0, end);
  return lead;
}

enum class LineKind { kCode, kBlank, kComment, kDirective, kContinued, kKept };

bool IsCommentLine(std::string_view text) {
  return text.starts_with('*') || text.starts_with("//") || text.starts_with("&&");
}

// Whether a statement line ends in ';', so that the next line continues it.
bool EndsContinued(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text.ends_with(';');
}

// One line as the votes look at it.
struct LineRecord {
  LineKind kind = LineKind::kCode;
  Lead lead;
  bool holds_blanks = false;  // a blank line with blanks or tabs in it
  std::size_t levels = 0;     // the rules' depth
  std::size_t arms = 0;       // open CASE arms among the levels
  bool in_routine = false;    // inside a routine's body
  bool in_block = false;      // inside a block other than a routine
};

// How a deeper line's start goes on from the line it steps in from: by one
// tab, by some blanks, or neither (-1).
int StepOf(const Lead& outer, const Lead& inner) {
  if (!inner.bytes.starts_with(outer.bytes)) return -1;
  const std::string_view extra = inner.bytes.substr(outer.bytes.size());
  if (extra == "\t") return 0;
  if (!extra.empty() && extra.size() <= kMaxBlanks && extra.find_first_not_of(' ') == std::string_view::npos) {
    return static_cast<int>(extra.size());
  }
  return -1;
}

IndentUnit UnitOfStep(int step) {
  return step == 0 ? IndentUnit{IndentKind::kTab, 3} : IndentUnit{IndentKind::kBlanks, step};
}

int ColumnsOf(const IndentUnit& unit) { return unit.kind == IndentKind::kTab ? kTabColumns : unit.width; }

// The most voted key; a tie goes to `preferred` when it is among the best,
// else to the smallest key.
template <typename Key>
std::optional<Key> Winner(const std::map<Key, int>& votes, const Key& preferred) {
  std::optional<Key> best;
  int most = 0;
  for (const auto& [key, count] : votes) {
    if (count > most) {
      best = key;
      most = count;
    }
  }
  if (best && *best != preferred) {
    const auto found = votes.find(preferred);
    if (found != votes.end() && found->second == most) best = preferred;
  }
  return best;
}

struct Reading {
  std::vector<LineRecord> lines;
  std::map<int, int> steps;            // a tab (0) or N blanks into a block
  std::map<bool, int> case_votes;      // true: an arm one step in from its DO CASE
  std::map<int, int> routine_votes;    // a body's offset from its routine line: a tab (0) or N blanks; -1 flat
  std::vector<int> continuation_offsets;  // columns from the statement's first line
};

// Runs the block rules over the lines and gathers each line's record and the
// votes that need the line before it.
Reading Read(std::string_view program) {
  Reading reading;
  rules::XbaseRules rules;
  // The start of each opening line, by its number, for the arms and bodies
  // that refer to it.
  struct Opener {
    Lead lead;
    std::size_t levels = 0;
  };
  std::map<std::size_t, Opener> openers;
  std::optional<Lead> last_code;  // the last statement's first line
  bool last_opened_routine = false;
  std::size_t last_code_levels = 0;
  bool continues = false;
  std::size_t number = 0;
  const std::size_t end_of_text = program.find('\x1a');
  if (end_of_text != std::string_view::npos) program = program.substr(0, end_of_text);
  while (!program.empty()) {
    std::size_t line_end = program.find('\n');
    std::string_view line = program.substr(0, line_end);
    program.remove_prefix(line_end == std::string_view::npos ? program.size() : line_end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    ++number;

    LineRecord record;
    record.lead = LeadOf(line);
    const std::string_view text = line.substr(record.lead.bytes.size());
    const auto blocks_before = rules.open_blocks();
    const bool routine_before = !blocks_before.empty() && blocks_before.back().kind() == rules::BlockKind::kRoutine;
    const std::size_t routine_line = routine_before ? blocks_before.back().line : 0;
    const std::size_t depth = rules.Next(text);
    if (depth == rules::XbaseRules::kStopped) break;
    record.levels = depth == rules::XbaseRules::kKeepBytes ? 0 : LevelsOf(depth);
    for (const auto& block : rules.open_blocks()) {
      if (block.kind() == rules::BlockKind::kRoutine) {
        record.in_routine = true;
      } else {
        record.in_block = true;
        if ((block.kind() == rules::BlockKind::kCase || block.kind() == rules::BlockKind::kSwitch) &&
            block.arm_open) {
          ++record.arms;
        }
      }
    }

    if (depth == rules::XbaseRules::kKeepBytes) {
      record.kind = LineKind::kKept;
    } else if (text.empty()) {
      record.kind = LineKind::kBlank;
      record.holds_blanks = !line.empty();
    } else if (IsCommentLine(text)) {
      record.kind = LineKind::kComment;
    } else if (text.starts_with('#')) {
      record.kind = LineKind::kDirective;
    } else if (continues) {
      record.kind = LineKind::kContinued;
      if (last_code) reading.continuation_offsets.push_back(record.lead.columns - last_code->columns);
      continues = EndsContinued(text);
    } else {
      record.kind = LineKind::kCode;
      if (last_code && !last_opened_routine && record.levels == last_code_levels + 1) {
        const int step = StepOf(*last_code, record.lead);
        if (step >= 0) ++reading.steps[step];
      }
      if (routine_before && record.levels >= 1) {
        const auto routine = openers.find(routine_line);
        if (routine != openers.end() && record.levels == routine->second.levels + 1) {
          if (record.lead.bytes == routine->second.lead.bytes) {
            ++reading.routine_votes[-1];
          } else {
            const int step = StepOf(routine->second.lead, record.lead);
            if (step >= 0) ++reading.routine_votes[step];
          }
        }
      }
      const auto blocks_after = rules.open_blocks();
      if (rules.LastLineDivided() && !blocks_after.empty() &&
          (blocks_after.back().kind() == rules::BlockKind::kCase ||
           blocks_after.back().kind() == rules::BlockKind::kSwitch)) {
        const auto opener = openers.find(blocks_after.back().line);
        if (opener != openers.end()) {
          if (record.lead.bytes == opener->second.lead.bytes) {
            ++reading.case_votes[false];
          } else if (StepOf(opener->second.lead, record.lead) >= 0) {
            ++reading.case_votes[true];
          }
        }
      }
      if (!blocks_after.empty() && blocks_after.back().line == number) openers[number] = {record.lead, record.levels};
      last_opened_routine = !blocks_after.empty() && blocks_after.back().line == number &&
                            blocks_after.back().kind() == rules::BlockKind::kRoutine;
      last_code = record.lead;
      last_code_levels = record.levels;
      continues = EndsContinued(text);
    }
    reading.lines.push_back(record);
  }
  return reading;
}

// Where `style` puts a line of `record`'s structure, in columns.
int ExpectedColumns(const LineRecord& record, const Style& style) {
  std::size_t levels = record.levels;
  if (!style.case_indent) levels -= record.arms < levels ? record.arms : levels;
  int columns = 0;
  if (style.routine_body != RoutineBody::kIndented && record.in_routine && levels > 0) {
    --levels;
    if (style.routine_body == RoutineBody::kOffset) columns = ColumnsOf(style.routine_offset);
  }
  return columns + static_cast<int>(levels) * ColumnsOf(style.unit);
}

}  // namespace

Habits ReadHabits(std::string_view program, rules::Dialect dialect) {
  const Reading reading = Read(program);
  const Style defaults;
  Habits habits;

  if (const auto step = Winner(reading.steps, defaults.unit.width)) habits.unit = UnitOfStep(*step);
  habits.case_indent = Winner(reading.case_votes, defaults.case_indent);

  const IndentUnit unit = habits.unit.value_or(defaults.unit);
  // A body one unit in is the indented layout, whatever the unit.
  const int unit_step = unit.kind == IndentKind::kTab ? 0 : unit.width;
  const auto body_offset = dialect == rules::Dialect::kXbase ? Winner(reading.routine_votes, unit_step) : std::nullopt;
  if (const auto offset = body_offset) {
    if (*offset == unit_step) {
      habits.routine_body = RoutineBody::kIndented;
    } else if (*offset < 0) {
      habits.routine_body = RoutineBody::kFlat;
    } else {
      habits.routine_body = RoutineBody::kOffset;
      habits.routine_offset = UnitOfStep(*offset);
    }
  }

  // The lines below are judged against where the structure read so far puts them.
  const Style structure = WithHabits(defaults, habits);
  std::map<CommentColumn, int> comment_votes;
  std::map<Preprocessor, int> directive_votes;
  std::map<bool, int> trim_votes;
  for (const LineRecord& record : reading.lines) {
    const int expected = ExpectedColumns(record, structure);
    switch (record.kind) {
      case LineKind::kComment:
        // Inside a block, a comment in column 1 is kept there or laid out
        // with the code; one anywhere else goes with the code either way,
        // so it votes as it will stand after the layout.
        if (expected > 0) ++comment_votes[record.lead.columns == 0 ? CommentColumn::kKeep : CommentColumn::kIndent];
        break;
      case LineKind::kDirective:
        if (record.lead.columns > 0) ++directive_votes[Preprocessor::kKeep];
        if (record.lead.columns == 0 && record.in_block) ++directive_votes[Preprocessor::kColumn1];
        break;
      case LineKind::kBlank:
        if (expected > 0) ++trim_votes[!record.holds_blanks];
        break;
      default:
        break;
    }
  }
  habits.comment_column = Winner(comment_votes, defaults.comment_column);
  // dBASE has no preprocessor: its rules lay a '#' line out as any other.
  if (dialect == rules::Dialect::kXbase) habits.preprocessor = Winner(directive_votes, defaults.preprocessor);
  habits.trim_trailing_whitespace = Winner(trim_votes, defaults.trim_trailing_whitespace);

  std::map<Continuation, int> continuation_votes;
  for (const int offset : reading.continuation_offsets) {
    ++continuation_votes[offset == ColumnsOf(unit) ? Continuation::kIndent : Continuation::kKeep];
  }
  habits.continuation = Winner(continuation_votes, defaults.continuation);
  return habits;
}

Style WithHabits(Style style, const Habits& habits) {
  if (habits.unit) style.unit = *habits.unit;
  if (habits.case_indent) style.case_indent = *habits.case_indent;
  if (habits.routine_body) style.routine_body = *habits.routine_body;
  if (habits.routine_offset) style.routine_offset = *habits.routine_offset;
  if (habits.comment_column) style.comment_column = *habits.comment_column;
  if (habits.preprocessor) style.preprocessor = *habits.preprocessor;
  if (habits.continuation) style.continuation = *habits.continuation;
  if (habits.trim_trailing_whitespace) style.trim_trailing_whitespace = *habits.trim_trailing_whitespace;
  return style;
}

}  // namespace quorvane::format
