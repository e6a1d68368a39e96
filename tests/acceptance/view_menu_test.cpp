// The View menu as a first start draws it, opened from the menu bar with the button held: the
// items that no window draws anything by (List Display, Show Track Colours, Show Chosen Value)
// are drawn in the disabled grey, the others (MIDI Thru, Video Window, Window Appearance,
// Format) in the text's black; releasing on List Display leaves the program running.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

constexpr int kViewMenuX = 260;  // the View menu's title where a first start draws the bar
constexpr int kMenuBarHeight = 20;

// A pixel's darkest component.
int Darkest(uint32_t p) { return std::min({int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)}); }

struct ShownItem {
  int top = 0, bottom = 0;
  bool black = false;  // text in the text colour; else only grey (disabled) text
};

// The menu's items with text, top to bottom, inside the frame of the box its opening changed
// below the bar: runs of rows holding text (pixels darker than the background, a row of one
// colour being the frame's line), each known by its darkest pixel.
std::vector<ShownItem> MenuItems(const std::vector<uint32_t>& drawn, const Box& menu, int width) {
  std::vector<ShownItem> items;
  bool inItem = false;
  for (int y = std::max(menu.top, kMenuBarHeight); y < menu.bottom; ++y) {
    int darkest = 255;
    bool uniform = true;
    const uint32_t first = drawn[size_t(y * width + menu.left + 1)];
    for (int x = menu.left + 1; x < menu.right - 1; ++x) {
      const uint32_t p = drawn[size_t(y * width + x)];
      darkest = std::min(darkest, Darkest(p));
      uniform = uniform && p == first;
    }
    const bool text = !uniform && darkest < 0xC0;
    if (text && !inItem) items.push_back({y, y, false});
    if (text) {
      items.back().bottom = y + 1;
      items.back().black = items.back().black || darkest < 0x40;
    }
    inItem = text;
  }
  return items;
}

TEST(ViewMenu, ItemsThatNoWindowDrawsByAreDisabled) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  program_test::XServer& x = session.x();
  const int width = x.windowWidth();
  std::vector<ShownItem> items;
  ASSERT_TRUE(x.PopUpDragTo(kViewMenuX, kMenuBarY, [&](const std::vector<uint32_t>& before,
                                                       const std::vector<uint32_t>& drawn, int* toX, int* toY) {
    const Box menu = ChangedBox(before, drawn, width);
    items = MenuItems(drawn, menu, width);
    if (items.empty()) return false;
    *toX = (menu.left + menu.right) / 2;  // released on the first item, List Display
    *toY = (items[0].top + items[0].bottom) / 2;
    return true;
  })) << "the View menu did not open\n" << session.Errors();
  std::vector<bool> black;
  for (const ShownItem& item : items) black.push_back(item.black);
  // List Display, MIDI Thru, Video Window, Show Track Colours, Show Chosen Value, Window
  // Appearance, Format.
  EXPECT_EQ((std::vector<bool>{false, true, true, false, false, true, true}), black);
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  EXPECT_TRUE(session.program().Alive()) << session.Errors();
}

}  // namespace
}  // namespace acceptance
