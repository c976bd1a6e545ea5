#include "lsp/edits_answer.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::lsp {
namespace {

// Read back as JSON, the answer holds the id and each edit as it was, its
// text byte for byte, whatever bytes a program's lines put in it.
TEST(LspEditsAnswer, ReadsBackAsTheEditsItWasMadeOf) {
  const std::string texts[] = {"",
                               "   ",
                               "   ? \"a\\b\"\r\n   ",
                               std::string("X\0Y\x01\x1A\x1F\x7F\n   ", 11),
                               "\t\xC3\xA9\xF0\x9F\x98\x80 /* */ \n"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    const std::vector<TextEdit> edits = {{{1, 2}, {3, 4}, text}, {{5, 0}, {5, 0}, "@ "}};
    const nlohmann::json answer = nlohmann::json::parse(EditsAnswerBody("seven", edits));
    EXPECT_EQ(answer["jsonrpc"], "2.0");
    EXPECT_EQ(answer["id"], "seven");
    ASSERT_EQ(answer["result"].size(), 2u);
    const nlohmann::json& first = answer["result"][0];
    EXPECT_EQ(first["range"]["start"], (nlohmann::json{{"line", 1}, {"character", 2}}));
    EXPECT_EQ(first["range"]["end"], (nlohmann::json{{"line", 3}, {"character", 4}}));
    EXPECT_EQ(first["newText"].get<std::string>(), text);
    EXPECT_EQ(answer["result"][1]["newText"], "@ ");
  }
  EXPECT_EQ(nlohmann::json::parse(EditsAnswerBody(7, {}))["result"], nlohmann::json::array());
}

}  // namespace
}  // namespace quorvane::lsp
