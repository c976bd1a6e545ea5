/*
 * Turns the facts of an unbalanced block into a BlockStop, filling its fields by position, so the
 * order of line, keyword, text and opening line must match the struct's.
 */
#include "rules/block_stop.h"

namespace quorvane::rules {
namespace {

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
          std::string(keyword) + " closes " + TheBlockOfLine(block, opened), opened};
}

BlockStop ClosesNoBlock(std::size_t line, std::string_view keyword) {
  // Lines count from 1, so 0 cannot be mistaken for a real opening line.
  return {line, std::string(keyword), std::string(keyword) + " closes no open block", 0};
}

BlockStop DividesOtherBlock(std::size_t line, std::string_view keyword, std::string_view block,
                            std::size_t opened, std::string_view wanted) {
  // `wanted` is joined as it stands: "IF" without its article would end the text in "not IF".
  return {line, std::string(keyword),
          std::string(keyword) + " is inside " + TheBlockOfLine(block, opened) + ", not " +
              std::string(wanted),
          opened};
}

BlockStop DividesNoBlock(std::size_t line, std::string_view keyword) {
  return {line, std::string(keyword), std::string(keyword) + " is in no open block", 0};
}

BlockStop BeginsInsideBlock(std::size_t line, std::string_view keyword, std::string_view block,
                            std::size_t opened) {
  return {line, std::string(keyword),
          std::string(keyword) + " begins while " + TheBlockOfLine(block, opened) + " is open", opened};
}

BlockStop OpenAtEnd(std::string_view block, std::size_t opened) {
  // No later line caused this stop, so `opened` serves as both the reported line and the opening
  // line.
  return {opened, std::string(block), "the " + std::string(block) + " is still open at the end of the file", opened};
}

}  // namespace quorvane::rules
