// The built server driven through a pipe, as an editor drives it: a table of
// exchanges, each what the client sends and the messages it must get back,
// in order; then the sample programs formatted through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/language_client.h"
#include "support/temp_directory.h"

namespace quorvane {
namespace {

using nlohmann::json;
using testing::LanguageClient;

// Whether `actual` holds everything `pattern` names: each key of an object
// (with what it holds), every element of an array (as many, in order), a
// value as it is.
bool Matches(const json& actual, const json& pattern) {
  // Keys the pattern leaves out are not looked at, so an expected message names just what its case
  // is about. `Error(1, -32002)` matches an answer that also has "jsonrpc" and an error message,
  // and an empty object as the pattern matches any object.
  if (pattern.is_object()) {
    if (!actual.is_object()) return false;
    for (const auto& [key, value] : pattern.items()) {
      // `contains` has to come first: on a const object the library's `operator[]` does not add a
      // missing key, and reading one is undefined. The order of the two tests keeps the recursion
      // to keys that are there.
      if (!actual.contains(key) || !Matches(actual[key], value)) return false;
    }
    return true;
  }
  // Arrays are held to their exact length, unlike objects. An expected `json::array()` therefore
  // means "nothing at all", which is how the cases say that no edits, no diagnostics or no fixes
  // may come.
  if (pattern.is_array()) {
    if (!actual.is_array() || actual.size() != pattern.size()) return false;
    for (std::size_t at = 0; at < pattern.size(); ++at) {
      if (!Matches(actual[at], pattern[at])) return false;
    }
    return true;
  }
  // Strings, booleans, null and numbers land here. The library compares numbers by value across
  // its signed and unsigned kinds, so the `int` 3 of a pattern equals the 3 parsed from the
  // server's text. A null pattern matches null alone, not a key that is absent.
  return actual == pattern;
}

// Nested braces are read by the JSON library's rule: a list whose items are all pairs beginning
// with a string becomes an object, any other list an array. That is why a list of one object takes
// an extra pair of braces in the tables below. The default `params` is an empty object, not null,
// so "parameters missing" sends params without a textDocument rather than none.
json Request(int id, const std::string& method, json params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}
// With no "id" the message is a notification, which gets no answer of its own. A test may wait
// after one only for what the server sends by itself, such as diagnostics or a message to the
// user.
json Notify(const std::string& method, json params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}
json Document(const std::string& uri) { return {{"uri", uri}}; }
// The version is always 1, so the changes sent after it in the tables begin at 2. Opening a uri
// that is already open is done on purpose in places, to put a new text in the old one's place.
json Open(const std::string& uri, const std::string& text) {
  return Notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "clipper"}, {"version", 1}, {"text", text}}}});
}
// The options ask for tabs eight wide, while the expected edits step by three blanks. A server
// that began to heed them would fail each formatting case that expects an indent.
json Format(int id, const std::string& uri) {
  return Request(id, "textDocument/formatting",
                 {{"textDocument", Document(uri)}, {"options", {{"tabSize", 8}, {"insertSpaces", false}}}});
}
json Position(int line, int character);
json Change(const std::string& uri, int version, json start, json end, const std::string& text) {
  return Notify("textDocument/didChange",
                {{"textDocument", {{"uri", uri}, {"version", version}}},
                 {"contentChanges", {{{"range", {{"start", std::move(start)}, {"end", std::move(end)}}}, {"text", text}}}}});
}
json Position(int line, int character) { return {{"line", line}, {"character", character}}; }
json Range(json start, json end) { return {{"start", std::move(start)}, {"end", std::move(end)}}; }
json FormatRange(int id, const std::string& uri, json range) {
  return Request(id, "textDocument/rangeFormatting",
                 {{"textDocument", Document(uri)}, {"range", std::move(range)}, {"options", json::object()}});
}
json Edit(int line, int start, int end, const std::string& text) {
  return {{"range", Range(Position(line, start), Position(line, end))}, {"newText", text}};
}
// A null result is still looked for: `Result(13, nullptr)` needs the "result" key to be there and
// hold null, so an error in answer to shutdown does not pass.
json Result(int id, json result) { return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}; }
// The id is JSON rather than a number because it is null when the server could not take one from
// the message, as with text that is no JSON or a frame with a bad length. Only the code is
// compared, so the wording of an error may change freely; cases that care about the wording write
// the whole object out.
json Error(json id, int code) { return {{"id", std::move(id)}, {"error", {{"code", code}}}}; }
// The version is not part of the pattern, so it passes with or without one. Cases that check which
// version was analysed spell the message out. An empty array is a real message too: it clears the
// marks an editor shows.
json Diagnostics(const std::string& uri, json diagnostics) {
  return {{"method", "textDocument/publishDiagnostics"},
          {"params", {{"uri", uri}, {"diagnostics", std::move(diagnostics)}}}};
}
// The mark covers the keyword at fault, not its whole line: `Stop(3, 0, 5, ...)` is the five
// letters of the ENDDO on the fourth line. Severity 1 is an error in the protocol.
json Stop(int line, int start, int end, const std::string& message) {
  return {{"range", Range(Position(line, start), Position(line, end))},
          {"severity", 1},
          {"source", "quorvane"},
          {"message", message}};
}

std::string Framed(const json& message) { return LanguageClient::Framed(message); }
// The length is that of the body's bytes, whatever they are. Taking a string, not JSON, lets a
// test send a body that is not valid UTF-8, which the library would refuse to write out.
std::string FramedBody(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
// A didOpen whose text is spelled by hand: bytes or escapes the JSON
// library would not write.
std::string OpenSpelled(const std::string& uri, const std::string& spelled_text) {
  // The text goes between the quotes unescaped, so the caller writes it as JSON: `\\n` in the C++
  // source reaches the server as the escape for a line end, while `\xE9` arrives as that single
  // raw byte.
  return FramedBody(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" + uri +
                    R"(","languageId":"clipper","version":1,"text":")" + spelled_text + R"("}}})");
}
// A request whose params nest `depth` arrays deep.
std::string NestedRequest(int id, std::size_t depth) {
  // The brackets are put together as a string, so no nested value has to be built or walked on
  // this side. A depth of 200,000 makes 400,000 brackets, and its error has a null id because the
  // message is refused before it is parsed. A depth of 100 stays under the server's limit of 200
  // and gets as far as "unknown method", which proves that it was read.
  return FramedBody(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"textDocument/hover","params":)" +
                    std::string(depth, '[') + std::string(depth, ']') + "}");
}

// `send` may hold several frames, and broken ones, just as they go down the pipe. `expected` has
// to name all the messages that come back: one left out would be read as the next exchange's first
// answer and throw off the rest of the table.
struct Exchange {
  const char* what;
  std::string send;
  std::vector<json> expected;
};

TEST(LspProtocol, AnswersEachExchangeOfTheTable) {
  const std::string good = "IF A\r\nX = 1\r\n  DO WHILE B\r\n@1,1 SAY X\r\nENDDO\r\nENDIF\r\n";
  const std::string stops = "IF A\nX\nENDIF\nENDDO\n";
  const std::string mended = "IF A\nDO WHILE X\nENDDO\nENDIF\n";
  // Under the dbase rules FOR opens no block, so this text has no stop until the settings row
  // turns the dialect to xbase. Then the FOR, never closed, is marked at its own three letters
  // although the stop is found at the end of the file.
  const std::string for_loop = "FOR I := 1 TO 3\nX\n";  // a stop under the xBase rules only
  // The rows are one conversation with one server and cannot be moved freely: they build on the
  // documents, dialect and shutdown left by those before. The a.prg sent before initialize is
  // dropped, so it is opened again two rows later. Where frames are sent together, the expected
  // order also holds that an answer comes ahead of the diagnostics: formatting d.prg is answered
  // first, and its marks follow once, for version 4.
  const Exchange table[] = {
      {"a request before initialize", Framed(Format(1, "file:///a.prg")), {Error(1, -32002)}},
      {"a notification before initialize is dropped; initialize's dialect over the command line's",
       Framed(Open("file:///a.prg", good)) +
           Framed(Request(2, "initialize",
                          {{"processId", nullptr},
                           {"capabilities", json::object()},
                           {"initializationOptions", {{"dialect", "dbase"}}}})),
       {Result(2, {{"capabilities",
                    {{"positionEncoding", "utf-16"},
                     {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
                     {"documentFormattingProvider", true},
                     {"documentRangeFormattingProvider", true}}},
                   {"serverInfo", {{"name", "quorvane"}}}})}},
      {"initialize again", Framed(Request(3, "initialize", {{"capabilities", json::object()}})),
       {Error(3, -32600)}},
      {"initialized, then a program opened", Framed(Notify("initialized")) + Framed(Open("file:///a.prg", good)),
       {Diagnostics("file:///a.prg", json::array())}},
      {"formatting: one edit for the lines that change in a row, tabSize ignored", Framed(Format(4, "file:///a.prg")),
       {Result(4, {{{"range", Range(Position(1, 0), Position(4, 0))},
                    {"newText", "   X = 1\r\n   DO WHILE B\r\n      @ 1,1 SAY X\r\n   "}}})}},
      {"a program that stops", Framed(Open("file:///b.prg", stops)),
       {Diagnostics("file:///b.prg", {Stop(3, 0, 5, "ENDDO closes a block that is not open")})}},
      {"formatting it: no edits, no error, and the user told why",
       Framed(Format(5, "file:///b.prg")),
       {{{"method", "window/showMessage"},
         {"params", {{"type", 2},
                     {"message", "quorvane: b.prg is not formatted: line 4: ENDDO closes a block that is not open"}}}},
        Result(5, json::array())}},
      {"formatting it again: told once for each stop", Framed(Format(20, "file:///b.prg")),
       {Result(20, json::array())}},
      {"changed whole, it stops no more",
       Framed(Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///b.prg"}, {"version", 2}}},
                                                {"contentChanges", {{{"text", mended}}}}})),
       {{{"method", "textDocument/publishDiagnostics"},
         {"params", {{"uri", "file:///b.prg"}, {"version", 2}, {"diagnostics", json::array()}}}}}},
      {"a range: its own lines, their depth from the whole document",
       Framed(FormatRange(6, "file:///b.prg", Range(Position(1, 3), Position(3, 0)))),
       {Result(6, {{{"range", Range(Position(1, 0), Position(2, 0))}, {"newText", "   DO WHILE X\n   "}}})}},
      {"a range outside the document",
       Framed(FormatRange(7, "file:///b.prg", Range(Position(50, 0), Position(-3, 99)))), {Result(7, json::array())}},
      {"a document not open", Framed(Format(8, "file:///none.prg")), {Error(8, -32602)}},
      {"parameters missing", Framed(Request(9, "textDocument/formatting")), {Error(9, -32602)}},
      {"an unknown request; an unknown notification is dropped",
       Framed(Notify("workspace/didRenameFiles")) + Framed(Request(10, "textDocument/hover")), {Error(10, -32601)}},
      {"not JSON", "Content-Length: 9\r\n\r\n{\"id\": 1,", {Error(nullptr, -32700)}},
      {"not UTF-8", "Content-Length: 42\r\n\r\n{\"jsonrpc\":\"2.0\",\"method\":\"x\",\"params\":\"\xFF\"}",
       {Error(nullptr, -32700)}},
      {"a length that is no number", "Content-Length: many\r\n\r\n", {Error(nullptr, -32600)}},
      {"a message of 100 MB, over the limit", "Content-Length: 100000000\r\n\r\n" + std::string(100'000'000, ' '),
       {{{"id", nullptr}, {"error", {{"code", -32600}, {"message", "a message of 100000000 bytes is over the limit of 67108864"}}}}}},
      {"not a request", Framed(json::array({1, 2})) + Framed(json{{"jsonrpc", "2.0"}, {"id", 11}}),
       {Error(nullptr, -32600), Error(11, -32600)}},
      {"a request and its cancellation together",
       Framed(Format(12, "file:///a.prg")) + Framed(Notify("$/cancelRequest", {{"id", 12}})), {Error(12, -32800)}},
      {"the dialect changed by the settings: every document told again, each once for what came together",
       Framed(Open("file:///c.prg", for_loop)) +
           Framed(Notify("workspace/didChangeConfiguration", {{"settings", {{"quorvane", {{"dialect", "xbase"}}}}}})),
       {Diagnostics("file:///a.prg", json::array()), Diagnostics("file:///b.prg", json::array()),
        Diagnostics("file:///c.prg", {Stop(0, 0, 3, "the FOR is still open at the end of the file")})}},
      {"a dialect unknown", Framed(Notify("workspace/didChangeConfiguration",
                                          {{"settings", {{"quorvane", {{"dialect", "cobol"}}}}}})),
       {{{"method", "window/showMessage"}, {"params", {{"type", 2}}}}}},
      {"closed: its marks cleared", Framed(Notify("textDocument/didClose", {{"textDocument", Document("file:///c.prg")}})),
       {Diagnostics("file:///c.prg", json::array())}},
      {"params nested 200,000 deep (400 KB): refused unparsed", NestedRequest(15, 200'000),
       {{{"id", nullptr}, {"error", {{"code", -32600}, {"message", "the message nests deeper than 200"}}}}}},
      {"params nested 100 deep: read", NestedRequest(16, 100), {Error(16, -32601)}},
      {"header lines ended by LF alone: answered, the next frame read",
       "Content-Length: 2\n\n{}" + Framed(Request(17, "textDocument/hover")),
       {Error(nullptr, -32600), Error(17, -32601)}},
      {"a didOpen of bytes that are not UTF-8: refused with a word to the user",
       OpenSpelled("file:///bad.prg", "IF A\\n? 'caf\xE9'\\nENDIF\\n"),
       {{{"method", "window/showMessage"}, {"params", {{"type", 1}}}}}},
      {"formatting it: no edits, no error", Framed(Format(18, "file:///bad.prg")), {Result(18, json::array())}},
      {"opened again with good text, it is formatted",
       Framed(Open("file:///bad.prg", "IF A\n? 1\nENDIF\n")) + Framed(Format(19, "file:///bad.prg")),
       {Result(19, {Edit(1, 0, 0, "   ")}), Diagnostics("file:///bad.prg", json::array())}},
      {"a lone surrogate escape in a didOpen of an open document: it is dropped, its marks cleared",
       OpenSpelled("file:///bad.prg", "IF A\\n? \\ud800\\nENDIF\\n"),
       {Diagnostics("file:///bad.prg", json::array()), {{"method", "window/showMessage"}, {"params", {{"type", 1}}}}}},
      {"a surrogate pair is good text", OpenSpelled("file:///pair.prg", "? \\ud83d\\ude00\\n"),
       {Diagnostics("file:///pair.prg", json::array())}},
      {"changes sent together, one by a range: applied in order, analysed once, told once",
       Framed(Open("file:///d.prg", "IF A\nX\nENDIF\n")) + Framed(Change("file:///d.prg", 2, Position(3, 0), Position(3, 0), "ENDDO\n")) +
           Framed(Change("file:///d.prg", 3, Position(1, 0), Position(1, 1), "DO WHILE B\nY\nENDDO")) +
           Framed(Change("file:///d.prg", 4, Position(5, 0), Position(6, 0), "")) + Framed(Format(21, "file:///d.prg")),
       {Result(21, {{{"range", Range(Position(1, 0), Position(3, 0))}, {"newText", "   DO WHILE B\n      Y\n   "}}}),
        {{"method", "textDocument/publishDiagnostics"},
         {"params", {{"uri", "file:///d.prg"}, {"version", 4}, {"diagnostics", json::array()}}}}}},
      {"a stop that names its block's opening line points at it",
       Framed(Open("file:///e.prg", "IF A\n  DO WHILE B\nENDIF\n")),
       {Diagnostics("file:///e.prg",
                    {{{"range", Range(Position(2, 0), Position(2, 5))},
                      {"message", "ENDIF closes the DO WHILE of line 2"},
                      {"relatedInformation",
                       {{{"location", {{"uri", "file:///e.prg"}, {"range", Range(Position(1, 2), Position(1, 12))}}},
                         {"message", "the block opens here"}}}}}})}},
      {"shutdown", Framed(Request(13, "shutdown")), {Result(13, nullptr)}},
      {"a request after shutdown", Framed(Format(14, "file:///a.prg")), {Error(14, -32600)}},
  };
  // The server starts in xbase, is put in dbase by the options of the initialize row, and goes
  // back to xbase by the settings row. The unknown dialect after that brings only a warning.
  LanguageClient client({"--dialect", "xbase"});
  for (const Exchange& exchange : table) {
    SCOPED_TRACE(exchange.what);
    // Sent raw because the rows are framed already, some of them wrongly on purpose.
    client.SendRaw(exchange.send);
    for (const json& expected : exchange.expected) {
      // A missing message ends the test, since the rows after it would wait for answers in a
      // conversation that is already out of step. A message of the wrong content is only noted,
      // and the table goes on.
      const std::optional<json> got = client.Receive();
      ASSERT_TRUE(got.has_value()) << "no answer; expected " << expected.dump();
      EXPECT_TRUE(Matches(*got, expected)) << "got " << got->dump() << "\nexpected " << expected.dump();
    }
  }
  // The last rows have asked for shutdown, and it is that request which makes exit end with status
  // 0.
  client.Send(Notify("exit"));
  EXPECT_EQ(client.Wait(), 0);
  // A surplus message from an earlier row shows up as a mismatch in the row after it. The last row
  // has none after it, so what it or the exit might add is looked for here.
  EXPECT_FALSE(client.Receive(std::chrono::milliseconds(100)).has_value()) << "nothing after exit";
}

// Without a shutdown first, exit (or the end of the input) ends the server with status 1.
TEST(LspProtocol, EndsWithStatusOneWithoutShutdown) {
  {
    // Each half has a scope of its own, so the first client is destroyed before the second one
    // starts its server.
    LanguageClient client;
    client.Send(Request(1, "initialize", {{"capabilities", json::object()}}));
    ASSERT_TRUE(client.Receive().has_value());
    client.Send(Notify("exit"));
    EXPECT_EQ(client.Wait(), 1);
  }
  {
    LanguageClient client;
    // The header promises 3 bytes and one follows. The server can only tell that the message is
    // cut short when its input ends, so the input has to be closed before the error is waited for.
    client.SendRaw("Content-Length: 3\r\n\r\n{");  // cut short
    client.CloseInput();
    // With no answer at all, `value_or` gives a null JSON, which does not match the pattern: the
    // check fails in the ordinary way instead of throwing on an empty optional.
    EXPECT_TRUE(Matches(client.Receive().value_or(json()), Error(nullptr, -32600)));
    EXPECT_EQ(client.Wait(), 1);
  }
}

// UTF-8 positions when the client offers them; a stop's mark counted so.
TEST(LspProtocol, CountsCharactersInTheEncodingAgreed) {
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "utf-8" : "utf-16");
    LanguageClient client({"--dialect", "xbase"});
    // Empty capabilities offer no encodings, and the protocol then means UTF-16. The other round
    // offers both with "utf-16" first, so the expected "utf-8" shows that the server takes UTF-8
    // whenever it is offered, not the first entry of the list.
    json capabilities = json::object();
    if (utf8) capabilities = {{"general", {{"positionEncodings", {"utf-16", "utf-8"}}}}};
    client.Send(Request(1, "initialize", {{"capabilities", capabilities}}));
    const std::optional<json> answer = client.Receive();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ((*answer)["result"]["capabilities"]["positionEncoding"], utf8 ? "utf-8" : "utf-16");
    // "é" is two bytes of UTF-8, one unit of UTF-16; "😀" four and two.
    client.Send(Open("file:///u.prg", "IF A\n? \"\xC3\xA9\xF0\x9F\x98\x80\"; ENDDO\n"));
    const std::optional<json> marks = client.Receive();
    ASSERT_TRUE(marks.has_value());
    // `at(0)` throws when the list of diagnostics is empty, which fails the test instead of
    // reading past the end of the array.
    const json& range = (*marks)["params"]["diagnostics"].at(0)["range"];
    // The ENDDO stands after `? "`, é, the emoji, the closing quote, a semicolon and a blank. In
    // bytes that is 3 + 2 + 4 + 3 = 12, in UTF-16 units 3 + 1 + 2 + 3 = 9. The keyword is ASCII,
    // so its end is 5 further on in both.
    EXPECT_EQ(range["start"], Position(1, utf8 ? 12 : 9));
    EXPECT_EQ(range["end"], Position(1, utf8 ? 17 : 14));
  }
}

std::string ReadFile(const std::filesystem::path& path) { return testing::ReadBytes(path); }

// The edits applied to an ASCII text whose lines are counted as editors
// count them (at LF; at CR only where there is no LF), from the last.
std::string Applied(std::string text, const json& edits) {
  // Looking for LF alone counts a CR LF once: its CR is then simply the last character of the
  // line.
  const char end = text.find('\n') == std::string::npos ? '\r' : '\n';
  // `starts[n]` is the offset where editor line n begins. A text that ends in a line end gets one
  // more start, equal to its size, so an edit on the empty line after the last end finds its
  // place.
  std::vector<std::size_t> starts = {0};
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == end) starts.push_back(at + 1);
  }
  // `at` throws for a line the text does not have, so an edit outside the document fails the test.
  // The character is added as a count of bytes, which is right only because these texts are ASCII:
  // the server counts UTF-16 units here.
  const auto offset = [&](const json& position) {
    return starts.at(position["line"].get<std::size_t>()) + position["character"].get<std::size_t>();
  };
  // `starts` is worked out once, from the text before any edit. Going backwards keeps the offsets
  // of the edits still to come true, provided the server lists its edits in order and apart; a
  // copy is reversed because the answer itself is const.
  std::vector<json> ordered(edits.begin(), edits.end());
  std::reverse(ordered.begin(), ordered.end());
  for (const json& edit : ordered) {
    const std::size_t from = offset(edit["range"]["start"]);
    const std::size_t to = offset(edit["range"]["end"]);
    text.replace(from, to - from, edit["newText"].get<std::string>());
  }
  return text;
}

// Lone CRs, mixed line ends and CRs within lines: the edits, applied where
// the editor counts its lines, give each line a run's start and keep every
// line end.
TEST(LspProtocol, EditsLandWhereTheEditorCountsLines) {
  struct Case {
    const char* what;
    std::string text;
    std::string formatted;
  };
  // In the last case a program line ends at the CR as well as at the LF. The editor sees one line
  // of a CR and `   ? 1`; a run sees an empty line in the loop, which gets 3 blanks before the CR,
  // and then a line that is right already. The CR itself has to stay where it is.
  const Case cases[] = {
      {"lone CRs alone", "IF x\r? 1\r@1,1 SAY \"a\"\rENDIF\r", "IF x\r   ? 1\r   @ 1,1 SAY \"a\"\rENDIF\r"},
      {"a lone CR among LFs", "IF x\n? \"a\"\r? \"b\"\n? \"c\"\nENDIF\n",
       "IF x\n   ? \"a\"\r   ? \"b\"\n   ? \"c\"\nENDIF\n"},
      {"CR LF, LF and lone CR mixed", "IF x\r\n? 1\n  ? 2\r? 3\r\nIF y\r? 4\nENDIF\r\nENDIF",
       "IF x\r\n   ? 1\n   ? 2\r   ? 3\r\n   IF y\r      ? 4\n   ENDIF\r\nENDIF"},
      {"a CR before a line's blanks", "DO WHILE x\n\r   ? 1\nENDDO\n", "DO WHILE x\n   \r   ? 1\nENDDO\n"},
  };
  LanguageClient client;
  client.Send(Request(1, "initialize", {{"capabilities", json::object()}}));
  ASSERT_TRUE(client.Receive().has_value());
  int id = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The uri is made from the id before `Format` moves it on, so each case opens a document of
    // its own and no text or marks of an earlier case are left in it.
    const std::string uri = "file:///cr" + std::to_string(id) + ".prg";
    client.Send(Open(uri, c.text));
    // Opening always brings one message of diagnostics here, empty or not. It has to be taken off
    // first, or it would be read as the answer to the formatting request.
    ASSERT_TRUE(client.Receive().has_value());
    client.Send(Format(id++, uri));
    const std::optional<json> answer = client.Receive();
    // An error answer has no "result" and fails here with its text shown. The check also guards
    // the lookup below, as a missing key may not be read from a const object.
    ASSERT_TRUE(answer.has_value() && answer->contains("result")) << answer.value_or(json()).dump();
    EXPECT_EQ(Applied(c.text, (*answer)["result"]), c.formatted);
  }
}

// Formatted through the server, each sample with CR LF line ends becomes
// what a run leaves of it, byte for byte.
void FormatTheSamplesThrough(LanguageClient& client) {
  // The function returns void because GoogleTest's ASSERT macros need that; a failed one leaves
  // this function, not the test that called it. The client has to be fresh, since initialize is
  // sent here and a second one is refused.
  client.Send(Request(1, "initialize", {{"capabilities", json::object()}}));
  ASSERT_TRUE(client.Receive().has_value());
  int id = 2;
  for (const char* name : {"CUSTLIST.PRG", "ORDERS.PRG", "Invoice.Prg", "menu.prg"}) {
    SCOPED_TRACE(name);
    const std::string text = ReadFile(std::filesystem::path(QUORVANE_SAMPLES_DIR) / name);
    const std::string uri = std::string("file:///") + name;
    client.Send(Open(uri, text));
    ASSERT_TRUE(client.Receive().has_value());
    client.Send(Format(id, uri));
    const std::optional<json> answer = client.Receive();
    ASSERT_TRUE(answer.has_value() && answer->contains("result")) << answer.value_or(json()).dump();
    // The samples are compared with the files of the same names under "expected", so a sample
    // added to the list needs its counterpart there.
    EXPECT_EQ(Applied(text, (*answer)["result"]),
              ReadFile(std::filesystem::path(QUORVANE_SAMPLES_DIR) / "expected" / name));
    ++id;
  }
  // By now the id is one past the last sample's, 6 after the four of them, so no id is used twice.
  // Without this request the exit below would end with status 1.
  client.Send(Request(id, "shutdown"));
  EXPECT_TRUE(client.Receive().has_value());
  client.Send(Notify("exit"));
  EXPECT_EQ(client.Wait(std::chrono::seconds(60)), 0);
}

TEST(LspProtocol, FormatsTheSamplesAsARunDoes) {
  LanguageClient client;
  FormatTheSamplesThrough(client);
}

// A range over lines and characters of one line each, for the tables below.
json Lines(int first, int first_character, int last, int last_character) {
  return Range(Position(first, first_character), Position(last, last_character));
}
json Fold(int first, int last) { return {{"startLine", first}, {"endLine", last}}; }

// The requests over a program's blocks, each on a small program of one kind,
// in the dialect the case names.
struct OutlineCase {
  const char* what;
  // Has to be "dbase" or "xbase" exactly: `ExpectAnswers` runs a server for each of these two, and
  // a case with any other word would be passed over without a failure.
  const char* dialect;
  std::string text;
  std::string method;
  json params;  // besides the document
  // A pattern for `Matches`, not the full answer: keys may be left out, but a list has to have the
  // right number of items in the right order.
  json result;
};

// One server for each dialect takes all the cases of that dialect in turn, their documents left
// open side by side. The capabilities go into initialize unchanged, as they decide the form of
// some answers, such as nested or flat symbols.
void ExpectAnswers(const std::vector<OutlineCase>& cases, const json& capabilities) {
  for (const char* dialect : {"dbase", "xbase"}) {
    LanguageClient client({"--dialect", dialect});
    client.Send(Request(1, "initialize", {{"capabilities", capabilities}}));
    ASSERT_TRUE(client.Receive().has_value());
    int id = 2;
    for (const OutlineCase& c : cases) {
      // The comparison goes through `std::string` because two `const char*` would be compared by
      // address, not by what they spell.
      if (std::string(c.dialect) != dialect) continue;
      SCOPED_TRACE(std::string(c.what) + " (" + dialect + ")");
      const std::string uri = "file:///case" + std::to_string(id) + ".prg";
      client.Send(Open(uri, c.text));
      ASSERT_TRUE(client.Receive().has_value()) << "no diagnostics";
      // The case is const and does not know its uri, so a copy of its params gets the document put
      // in. A "textDocument" written in the table would be overwritten.
      json params = c.params;
      params["textDocument"] = Document(uri);
      client.Send(Request(id, c.method, params));
      const std::optional<json> got = client.Receive();
      ASSERT_TRUE(got.has_value());
      EXPECT_TRUE(Matches(*got, Result(id, c.result))) << "got " << got->dump() << "\nexpected " << c.result.dump();
      ++id;
    }
  }
}

// With this the client says that it can show symbols inside symbols, and a class lists its methods
// as "children". With empty capabilities the same methods come as entries of a flat list that name
// the class as their container.
const json kHierarchical = {{"textDocument", {{"documentSymbol", {{"hierarchicalDocumentSymbolSupport", true}}}}}};

TEST(LspProtocol, AdvertisesTheOutlineRequests) {
  LanguageClient client;
  client.Send(Request(1, "initialize", {{"capabilities", json::object()}}));
  const std::optional<json> answer = client.Receive();
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(Matches(*answer, Result(1, {{"capabilities",
                                           {{"foldingRangeProvider", true},
                                            {"documentSymbolProvider", true},
                                            {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
                                            {"documentOnTypeFormattingProvider",
                                             {{"firstTriggerCharacter", "\n"}}}}}})))
      << answer->dump();
  // Each closing or dividing keyword's last letter asks, in either case.
  const json more = (*answer)["result"]["capabilities"]["documentOnTypeFormattingProvider"]["moreTriggerCharacter"];
  // Only membership is checked: letters the server lists beyond these do no harm to the test.
  // ENDIF asks for an "F" and the lower-case "next" for a "t".
  for (const char* keyword : {"ENDIF", "ELSE", "NEXT", "ENDDO", "ENDCASE", "CASE", "OTHERWISE", "END", "ENDWHILE",
                              "ENDFOR", "ENDSWITCH", "ENDTRY", "ENDWITH", "ENDSCAN", "ENDCLASS", "ENDDEFINE",
                              "ENDFUNC", "ENDPROC", "ELSEIF", "RECOVER", "ALWAYS", "CATCH", "FINALLY", "DEFAULT",
                              "endif", "next"}) {
    const std::string last(1, std::string_view(keyword).back());
    EXPECT_NE(std::find(more.begin(), more.end(), last), more.end()) << keyword;
  }
}

TEST(LspProtocol, FoldsEveryBlockAndRoutine) {
  const json request = json::object();
  const std::string method = "textDocument/foldingRange";
  ExpectAnswers(
      {
          {"IF, its ELSE part, a FOR inside", "xbase", "IF a\nFOR i := 1 TO 2\n? i\nNEXT\nELSE\n? 2\nENDIF\n",
           method, request, {Fold(0, 3), Fold(1, 2), Fold(4, 5)}},
          {"DO CASE and its arms", "xbase", "DO CASE\nCASE a\n? 1\nOTHERWISE\n? 2\nENDCASE\n", method, request,
           {Fold(0, 4), Fold(1, 2), Fold(3, 4)}},
          {"SWITCH", "xbase", "SWITCH n\nCASE 1\nx\nEXIT\nDEFAULT\ny\nENDSWITCH\n", method, request,
           {Fold(0, 5), Fold(1, 3), Fold(4, 5)}},
          {"BEGIN SEQUENCE in DO WHILE", "xbase", "DO WHILE .T.\nBEGIN SEQUENCE\nx\nRECOVER\ny\nEND SEQUENCE\nENDDO\n",
           method, request, {Fold(0, 5), Fold(1, 2), Fold(3, 4)}},
          {"TRY", "xbase", "TRY\nx\nCATCH e\ny\nENDTRY\n", method, request, {Fold(0, 1), Fold(2, 3)}},
          {"a function without an end, a TEXT block, a class", "xbase",
           "FUNCTION F\nTEXT\nhello\nENDTEXT\nRETURN 1\n\nCLASS C\nMETHOD M()\nENDCLASS\n", method, request,
           {Fold(0, 4), Fold(1, 2), Fold(6, 7)}},
          {"an IF of one line and none inside has nothing to fold", "xbase", "IF a\nENDIF\n", method, request,
           json::array()},
          {"a stop: the blocks closed before it", "xbase", "FUNCTION F\nIF a\nFOR i := 1 TO 2\nx\nNEXT\nENDDO\n",
           method, request, {Fold(2, 3)}},
          {"dbase: DO CASE and its CASEs in DO WHILE", "dbase",
           "DO WHILE .T.\nDO CASE\nCASE a\nx\nCASE b\ny\nENDCASE\nENDDO\n", method, request,
           {Fold(0, 6), Fold(1, 5), Fold(2, 3), Fold(4, 5)}},
          {"dbase: IF, ELSE, and a procedure", "dbase", "PROCEDURE P\nIF a\nx\nELSE\ny\nENDIF\nRETURN\n", method,
           request, {Fold(0, 6), Fold(1, 2), Fold(3, 4)}},
      },
      json::object());
}

TEST(LspProtocol, ListsTheRoutinesAndClasses) {
  const json request = json::object();
  const std::string method = "textDocument/documentSymbol";
  // Kinds 12, 5 and 6 are the protocol's function, class and method. The selection is the name
  // alone: in `STATIC FUNCTION Sum( a, b )` it runs from 16 to 19, while the range goes on to the
  // end of the RETURN line. A method declared in a class is its child; a body written after
  // ENDCLASS is an entry of its own. As lists are compared by length, the three children of Shape
  // also prove that its data, comment and continued lines gave none.
  ExpectAnswers(
      {
          {"a function, a class, its method after it", "xbase",
           "STATIC FUNCTION Sum( a, b )\nRETURN a + b\n\nCLASS Point INHERIT Base\nMETHOD New()\nENDCLASS\n\n"
           "METHOD New() CLASS Point\nRETURN Self\n",
           method, request,
           {{{"name", "Sum"}, {"detail", "STATIC FUNCTION"}, {"kind", 12}, {"range", Lines(0, 0, 1, 12)},
             {"selectionRange", Lines(0, 16, 0, 19)}, {"children", json::array()}},
            {{"name", "Point"},
             {"kind", 5},
             {"range", Lines(3, 0, 5, 8)},
             {"selectionRange", Lines(3, 6, 3, 11)},
             {"children", {{{"name", "New"}, {"detail", "METHOD"}, {"kind", 6}, {"range", Lines(4, 0, 4, 12)},
                            {"selectionRange", Lines(4, 7, 4, 10)}, {"children", json::array()}}}}},
            {{"name", "New"}, {"detail", "METHOD"}, {"kind", 6}, {"range", Lines(7, 0, 8, 11)}}}},
          {"the METHOD declarations of a class, not its data, comments or continued lines", "xbase",
           "CREATE CLASS Shape\n   DATA nArea\n   * METHOD Commented()\n   /*\n   METHOD InAComment()\n   */\n"
           "   METHOD New( n ) CONSTRUCTOR\n   VAR x INIT ;\n      Method( 1 )\n   CLASS METHOD Count\n"
           "   method area INLINE ::nArea\nENDCLASS\n",
           method, request,
           {{{"name", "Shape"},
             {"kind", 5},
             {"range", Lines(0, 0, 11, 8)},
             {"children", {{{"name", "New"}, {"kind", 6}, {"range", Lines(6, 0, 6, 30)},
                            {"selectionRange", Lines(6, 10, 6, 13)}},
                           {{"name", "Count"}, {"detail", "CLASS METHOD"}, {"kind", 6},
                            {"selectionRange", Lines(9, 16, 9, 21)}},
                           {{"name", "area"}, {"kind", 6}, {"range", Lines(10, 0, 10, 29)}}}}}}},
          {"Visual FoxPro: the class's procedures its children", "xbase",
           "DEFINE CLASS Form1 AS Form\n  PROCEDURE Init\n  x = 1\n  ENDPROC\nENDDEFINE\n", method, request,
           {{{"name", "Form1"},
             {"kind", 5},
             {"range", Lines(0, 0, 4, 9)},
             {"children", {{{"name", "Init"}, {"kind", 6}, {"range", Lines(1, 0, 3, 9)},
                            {"selectionRange", Lines(1, 12, 1, 16)}}}}}}},
          {"a stop: the routines up to it", "xbase", "FUNCTION A\nRETURN 1\nFUNCTION B\nIF x\nENDDO\nFUNCTION C\n",
           method, request, {{{"name", "A"}, {"range", Lines(0, 0, 1, 8)}}, {{"name", "B"}, {"range", Lines(2, 0, 3, 4)}}}},
          {"dbase: procedures, a cut keyword", "dbase", "PROCEDURE Start\nDO Work\nRETURN\nPROC Work\n? 1\n", method,
           request,
           {{{"name", "Start"}, {"kind", 12}, {"range", Lines(0, 0, 2, 6)}},
            {{"name", "Work"}, {"detail", "PROCEDURE"}, {"range", Lines(3, 0, 4, 3)}, {"selectionRange", Lines(3, 5, 3, 9)}}}},
          {"a lone CR within the editor's line", "xbase", "FUNCTION A\r\nRETURN 1\r\nFUNCTION B\rRETURN 2\n", method,
           request,
           {{{"name", "A"}, {"range", Lines(0, 0, 1, 8)}},
            {{"name", "B"}, {"range", Lines(2, 0, 2, 19)}, {"selectionRange", Lines(2, 9, 2, 10)}}}},
          {"dbase: no routine", "dbase", "IF a\nENDIF\n", method, request, json::array()},
      },
      kHierarchical);
  // A client without the hierarchy gets SymbolInformation, a routine's class its container.
  ExpectAnswers({{"flat", "xbase", "DEFINE CLASS Form1 AS Form\nPROCEDURE Init\nENDPROC\nENDDEFINE\n", method, request,
                  {{{"name", "Form1"}, {"kind", 5}, {"location", {{"range", Lines(0, 0, 3, 9)}}}},
                   {{"name", "Init"}, {"kind", 6}, {"containerName", "Form1"},
                    {"location", {{"range", Lines(1, 0, 2, 7)}}}}}},
                 {"flat, a declared method", "xbase", "CLASS Point\nMETHOD New()\nENDCLASS\n", method, request,
                  {{{"name", "Point"}, {"kind", 5}},
                   {{"name", "New"}, {"kind", 6}, {"containerName", "Point"},
                    {"location", {{"range", Lines(1, 0, 1, 12)}}}}}}},
                json::object());
}

// The position is where the cursor stands after the typed character: an ELSE behind 6 blanks is
// finished at character 10. The tab size of 4 is there to be ignored, as the edits expected below
// go by steps of three.
json Typed(int line, int character, const std::string& ch) {
  return {{"position", Position(line, character)}, {"ch", ch}, {"options", {{"tabSize", 4}, {"insertSpaces", true}}}};
}

TEST(LspProtocol, ReindentsTheLineAKeywordOrEnterFinishes) {
  const std::string method = "textDocument/onTypeFormatting";
  // A finished keyword moves its own line only. The ELSE at 6 blanks belongs with its IF at 3,
  // inside the FUNCTION, so characters 3 to 6 go. Enter treats the line it ended and the new one.
  // With a lone CR, the line it ended is the part after the CR, so the edit is at (1, 4) and the
  // `? 1` before it is left alone. A stop at or before the line gives no edits.
  ExpectAnswers(
      {
          {"ELSE finished: out to its IF", "xbase", "FUNCTION F\nIF a\n? 1\n      ELSE", method, Typed(3, 10, "E"),
           {Edit(3, 3, 6, "")}},
          {"Enter at the end: the line it ended and the new one, with the IF still open", "xbase",
           "FUNCTION F\nIF a\n? 1\n", method, Typed(3, 0, "\n"), {Edit(2, 0, 0, "      "), Edit(3, 0, 0, "      ")}},
          {"Enter after a lone CR within the editor's line", "xbase", "IF a\n? 1\r? 2\n", method, Typed(2, 0, "\n"),
           {Edit(1, 4, 4, "   "), Edit(2, 0, 0, "   ")}},
          {"Enter in a CR LF program", "xbase", "IF a\r\n\r\nENDIF\r\n", method, Typed(1, 0, "\n"),
           {Edit(1, 0, 0, "   ")}},
          {"a letter after the first word changes nothing", "xbase", "IF a\n? name", method, Typed(1, 6, "e"),
           json::array()},
          {"a stop before the line: nothing", "xbase", "IF a\nENDDO\n  ENDIF", method, Typed(2, 7, "F"), json::array()},
          {"lower case, the cursor after the keyword", "xbase", "if a\n? 1\n   endif", method, Typed(2, 8, "f"),
           {Edit(2, 0, 3, "")}},
          {"a TEXT block's line is kept", "xbase", "IF a\nTEXT\n  ENDIF\nENDTEXT\nENDIF\n", method,
           Typed(2, 7, "F"), json::array()},
          {"dbase: the next CASE", "dbase", "DO CASE\nCASE a\n? 1\n  CASE", method, Typed(3, 6, "E"),
           {Edit(3, 2, 2, " ")}},
          {"dbase: NEXT is no keyword", "dbase", "DO WHILE .T.\nNEXT", method, Typed(1, 4, "T"),
           {Edit(1, 0, 0, "   ")}},
          {"dbase: a stray ENDIF stops at its own line", "dbase", "x\n   ENDIF", method, Typed(1, 8, "F"),
           json::array()},
      },
      json::object());
}

// The dialect the settings name is the one the requests read the blocks by.
TEST(LspProtocol, ReadsTheBlocksInTheDialectOfTheSettings) {
  LanguageClient client;  // dbase from the command line
  client.Send(Request(1, "initialize", {{"capabilities", json::object()}}));
  ASSERT_TRUE(client.Receive().has_value());
  client.Send(Open("file:///f.prg", "FOR i := 1 TO 3\n? i\n"));
  ASSERT_TRUE(client.Receive().has_value());
  // The same params are sent before and after the settings change, so a difference between the
  // answers can come only from the dialect.
  json enter = Typed(2, 0, "\n");
  enter["textDocument"] = Document("file:///f.prg");
  const json folds = {{"textDocument", Document("file:///f.prg")}};
  // Both requests go out before either answer is read, and the answers are expected in the order
  // asked.
  client.Send(Request(2, "textDocument/onTypeFormatting", enter));
  client.Send(Request(3, "textDocument/foldingRange", folds));
  EXPECT_TRUE(Matches(client.Receive().value_or(json()), Result(2, json::array())));  // no FOR under dbase
  EXPECT_TRUE(Matches(client.Receive().value_or(json()), Result(3, json::array())));
  client.Send(Notify("workspace/didChangeConfiguration", {{"settings", {{"quorvane", {{"dialect", "xbase"}}}}}}));
  // This message has to be taken off before the next requests, or it would stand in front of their
  // answers.
  ASSERT_TRUE(client.Receive().has_value());  // the document's diagnostics again: the FOR left open
  client.Send(Request(4, "textDocument/onTypeFormatting", enter));
  client.Send(Request(5, "textDocument/foldingRange", folds));
  // Under xbase the FOR opens a block, so the `? i` line and the new, empty line after it both get
  // 3 blanks; under dbase, with no block, both stayed at 0.
  EXPECT_TRUE(Matches(client.Receive().value_or(json()), Result(4, {Edit(1, 0, 0, "   "), Edit(2, 0, 0, "   ")})));
  EXPECT_TRUE(Matches(client.Receive().value_or(json()), Result(5, json::array())));  // open at the stop: no fold
}

// The text with `edit` (a TextEdit whose characters are bytes) applied, its
// lines counted as an editor counts them: a lone CR ends one only in a text
// without LFs.
std::string AppliedAcrossLines(std::string text, const json& edit) {
  const char line_end = text.find('\n') == std::string::npos ? '\r' : '\n';
  std::vector<std::size_t> starts = {0};
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == line_end) starts.push_back(at + 1);
  }
  // Offsets count from the text as it was, with characters taken as bytes, which holds for the
  // ASCII programs of the table below.
  const auto offset = [&](const json& position) {
    return starts.at(position["line"].get<std::size_t>()) + position["character"].get<std::size_t>();
  };
  const std::size_t from = offset(edit["range"]["start"]);
  // The end is worked out before the text is changed, so both ends of the edit refer to the same
  // text. In "x", LF, "ENDDO" the edit from (0, 1) to (1, 5) covers offsets 1 to 7 and leaves just
  // "x".
  text.replace(from, offset(edit["range"]["end"]) - from, edit["newText"].get<std::string>());
  return text;
}

// The edit is the one entry in the list for its document, so a fix that touched a second place
// would not match. "isPreferred" has to be in the answer even when it is false, since a key the
// pattern names must be there.
json Fix(const std::string& title, const std::string& uri, json edit, bool preferred = true) {
  return {{"title", title},
          {"kind", "quickfix"},
          {"isPreferred", preferred},
          {"edit", {{"changes", {{uri, {std::move(edit)}}}}}}};
}

// An empty range at the start of the line, like a cursor with nothing selected. The list of
// diagnostics is empty, so the server has to find the stop by itself and not from what the client
// hands back.
json AtLine(int line, json only = nullptr) {
  json params = {{"range", Lines(line, 0, line, 0)}, {"context", {{"diagnostics", json::array()}}}};
  // Null means that "only" is left out altogether, so fixes of all kinds are asked for. It is not
  // sent as null.
  if (!only.is_null()) params["context"]["only"] = std::move(only);
  return params;
}

// Each fix, applied, leaves a program that formats without a stop (or, with a
// second fault, one that stops further on).
TEST(LspProtocol, OffersTheFixesOfAStop) {
  struct Case {
    const char* what;
    const char* dialect;
    std::string text;
    json params;
    std::vector<std::pair<std::string, json>> fixes;  // title, edit
    // Also decides whether the first fix is expected as the preferred one: a fix that leaves a
    // further stop is not.
    bool mends = true;                                  // the first leaves no stop
  };
  // A closer on a last line without an end is removed with the line end before it. A block left
  // open is marked at its first line, so the fix is asked for there though it is put in at the
  // end, after a line end like the program's own if the last line has none. The keyword put in
  // follows the opener's case and indent: `if` gets `endif`, and a DO WHILE at 2 blanks an ENDDO
  // at 2.
  const Case cases[] = {
      {"dbase: a stray ENDIF removed", "dbase", "IF a\nx\nENDIF\nENDIF\n", AtLine(3),
       {{"Remove the ENDIF of line 4", {{"range", Lines(3, 0, 4, 0)}, {"newText", ""}}}}},
      {"a stray closer on the last line, no line end", "xbase", "x\nENDDO", AtLine(1),
       {{"Remove the ENDDO of line 2", {{"range", Lines(0, 1, 1, 5)}, {"newText", ""}}}}},
      {"an ENDIF where the DO WHILE is open: its ENDDO put in", "xbase", "IF a\n  DO WHILE b\n  x\nENDIF\n",
       AtLine(3), {{"Insert ENDDO to close the DO WHILE of line 2", {{"range", Lines(3, 0, 3, 0)}, {"newText", "  ENDDO\n"}}}}},
      {"a closer that closes another block: changed into the right one, in its case", "xbase",
       "IF a\n  x\nEndDo  && done\n", AtLine(2),
       {{"Change ENDDO to ENDIF", {{"range", Lines(2, 0, 2, 5)}, {"newText", "ENDIF"}}}}},
      {"a function while an if is open: endif after the body, before the blank line", "xbase",
       "FUNCTION A\nif x\n? 1\n\nFUNCTION B\nRETURN 2\n", AtLine(4),
       {{"Insert ENDIF to close the IF of line 2", {{"range", Lines(3, 0, 3, 0)}, {"newText", "endif\n"}}}}},
      {"ELSE inside a FOR", "xbase", "IF a\nFOR i := 1 TO 2\nELSE\nENDIF\n", AtLine(2),
       {{"Insert NEXT to close the FOR of line 2", {{"range", Lines(2, 0, 2, 0)}, {"newText", "NEXT\n"}}}}},
      {"a lone CR within the editor's line ends the body", "xbase", "IF a\n  DO WHILE b\n  x\rENDIF\n", AtLine(2),
       {{"Insert ENDDO to close the DO WHILE of line 2", {{"range", Lines(2, 4, 2, 4)}, {"newText", "  ENDDO\n"}}}}},
      {"a FOR left open, no final line end", "xbase", "FOR i := 1 TO 3\r\n? i", AtLine(0),
       {{"Insert NEXT to close the FOR of line 1", {{"range", Lines(1, 3, 1, 3)}, {"newText", "\r\nNEXT"}}}}},
      {"a class left open", "xbase", "CLASS Foo\nDATA x\n", AtLine(0),
       {{"Insert ENDCLASS to close the CLASS of line 1", {{"range", Lines(2, 0, 2, 0)}, {"newText", "ENDCLASS\n"}}}}},
      {"a second fault: the fixes that get further, none preferred", "xbase", "IF a\nENDDO\nx\nENDDO\n", AtLine(1),
       {{"Remove the ENDDO of line 2", {{"range", Lines(1, 0, 2, 0)}, {"newText", ""}}},
        {"Change ENDDO to ENDIF", {{"range", Lines(1, 0, 1, 5)}, {"newText", "ENDIF"}}}},
       false},
      {"a closer joined to another statement is not removed", "xbase", "x\nENDDO ; y := 1\n", AtLine(1), {}},
      {"a range away from the stop", "xbase", "IF a\nx\nENDDO\n", AtLine(0), {}},
      {"only refactorings asked for", "xbase", "x\nENDDO\n", AtLine(1, {"refactor"}), {}},
      {"no stop", "xbase", "IF a\nENDIF\n", AtLine(0), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new server for each case, because the dialect is set on the command line and all the cases
    // use the same two uris.
    LanguageClient client({"--dialect", c.dialect});
    client.Send(Request(1, "initialize", {{"capabilities", json::object()}}));
    ASSERT_TRUE(client.Receive().has_value());
    client.Send(Open("file:///a.prg", c.text));
    ASSERT_TRUE(client.Receive().has_value());
    json params = c.params;
    params["textDocument"] = Document("file:///a.prg");
    client.Send(Request(2, "textDocument/codeAction", params));
    const std::optional<json> got = client.Receive();
    ASSERT_TRUE(got.has_value());
    json expected = json::array();
    for (const auto& [title, edit] : c.fixes) {
      // `expected` is still empty only while the first fix is being added, so at most that one is
      // preferred.
      expected.push_back(Fix(title, "file:///a.prg", edit, c.mends && expected.empty()));
    }
    // Stops the test on a mismatch because the lines below take the first fix for granted. With no
    // fixes in the table the server's list has to be empty, which is all there is to check for
    // such a case.
    ASSERT_TRUE(Matches(*got, Result(2, expected))) << "got " << got->dump() << "\nexpected " << expected.dump();
    if (c.fixes.empty()) continue;
    // Not part of the `Fix` pattern, so looked at apart: the fix carries the diagnostic it is for.
    EXPECT_EQ((*got)["result"][0]["diagnostics"][0]["source"], "quorvane");
    // The fix applied: no stop any more, or one further on.
    const std::string mended = AppliedAcrossLines(c.text, c.fixes[0].second);
    // The mended text is opened under a second uri, and the server's own diagnostics tell whether
    // the fix did its work.
    client.Send(Open("file:///b.prg", mended));
    const std::optional<json> marks = client.Receive();
    ASSERT_TRUE(marks.has_value());
    // Holds in both directions. With the second fault, taking out the first ENDDO leaves the IF
    // open and the ENDDO further down to close it wrongly, so a mark has to be there still.
    EXPECT_EQ((*marks)["params"]["diagnostics"].empty(), c.mends) << ::testing::PrintToString(mended);
  }
}

#ifdef QUORVANE_WINDOWS_BINARY
// quorvane.exe under Wine: its standard input and output taken as bytes.
TEST(LspProtocol, FormatsTheSamplesAsARunDoesOnWindows) {
  // No options for the server; the second list is the command that starts it. In text mode Windows
  // would write each LF as CR LF, which would spoil the frames' line ends and lengths, so passing
  // the same checks as the native server shows that bytes go through unchanged.
  LanguageClient client({}, {QUORVANE_WINE_RUN, QUORVANE_WINDOWS_BINARY});
  FormatTheSamplesThrough(client);
}
#endif

}  // namespace
}  // namespace quorvane
