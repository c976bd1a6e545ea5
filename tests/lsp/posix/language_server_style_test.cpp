// The built server with documents under .editorconfig files: each
// document's settings found from its path, the client's settings over them,
// and the values that cannot be used told.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/language_client.h"
#include "support/temp_directory.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::LanguageClient;

json Request(int id, const std::string& method, json params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}
json Notify(const std::string& method, json params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}
json Open(const std::string& uri, const std::string& text) {
  return Notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "xbase"}, {"version", 1}, {"text", text}}}});
}
json Folds(int id, const std::string& uri) {
  return Request(id, "textDocument/foldingRange", {{"textDocument", {{"uri", uri}}}});
}

// Messages until the answer to `id`; the showMessage texts met on the way.
json AnswerTo(LanguageClient& client, int id, std::vector<std::string>& told) {
  while (const std::optional<json> message = client.Receive()) {
    if (message->value("method", "") == "window/showMessage") told.push_back((*message)["params"]["message"].get<std::string>());
    if (message->contains("id") && (*message)["id"] == id) return *message;
  }
  return json();
}

// A FOR loop folds under the xBase rules alone.
const std::string kLoop = "FOR i := 1 TO 3\n? i\nNEXT\n";

TEST(LspStyle, FindsADocumentsSettingsFromItsPathAndTakesTheClientsOverThem) {
  testing::TempDirectory dir;
  const fs::path tree = fs::canonical(dir.path());
  testing::WriteBytes(tree / ".editorconfig", "root = true\n[xb/*.prg]\nquorvane_dialect = xbase\n");
  const std::string xbase_uri = "file://" + (tree / "xb" / "A%20B.prg").string();  // "A B.prg", escaped
  const std::string dbase_uri = "file://" + (tree / "B.prg").string();

  LanguageClient client;
  client.Send(Request(1, "initialize", {{"capabilities", json::object()}}));
  std::vector<std::string> told;
  ASSERT_FALSE(AnswerTo(client, 1, told).is_null());
  client.Send(Open(xbase_uri, kLoop));
  client.Send(Open(dbase_uri, kLoop));
  client.Send(Folds(2, xbase_uri));
  EXPECT_EQ(AnswerTo(client, 2, told)["result"].size(), 1u) << "xBase by its .editorconfig";
  client.Send(Folds(3, dbase_uri));
  EXPECT_EQ(AnswerTo(client, 3, told)["result"].size(), 0u) << "dBASE: no section takes it";

  // An .editorconfig edited while the server runs is read again at the next open.
  testing::WriteBytes(tree / ".editorconfig", "root = true\n[*.prg]\nquorvane_dialect = xbase\n");
  client.Send(Open(dbase_uri, kLoop));
  client.Send(Folds(5, dbase_uri));
  EXPECT_EQ(AnswerTo(client, 5, told)["result"].size(), 1u) << "xBase since the edit";

  client.Send(Notify("workspace/didChangeConfiguration",
                     {{"settings", {{"quorvane", {{"dialect", "dbase"}, {"caseIndent", "maybe"}}}}}}));
  client.Send(Folds(4, xbase_uri));
  EXPECT_EQ(AnswerTo(client, 4, told)["result"].size(), 0u) << "the client's settings go first";
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "quorvane: caseIndent = \"maybe\" in the settings: use true or false");
}

TEST(LspStyle, TellsOnceOfAValueAnEditorConfigFileHoldsThatCannotBeUsed) {
  testing::TempDirectory dir;
  const fs::path tree = fs::canonical(dir.path());
  testing::WriteBytes(tree / ".editorconfig", "root = true\n[*]\nquorvane_dialect = xbase\n\nindent_size = 12\n");
  const std::string uri = "file://" + (tree / "A.prg").string();
  LanguageClient client;
  client.Send(Request(1, "initialize", {{"capabilities", json::object()}}));
  std::vector<std::string> told;
  ASSERT_FALSE(AnswerTo(client, 1, told).is_null());
  client.Send(Open(uri, kLoop));
  client.Send(Folds(2, uri));
  EXPECT_EQ(AnswerTo(client, 2, told)["result"].size(), 0u) << "the command line's style alone";
  client.Send(Folds(3, uri));
  AnswerTo(client, 3, told);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "quorvane: " + (tree / ".editorconfig").string() + ":5: indent_size = 12: use 1 to 8 or tab");
}

// A line re-indented as it is typed gets the start formatting gives it, in
// the document's own settings (a unit of two blanks here), not the default.
TEST(LspStyle, OnTypeFormattingLaysALineOutInTheDocumentsStyle) {
  testing::TempDirectory dir;
  const fs::path tree = fs::canonical(dir.path());
  testing::WriteBytes(tree / ".editorconfig", "root = true\n[*.prg]\nindent_size = 2\n");
  const std::string uri = "file://" + (tree / "A.prg").string();
  LanguageClient client;
  client.Send(Request(1, "initialize", {{"capabilities", json::object()}}));
  std::vector<std::string> told;
  ASSERT_FALSE(AnswerTo(client, 1, told).is_null());
  client.Send(Open(uri, "IF a\nIF b\nx\n"));
  client.Send(Request(2, "textDocument/formatting",
                      {{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", 8}, {"insertSpaces", true}}}}));
  const json formatted = AnswerTo(client, 2, told)["result"];
  ASSERT_EQ(formatted.size(), 1u) << formatted.dump();
  EXPECT_EQ(formatted[0]["newText"], "  IF b\n    ") << "formatting, two blanks a level";
  client.Send(Request(3, "textDocument/onTypeFormatting",
                      {{"textDocument", {{"uri", uri}}},
                       {"position", {{"line", 3}, {"character", 0}}},
                       {"ch", "\n"},
                       {"options", {{"tabSize", 8}, {"insertSpaces", true}}}}));
  const json typed = AnswerTo(client, 3, told)["result"];
  // The line Enter ended and the new one the cursor stands on: two levels of two blanks.
  ASSERT_EQ(typed.size(), 2u) << typed.dump();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(typed[i]["newText"], "    ") << typed.dump();
    EXPECT_EQ(typed[i]["range"]["start"]["line"], 2 + i);
  }
  EXPECT_TRUE(told.empty());
}

}  // namespace
}  // namespace quorvane
