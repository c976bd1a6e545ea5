#include "rules/xbase_keywords.h"

#include <array>
#include <cstdint>
#include <string>

#include "rules/xbase_keyword_match.h"

namespace quorvane::rules {

constexpr std::array<std::uint64_t, kTrigramCount / 64> kKeywordTrigrams = keyword_detail::MakeTrigrams();

KeywordMatch MatchKeyword(std::string_view statement) { return keyword_detail::Match(statement); }

std::string SpelledKeyword(const KeywordRow& row) {
  std::string spelled(row.word);
  if (!row.second.empty()) {
    spelled += ' ';
    spelled += row.second;
  }
  return spelled;
}

std::string_view ClosingKeyword(const KeywordRow& opener) {
  switch (opener.kind) {
    case BlockKind::kWhile:
      return "ENDDO";
    case BlockKind::kIf:
      return "ENDIF";
    case BlockKind::kCase:
      return "ENDCASE";
    case BlockKind::kSwitch:
      return "ENDSWITCH";
    case BlockKind::kFor:
      return "NEXT";
    case BlockKind::kSequence:
      return "END SEQUENCE";
    case BlockKind::kTry:
      return "ENDTRY";
    case BlockKind::kWith:
      return "ENDWITH";
    case BlockKind::kScan:
      return "ENDSCAN";
    case BlockKind::kTransaction:
      return "END TRANSACTION";
    case BlockKind::kClass:
      return opener.word == "DEFINE" ? "ENDDEFINE" : "ENDCLASS";  // Visual FoxPro's pair
    case BlockKind::kRoutine:
    case BlockKind::kNone:
      break;
  }
  return {};
}

}  // namespace quorvane::rules
