#include "rules/block_stop.h"

namespace quorvane::rules {
namespace {

std::string KeywordAtLine(std::string_view keyword, std::size_t line) {
  std::string text(keyword);
  text += " at line ";
  text += std::to_string(line);
  return text;
}

std::string TheBlockOfLine(std::string_view block, std::size_t opened) {
  std::string text = "the ";
  text += block;
  text += " of line ";
  text += std::to_string(opened);
  return text;
}

}  // namespace

BlockStop ClosesOtherBlock(std::size_t line, std::string_view keyword, std::string_view block,
                           std::size_t opened) {
  return {line, std::string(keyword),
          KeywordAtLine(keyword, line) + " closes " + TheBlockOfLine(block, opened), opened};
}

BlockStop ClosesNoBlock(std::size_t line, std::string_view keyword) {
  return {line, std::string(keyword), KeywordAtLine(keyword, line) + " closes no open block", 0};
}

BlockStop DividesOtherBlock(std::size_t line, std::string_view keyword, std::string_view block,
                            std::size_t opened, std::string_view wanted) {
  return {line, std::string(keyword),
          KeywordAtLine(keyword, line) + " is inside " + TheBlockOfLine(block, opened) + ", not " +
              std::string(wanted),
          opened};
}

BlockStop DividesNoBlock(std::size_t line, std::string_view keyword) {
  return {line, std::string(keyword), KeywordAtLine(keyword, line) + " is in no open block", 0};
}

BlockStop BeginsInsideBlock(std::size_t line, std::string_view keyword, std::string_view block,
                            std::size_t opened) {
  return {line, std::string(keyword),
          KeywordAtLine(keyword, line) + " begins while " + TheBlockOfLine(block, opened) + " is open", opened};
}

BlockStop OpenAtEnd(std::string_view block, std::size_t opened) {
  return {opened, std::string(block), TheBlockOfLine(block, opened) + " is still open at the end of the file", opened};
}

}  // namespace quorvane::rules
