/*
 * Turns a client's JSON settings into style settings and file URIs into paths, and holds the
 * results, with the text of each complaint, against fixed expectations.
 */
#include "lsp/client_style.h"

#include <gtest/gtest.h>

namespace quorvane::lsp {
namespace {

using json = nlohmann::json;
using settings::StyleKey;

TEST(LspClientStyle, TakesEachNameAsItsOptionTakesIt) {
  std::vector<std::string> problems;
  const settings::GivenSettings given = ClientStyleSettings(
      {{"indent", 4}, {"caseIndent", false}, {"routineIndent", "tab"}, {"style", "auto"}, {"unknown", 1},
       {"continuation", nullptr}},
      problems);
  // The list is used again below, so it has to be empty here for the count of two to belong to the
  // second call alone.
  EXPECT_TRUE(problems.empty());
  const auto value = [&](StyleKey key) {
    return given[settings::IndexOf(key)] ? given[settings::IndexOf(key)]->value : std::string("(unset)");
  };
  // The one number 4 sets two keys: blanks as the kind, 4 as the size.
  EXPECT_EQ(value(StyleKey::kIndentStyle), "space");
  EXPECT_EQ(value(StyleKey::kIndentSize), "4");
  EXPECT_EQ(value(StyleKey::kCaseIndent), "false");
  EXPECT_EQ(value(StyleKey::kRoutineIndent), "tab");
  EXPECT_EQ(value(StyleKey::kHabits), "auto");
  EXPECT_EQ(value(StyleKey::kContinuation), "(unset)") << "null is not set";
  EXPECT_EQ(value(StyleKey::kDialect), "(unset)");

  const settings::GivenSettings bad =
      ClientStyleSettings({{"indent", 0}, {"preprocessor", json::array()}, {"dialect", "xbase"}}, problems);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0], "quorvane: indent = 0 in the settings: use 1 to 8 or tab");
  EXPECT_EQ(problems[1], "quorvane: preprocessor = [] in the settings: use column1 or keep");
  // A refused value leaves its key unset, but the good one beside it is still taken.
  EXPECT_FALSE(bad[settings::IndexOf(StyleKey::kIndentSize)]);
  EXPECT_TRUE(bad[settings::IndexOf(StyleKey::kDialect)]);
}

TEST(LspClientStyle, TheFileOfAUri) {
  // Escapes become bytes (%20 a blank), while a % without two hex digits after it stays as
  // written; localhost counts as no host.
  const struct {
    std::string uri;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///home/ann/A.PRG", "/home/ann/A.PRG"},
      {"file:///home/ann/A%20B.PRG", "/home/ann/A B.PRG"},
      {"FILE://localhost/x/%e2%82%ac.prg", "/x/\xe2\x82\xac.prg"},
      {"file:///x/100%.prg", "/x/100%.prg"},
      {"file://server/share/A.PRG", std::nullopt},
      {"untitled:Untitled-1", std::nullopt},
      {"file:", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(PathOfFileUri(c.uri), c.path);
  }
}

}  // namespace
}  // namespace quorvane::lsp
