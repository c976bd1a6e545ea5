#include "rules/dbase_rules.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "platform/ascii_case.h"

namespace quorvane::rules {
namespace {

constexpr bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }


// Up to eight bytes of `text` in one word, in the order memcpy gives them on
// this host, so a word loaded from a line and one made from a keyword agree.
constexpr std::uint64_t PackedPrefix(std::string_view text) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < text.size() && i < 8; ++i) {
    const std::size_t shift = std::endian::native == std::endian::little ? 8 * i : 8 * (7 - i);
    word |= std::uint64_t{static_cast<unsigned char>(text[i])} << shift;
  }
  return word;
}

// The mask of the first `count` bytes (up to eight) of a packed word.
constexpr std::uint64_t PrefixMask(std::size_t count) {
  return PackedPrefix(std::string_view("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", count));
}

// The letters a-z of a packed word raised to capitals, all eight at once:
// for bytes below 80h, adding 80h - 'a' sets the top bit from 'a' up, adding
// 80h - '{' from past 'z' up; no sum carries into the next byte.
constexpr std::uint64_t UpperCased(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  const std::uint64_t low_seven = word & ~kHighBits;
  const std::uint64_t from_a = low_seven + kOnes * (0x80 - 'a');
  const std::uint64_t past_z = low_seven + kOnes * (0x80 - 'z' - 1);
  const std::uint64_t small_letters = from_a & ~past_z & ~word & kHighBits;
  return word ^ (small_letters >> 2);  // 80h >> 2 is the case bit, 20h
}

// The first characters of a line, upper-cased: enough for every keyword test,
// so a long line is never copied whole.
class KeywordCopy {
 public:
  explicit KeywordCopy(std::string_view line) : length_(std::min(line.size(), kLongest)) {
    std::uint64_t word = 0;
    if (length_ == kLongest) {
      std::memcpy(&word, line.data(), kLongest);  // one load, no call
    } else {
      word = PackedPrefix(line);
    }
    word_ = UpperCased(word);
  }

  // `keyword` packed as PackedPrefix packs it, with its length and PrefixMask.
  bool BeginsWith(std::uint64_t keyword, std::size_t size, std::uint64_t mask) const {
    return size <= length_ && (word_ & mask) == keyword;
  }
  bool BeginsWith(std::uint64_t keyword, std::size_t size) const {
    return BeginsWith(keyword, size, PrefixMask(size));
  }
  bool BeginsWith(std::string_view keyword) const {
    return BeginsWith(PackedPrefix(keyword), keyword.size());
  }
  // The character after the first `count`, or a blank at the end of the line.
  char After(std::size_t count) const {
    if (count >= length_) return ' ';
    const std::size_t shift = std::endian::native == std::endian::little ? 8 * count : 8 * (7 - count);
    return static_cast<char>((word_ >> shift) & 0xFF);
  }

 private:
  static constexpr std::size_t kLongest = 8;  // "DO WHILE"
  std::uint64_t word_ = 0;
  std::size_t length_;
};

// One row per keyword: the levels it closes before its line takes the depth,
// and the levels it opens after. No line begins with two of them.
struct KeywordRule {
  std::string_view keyword;
  std::size_t removes;          // levels
  std::size_t adds;             // levels
  bool sets_case_open;          // DO CASE
  bool keeps_prefix_when_open;  // the first CASE after a DO CASE removes nothing: its arms begin
  std::uint64_t packed = PackedPrefix(keyword);
  std::uint64_t mask = PrefixMask(keyword.size());
};

constexpr std::array<KeywordRule, 8> kKeywordRules = {{
    {"DO WHILE", 0, 1, false, false},
    {"DO CASE", 0, 1, true, false},
    {"IF", 0, 1, false, false},
    {"ELSE", 1, 1, false, false},
    {"CASE", 1, 1, false, true},
    {"ENDDO", 1, 0, false, false},
    {"ENDIF", 1, 0, false, false},
    {"ENDCASE", 2, 0, false, false},
}};

const KeywordRule* RuleOf(const KeywordCopy& keyword) {
  if (!IsKeywordInitial(keyword.After(0))) return nullptr;
  for (const KeywordRule& rule : kKeywordRules) {
    if (keyword.BeginsWith(rule.packed, rule.keyword.size(), rule.mask)) return &rule;
  }
  return nullptr;
}

// An empty line, or a comment that fills the line ("*", "&&", "NOTE"): such
// lines between a DO CASE and its first CASE leave that CASE where it belongs.
bool IsBlankOrComment(std::string_view line, const KeywordCopy& keyword) {
  if (std::all_of(line.begin(), line.end(), IsBlank)) return true;
  if (keyword.BeginsWith("*") || keyword.BeginsWith("&&")) return true;
  return keyword.BeginsWith("NOTE") && (keyword.After(4) == ' ' || keyword.After(4) == '\t');
}

// Whether `line` begins with the word OTHERWISE, in any case. These rules
// give it no block of its own: it stays with the lines of the CASE before it.
bool BeginsWithOtherwise(std::string_view line) {
  constexpr std::string_view kWord = "OTHERWISE";
  if (line.size() < kWord.size()) return false;
  for (std::size_t i = 0; i < kWord.size(); ++i) {
    if (platform::AsciiUpper(line[i]) != kWord[i]) return false;
  }
  if (line.size() == kWord.size()) return true;
  const char next = line[kWord.size()];
  return !(std::isalnum(static_cast<unsigned char>(next)) || next == '_');
}

}  // namespace

void UpperCaseInPlace(std::string& text) {
  for (char& c : text) c = platform::AsciiUpper(c);
}

std::size_t StripBlanks(std::string& text, unsigned flags) {
  std::size_t end = text.size();
  if (end == 0) return 0;
  if ((flags & StripTrailing) != 0) {
    while (end > 0 && IsBlank(text[end - 1])) --end;
    if (end == 0) return 0;
  }
  if ((flags & StripLeading) != 0) {
    const std::size_t start = LeadingBlanks(std::string_view(text).substr(0, end));
    if (start == end) return 0;
    if (start > 0) std::copy(text.begin() + static_cast<std::ptrdiff_t>(start),
                             text.begin() + static_cast<std::ptrdiff_t>(end), text.begin());
    return end - start;
  }
  return end;
}

std::size_t LeadingBlanks(std::string_view text) {
  std::size_t count = 0;
  while (count < text.size() && IsBlank(text[count])) ++count;
  return count;
}

std::size_t IndentPass::NextOfKeywordLine(std::string_view line) {
  ++line_number_;
  const KeywordCopy keyword(line);
  const KeywordRule* rule = RuleOf(keyword);

  if (rule != nullptr) {
    const bool keep = rule->keeps_prefix_when_open && state_.CaseOpenFlag;
    const std::size_t removes = keep ? 0 : rule->removes;
    if (depth_ < removes) {
      stop_ = IndentStop{line_number_, rule->keyword};
      return kStopped;
    }
    depth_ -= removes;
    // A DO CASE's arms begin at its first CASE and end at its ENDCASE.
    if (keep && !cases_.empty() && cases_.back().arms_begun == 0) {
      cases_.back().arms_begun = 1;
      ++arms_;
    }
    if (removes == 2 && !cases_.empty()) {
      arms_ -= cases_.back().arms_begun;
      cases_.pop_back();
    }
  }
  if (state_.CaseOpenFlag && (rule != nullptr || !IsBlankOrComment(line, keyword))) {
    state_.CaseOpenFlag = false;
  }
  // An OTHERWISE straight in an arm stands at that arm's depth, as the lines
  // of the arm do; its line counts the arm's level among the arms too, so a
  // style with CASE at the column of its DO CASE puts OTHERWISE there as well.
  const bool arm_otherwise = rule == nullptr && !cases_.empty() && cases_.back().arms_begun != 0 &&
                             depth_ == cases_.back().arm_depth && BeginsWithOtherwise(line);
  const std::size_t arms_on_line = arms_ + (arm_otherwise ? 1 : 0);
  const std::size_t arms = arms_on_line < depth_ ? arms_on_line : depth_;
  const std::size_t indent = line_depth::Of(depth_, arms < 0xFFFF ? arms : 0xFFFF);
  if (rule != nullptr) {
    depth_ += rule->adds;
    if (rule->sets_case_open) {
      state_.CaseOpenFlag = true;
      cases_.push_back({depth_ + 1, 0});
    }
  }
  const std::size_t arms_after = arms_ < depth_ ? arms_ : depth_;
  at_depth_ = line_depth::Of(depth_, arms_after < 0xFFFF ? arms_after : 0xFFFF);
  return indent;
}

const std::optional<BlockStop>& DbaseRules::stop() {
  if (!stop_ && pass_.stop()) {
    const IndentStop& stop = *pass_.stop();
    stop_ = BlockStop{stop.line_number, std::string(stop.keyword),
                      std::string(stop.keyword) + " closes a block that is not open", 0};
  }
  return stop_;
}

}  // namespace quorvane::rules
