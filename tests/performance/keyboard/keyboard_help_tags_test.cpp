// The keyboard window's help tags: a grid cell names its step, row and tones, a key its note,
// a control its pair of string list 194 (the wheels' thumbs their tracks'); a column past the
// step count and a point on no control have none. The key area lights the keys held on the
// program's own input as the arpeggiator's range mode passes them on.
#include <gtest/gtest.h>

#include <string>

#include "performance/keyboard/arp_grid.h"
#include "performance/keyboard/arp_panel.h"
#include "performance/keyboard/arp_patterns.h"
#include "performance/keyboard/keyboard_play.h"
#include "performance/keyboard/keyboard_keys.h"
#include "performance/keyboard/keyboard_window.h"
#include "platform/controls/controls.h"
#include "platform/memory/byte_order.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resources.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "sequencer/midi/realtime_processors.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "toolkit/windows/app_windows.h"

namespace {

class KeyboardHelpTags : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &resources_));
    ASSERT_EQ(noErr, CreateKeyboardWindow());
    ShowArpPanel(true);
    HandleKeyboardWindowCommand(nullptr, kArpSlotPopup, kArpClearPattern);
    SetPortWindowPort(KeyboardWindow());
  }
  void TearDown() override {
    ShowArpPanel(false);
    if (KeyboardWindow()) DisposeWindow(KeyboardWindow());
    gKeyboardWindowRecord = AppWindow();
    if (resources_ != -1) CloseResFile(resources_);
  }
  static Rect Bounds(int32_t id) {
    ControlRef view = nullptr;
    Rect r{};
    if (FindDialogView(KeyboardWindow(), id, &view) == noErr && view) GetControlBounds(view, &r);
    return r;
  }
  // The tag's title, its string resource as "list:item", or "" for none.
  static std::string Tag(Point local) {
    HMHelpContentRec tag{};
    if (!ShowKeyboardHelpTag(local, &tag)) return "";
    const HMHelpContent& c = tag.content[kHMMinimumContentIndex];
    if (c.contentType == kHMPascalStrContent) return std::string(reinterpret_cast<const char*>(c.u.tagString + 1), c.u.tagString[0]);
    return std::to_string(c.u.tagStringRes.hmmResID) + ":" + std::to_string(c.u.tagStringRes.hmmIndex);
  }
  SInt16 resources_ = -1;
};

TEST_F(KeyboardHelpTags, CellsKeysAndControlsHaveTheirTags) {
  uint8_t* pattern = CurrentArpPattern();
  WriteU16BE(ArpStep(pattern, 2) + kArpStepChoice, 16 + 5);  // held notes 1 and 3
  Rect grid = Bounds(kArpGrid);
  const int16_t rowHeight = int16_t((grid.bottom - grid.top) / 4);
  auto cell = [&](int32_t column, int32_t row) {
    return Point{int16_t(grid.top + row * rowHeight + 2), int16_t(grid.left + kArpGridLeft + column * kArpGridColumnWidth + 3)};
  };
  Rect keys = Bounds(kKeysKeyArea);
  const int32_t octave = GetKeyboardOctave();
  Rect hold = Bounds(kArpHoldBox), bendThumb = Bounds(kKeysBendThumb);
  struct Case {
    const char* what;
    Point at;
    std::string tag;
  } cases[] = {
      {"the first interval cell", cell(0, 0), "Step:1 Interval "},
      {"a tones cell", cell(2, 3), "Step:3 Tones: 1+3"},
      {"a velocity cell", cell(15, 1), "Step:16 Velocity "},
      {"a column past the count", cell(16, 1), ""},
      {"the first C key", Point{int16_t(keys.top + 5), int16_t(keys.left + 2)}, std::string("C").append(std::to_string(octave - 2))},
      {"the Hold box", Point{int16_t((hold.top + hold.bottom) / 2), int16_t(hold.left + 3)}, std::string("194:").append(std::to_string(2 * (kArpHoldBox - 4) + 1))},
      {"the bend wheel's thumb", Point{int16_t((bendThumb.top + bendThumb.bottom) / 2), int16_t((bendThumb.left + bendThumb.right) / 2)},
       std::string("194:").append(std::to_string(2 * (kKeysBendTrack - 4) + 1))},
  };
  for (const Case& c : cases) EXPECT_EQ(Tag(c.at), c.tag) << c.what;
  // The pattern buttons: the chain's start plays.
  CurrentArpSlot()[kArpChainStart] = 1;
  Rect first = Bounds(kArpFirstPatternButton), second = Bounds(kArpFirstPatternButton + 1);
  EXPECT_EQ(Tag(Point{int16_t((first.top + first.bottom) / 2), int16_t((first.left + first.right) / 2)}), "194:61");
  EXPECT_EQ(Tag(Point{int16_t((second.top + second.bottom) / 2), int16_t((second.left + second.right) / 2)}),
            "Pattern 2 (playing)");
}

// Drawing the grid places the marker beside the pattern button where the slot's chain starts,
// and moves it when the start changes.
TEST_F(KeyboardHelpTags, TheChainStartMarkerStandsBesideItsButton) {
  ControlRef grid = nullptr, marker = nullptr;
  ASSERT_EQ(noErr, FindDialogView(KeyboardWindow(), kArpGrid, &grid));
  ASSERT_EQ(noErr, FindDialogView(KeyboardWindow(), kArpChainMarker, &marker));
  for (int32_t start : {2, 5, 0}) {
    CurrentArpSlot()[kArpChainStart] = uint8_t(start);
    Draw1Control(grid);
    Rect button = Bounds(kArpFirstPatternButton + start), at = Bounds(kArpChainMarker);
    EXPECT_TRUE(IsControlVisible(marker)) << start;
    EXPECT_EQ(at.left, button.left - 6) << start;
    EXPECT_EQ(at.top, button.top + 1) << start;
  }
}

}  // namespace

namespace {

// The slot menu checks the selected slot alone and offers Paste Pattern once a pattern was
// copied.
TEST_F(KeyboardHelpTags, TheSlotMenuMarksTheSelectedSlot) {
  ControlRef popup = nullptr;
  ASSERT_EQ(noErr, FindDialogView(KeyboardWindow(), kArpSlotPopup, &popup));
  MenuRef menu = GetControlPopupMenuHandle(popup);
  ASSERT_NE(nullptr, menu);
  for (int32_t selected : {3, 1, 8}) {
    HandleKeyboardWindowCommand(nullptr, kArpSlotPopup, selected);
    for (int32_t item = 1; item <= 8; ++item) {
      int16_t mark = 0;
      GetItemMark(menu, MenuItemIndex(item), &mark);
      EXPECT_EQ(item == selected, mark != 0) << "item " << item << " with slot " << selected << " selected";
    }
  }
  HandleKeyboardWindowCommand(nullptr, kArpSlotPopup, 1);
  HandleKeyboardWindowCommand(nullptr, kArpSlotPopup, kArpCopyPattern);
  EXPECT_TRUE(IsMenuItemEnabled(menu, MenuItemIndex(kArpPastePattern)));
}

}  // namespace

namespace {

// The key area drawn with keys 50, 55 and 64 held on the program's own input (the thru on): in
// arpeggiator mode the pattern's range mode decides which of them light (Off: none; Layer:
// all; Split with the range 52..60: those outside it; Inside: those in it), and the range's
// limit keys 52 and 60 are drawn in the paler colour.
TEST_F(KeyboardHelpTags, TheKeyAreaLightsTheHeldKeysTheRangeModePassesOn) {
  RealtimeProcessor* input = CreateDefaultInputProcessor();
  ASSERT_TRUE(input);
  ProcessorState* state = StateOf(input);
  state->flags |= kProcessorLive;
  for (int32_t key : {50, 55, 64}) state->held[key] = 1;
  ControlRef area = nullptr;
  ASSERT_EQ(noErr, FindDialogView(KeyboardWindow(), kKeysKeyArea, &area));
  Rect frame = Bounds(kKeysKeyArea);
  SetKeyboardOctave(4);
  ShowWindow(KeyboardWindow());
  SetPortWindowPort(KeyboardWindow());
  // The colour in the middle of a key's upper part: 'h' the held colour, 'l' the limit's, '-'.
  auto look = [&](int32_t key) {
    Rect r = GetKeyUpperRect(key / 12 - 4, key % 12);
    RGBColor c{};
    GetCPixel(int16_t(frame.left + (r.left + r.right) / 2), int16_t(frame.top + 20), &c);
    if (c.red == 0x3333 && c.green == 0x6666 && c.blue == 0xCCCC) return 'h';
    if (c.red == 0x9999 && c.green == 0xBBBB && c.blue == 0xEEEE) return 'l';
    return '-';
  };
  uint8_t* slot = ArpSlotAt(0);
  struct Case {
    const char* what;
    bool arpeggiated;
    int32_t rangeMode;
    uint8_t low, high;
    const char* lit;  // keys 50, 52, 55, 60, 64
  } const cases[] = {
      {"no arpeggiator", false, 0, 0, 0, "h-h-h"},
      {"off", true, 0, 0, 0, "-----"},
      {"layer", true, 2, 52, 60, "hlhlh"},
      {"split", true, 1, 52, 60, "hl-lh"},
      {"inside", true, 3, 52, 60, "-lhl-"},
  };
  for (const Case& c : cases) {
    gArpeggiatorSwitch = c.arpeggiated ? 1 : 0;
    state->arpSlot = c.arpeggiated ? 0 : kNoArpSlot;
    slot[kArpLowKey] = c.low;
    slot[kArpHighKey] = c.high;
    ArpPattern(slot, slot[kArpCurrentPattern] & 7)[kArpRangeMode] = uint8_t(c.rangeMode);
    Draw1Control(area);
    std::string lit;
    for (int32_t key : {50, 52, 55, 60, 64}) lit += look(key);
    EXPECT_EQ(c.lit, lit) << c.what;
  }
  gArpeggiatorSwitch = 0;
  slot[kArpLowKey] = slot[kArpHighKey] = 0;
  ArpPattern(slot, slot[kArpCurrentPattern] & 7)[kArpRangeMode] = 0;
  DisposeDefaultInputProcessor();
}

}  // namespace
