#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/emulated_video_adapter.h"

namespace quorvane::testing {

// A block of the screen, rows and columns counted from 1, ends included.
struct ScreenRegion {
  int first_row = 1;
  int last_row = 25;
  int first_column = 1;
  int last_column = 80;
};

// The glyphs of the visible page in `region` as UTF-8 text, each row ended by
// "\n" (code 0 shows as a blank). Compare with Picture(R"(...)").
std::string ScreenPicture(const platform::EmulatedVideoAdapter& adapter, ScreenRegion region = {});

// As ScreenPicture, with the blanks at the end of every row left out, so a
// whole 80x25 screen reads as an inline picture without trailing blanks.
std::string TrimmedScreenPicture(const platform::EmulatedVideoAdapter& adapter,
                                 ScreenRegion region = {});

// The attributes of the visible page in `region`, one character per cell
// from `legend`; an attribute missing from the legend shows as '?'.
std::string AttributePicture(const platform::EmulatedVideoAdapter& adapter,
                             const std::map<std::uint8_t, char>& legend,
                             ScreenRegion region = {});

// An inline picture written as a raw string that starts on its own line:
// drops the line end right after R"(.
std::string Picture(std::string_view raw);

// Fills the whole visible page with one cell, to tell drawn cells from the rest.
void FillVisiblePage(platform::EmulatedVideoAdapter& adapter, platform::ScreenCell cell);

}  // namespace quorvane::testing
