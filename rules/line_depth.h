#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvane::rules {

// Where a line stands in its program's structure, as the rules find it, in
// one word so that it stays in a register on the path every line takes. The
// rules report structure only; how many blanks or tabs that makes is the
// layout's business (format/line_layout.h), by the style a run was given.
//
//   levels   the depth: one per open block, one more per open CASE arm;
//   arms     how many of those levels come from a DO CASE (or SWITCH) whose
//            arms have begun: the levels a style with CASE at the column of
//            its DO CASE leaves out;
//   routine  where an open routine's body level lies, counted from 1 (0 for
//            none): the line's levels include it when they reach it;
//   kind     what sort of line the rules took it for, where a style may lay
//            such lines out as their authors wrote them: a statement (or a
//            comment line, which the layout tells by its first bytes), a
//            line that continues a statement, a preprocessor line, a line
//            inside a /* */ comment.
//
// The rules' sentinels (kKeepBytes, kStopped: the largest words) are no depth.
namespace line_depth {

inline constexpr unsigned kArmsShift = 32;
inline constexpr unsigned kRoutineShift = 48;
inline constexpr std::uint64_t kLevelsMask = 0xFFFFFFFFu;
inline constexpr std::uint64_t kArmsMask = 0xFFFFu;
inline constexpr std::uint64_t kRoutineMask = 0xFFu;
inline constexpr unsigned kKindShift = 56;
inline constexpr std::uint64_t kKindMask = 0x3u;

enum class LineKind : unsigned { kStatement = 0, kContinued = 1, kDirective = 2, kInComment = 3 };

static_assert(sizeof(std::size_t) >= 8, "a depth takes a 64-bit word");

// One level deeper, arms and routine kept, as a plain sum.
inline constexpr std::size_t kOneLevel = 1;

constexpr std::size_t Of(std::size_t levels, std::size_t arms = 0, std::size_t routine = 0) {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(levels) & kLevelsMask) |
                                  ((static_cast<std::uint64_t>(arms) & kArmsMask) << kArmsShift) |
                                  ((static_cast<std::uint64_t>(routine) & kRoutineMask) << kRoutineShift));
}
constexpr std::size_t Levels(std::size_t depth) { return static_cast<std::size_t>(depth & kLevelsMask); }
constexpr std::size_t Arms(std::size_t depth) { return static_cast<std::size_t>((depth >> kArmsShift) & kArmsMask); }
constexpr std::size_t Routine(std::size_t depth) {
  return static_cast<std::size_t>((depth >> kRoutineShift) & kRoutineMask);
}
constexpr LineKind KindOf(std::size_t depth) {
  return static_cast<LineKind>((static_cast<std::uint64_t>(depth) >> kKindShift) & kKindMask);
}
// `depth` marked as a line of `kind`; the rules keep no kind in what they carry.
constexpr std::size_t As(LineKind kind, std::size_t depth) {
  return depth | static_cast<std::size_t>(static_cast<std::uint64_t>(kind) << kKindShift);
}

// Whether the line's levels take in an open routine's body level.
constexpr bool InRoutineBody(std::size_t depth) {
  const std::size_t routine = Routine(depth);
  return routine != 0 && Levels(depth) >= routine;
}

}  // namespace line_depth
}  // namespace quorvane::rules
