// A shown instrument window over a fresh instrument table: `instruments` MIDI instruments
// (channel i % 16) and `busses` aux busses, strips 35 wide, the strip layout made.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/windows/windows.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/instrument_strip_layout.h"
#include "toolkit/windows/window_sizing.h"
#include "song/instruments/instrument_table.h"
#include "tests/test_support.h"

namespace strip_test {

class StripTest : public ::testing::Test {
 protected:
  // The ASSERTs here return only from this helper, so a failed step leaves the calling test
  // running on a half-made window. The strip sizes are set before LayoutInstrumentStrip so the
  // layout is computed from them.
  void MakeWindow(int32_t instruments, int32_t busses, int16_t width) {
    // Kept in a member so it lasts until the fixture is destroyed, after TearDown.
    headless_ = std::make_unique<zarin_test::ScopedEnv>("ZARIN_HEADLESS", "1");
    InitWindows();
    ASSERT_EQ(noErr, CreateInstrumentTable(instruments, kDeviceKindMidiPort));
    if (busses > 0) { ASSERT_EQ(noErr, SetAuxBusCount(busses, kDeviceKindAudio, 0, false)); }
    RebuildInstrumentState();
    gInstrumentStripWidth = 35;
    gInstrumentStripHeight = 259;
    LayoutInstrumentStrip();
    // Rect order is top, left, bottom, right, so the window is 322 tall and exactly `width` wide;
    // for example, width 300 gives right 310.
    CreatePlaceholderAppWindow(GetWindowSlot(kInstrumentWindowKindId), &gInstrumentWindowRecord,
                               kInstrumentWindowKindId, "Instruments", Rect{40, 10, 362, int16_t(10 + width)});
    ShowWindow(gInstrumentWindowRecord.window);
    gCurrentInstrument = 0;
  }
  void TearDown() override {
    // Windows go before the table their strips draw from.
    DisposeAllAppWindows();
    DisposeInstrumentTable();
  }
  std::unique_ptr<zarin_test::ScopedEnv> headless_;
};

}  // namespace strip_test
