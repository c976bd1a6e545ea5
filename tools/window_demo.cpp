// A developer's look at the framed window and the display: draws a few
// windows into the emulated adapter and shows them on the console, through
// the same host display the program uses. Not part of the shipped program.
#include <cstdio>
#include <string_view>

#include "platform/emulated_video_adapter.h"
#include "platform/host_platform.h"
#include "platform/screen_size.h"
#include "window/framed_window.h"

namespace {

using quorvane::platform::EmulatedVideoAdapter;
using quorvane::platform::kScreenColumns;
using quorvane::platform::kScreenRows;
using quorvane::platform::ScreenCell;

void PutText(EmulatedVideoAdapter& adapter, int row, int column, std::string_view text,
             std::uint8_t attribute = 0x07) {
  for (const char character : text) {
    adapter.PutVisibleCell(row, column++, {static_cast<std::uint8_t>(character), attribute});
  }
}

}  // namespace

int main() {
  const quorvane::platform::HostPlatform host = quorvane::platform::MakeHostPlatform();
  EmulatedVideoAdapter adapter;
  const auto display = host.OpenDisplay(adapter);
  if (!display) {
    std::fputs("window_demo: standard output is not a terminal\n", stderr);
    return 1;
  }
  quorvane::window::FramedWindow window(adapter);
  display->UpdateNow();

  PutText(adapter, 1, 1, "          Quorvane window demo");
  window.DrawFramedWindow(5, 4, 30, 7, "Single, shadow", 1, 2, 15, 1, 0);
  PutText(adapter, 5, 7, "white on blue", 0x1F);
  window.DrawFramedWindow(5, 11, 30, 11, "Blinking", 0, 0, 16 + 14, 2, 0);

  window.DrawFramedWindow(40, 3, 71, 10, "Code page 437", 4, 0, 11, 0, 0);
  for (int code = 0; code < 256; ++code) {
    adapter.PutVisibleCell(3 + code / 32, 40 + code % 32, ScreenCell{static_cast<std::uint8_t>(code), 0x0B});
  }
  display->UpdateNow();

  // The session's own window, with the counter labels it shows inside.
  window.DrawFramedWindow(8, 15, 30, 18, " File: REPORT.PRG ", 2, 0, 7, 0, 0);
  PutText(adapter, 16, 11, "Reading Line:");
  PutText(adapter, 17, 11, "Writing Line:");
  display->Update();

  window.DrawFramedWindow(44, 15, 74, 21, "Growing, double sides", 3, 3, 14, 4, 0);
  PutText(adapter, kScreenRows, 1, "bottom row; the last cell holds a triangle:");
  adapter.PutVisibleCell(kScreenRows, kScreenColumns, {17, 0x4F});

  adapter.SetCursorPosition(23, 1);
  display->Close();
  return 0;
}
