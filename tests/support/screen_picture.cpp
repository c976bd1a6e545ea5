/*
 * Turns the visible page of an emulated adapter into text that a test can compare, and fills that
 * page with a known cell. The picture functions walk a region row by row and end each row with a
 * line end; the trimmed one finds each row's last column and hands that single row to
 * ScreenPicture.
 */
#include "support/screen_picture.h"

#include "platform/code_page_437.h"
#include "platform/screen_size.h"

namespace quorvane::testing {

std::string ScreenPicture(const platform::EmulatedVideoAdapter& adapter, ScreenRegion region) {
  std::string picture;
  for (int row = region.first_row; row <= region.last_row; ++row) {
    for (int column = region.first_column; column <= region.last_column; ++column) {
      picture += platform::kCodePage437Utf8[adapter.VisibleCell(row, column).character];
    }
    picture += '\n';
  }
  return picture;
}

std::string TrimmedScreenPicture(const platform::EmulatedVideoAdapter& adapter,
                                 ScreenRegion region) {
  std::string picture;
  for (int row = region.first_row; row <= region.last_row; ++row) {
    // With "HI" in columns 1 and 2 of an 80-column row, `last` falls from 80 to 2. In a blank row
    // it falls to 0, so ScreenPicture's column loop does not run and only the line end is added.
    int last = region.last_column;
    while (last >= region.first_column && adapter.VisibleCell(row, last).character == ' ') --last;
    picture += ScreenPicture(adapter, {row, row, region.first_column, last});
  }
  return picture;
}

std::string AttributePicture(const platform::EmulatedVideoAdapter& adapter,
                             const std::map<std::uint8_t, char>& legend, ScreenRegion region) {
  std::string picture;
  for (int row = region.first_row; row <= region.last_row; ++row) {
    for (int column = region.first_column; column <= region.last_column; ++column) {
      const auto found = legend.find(adapter.VisibleCell(row, column).attribute);
      picture += found == legend.end() ? '?' : found->second;
    }
    picture += '\n';
  }
  return picture;
}

std::string Picture(std::string_view raw) {
  // Only one line end is dropped; a second one stays and stands for an empty first row.
  if (!raw.empty() && raw.front() == '\n') raw.remove_prefix(1);
  return std::string(raw);
}

void FillVisiblePage(platform::EmulatedVideoAdapter& adapter, platform::ScreenCell cell) {
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int column = 1; column <= adapter.ScreenColumns(); ++column) {
      adapter.PutVisibleCell(row, column, cell);
    }
  }
}

}  // namespace quorvane::testing
