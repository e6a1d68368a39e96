// The Preferences dialog from the program's own resources, driven by posted input: edits on
// several pages are all put back by Cancel, kept by OK, colours picked from the swatches of
// the first page likewise; the number fields of the memory page (the undo levels among them)
// stay inside one range for the arrows, and a typed number outside it is held to the nearer
// end with a beep when the page is left.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dialogs/color_picker.h"
#include "platform/system/sys_beep.h"
#include "sequencer/clock/clock_timer.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/recording/record_buffers.h"
#include "sequencer/transport/time_code_follow.h"
#include "base/app_state.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/drawing/text_drawing.h"
#include "application/settings/preferences_dialog.h"
#include "song/prefs/preferences_writer.h"
#include "song/prefs/startup_settings.h"
#include "song/prefs/window_layout.h"
#include "song/undo/undo_ring.h"
#include "tests/shell/dialogs/dialog_test_support.h"

namespace {

using namespace ui_test;
using classic_dialog_test::ClickItem;
using classic_dialog_test::ItemRect;
using classic_dialog_test::PostEscape;
using classic_dialog_test::PostReturn;
using classic_dialog_test::TypeInto;
using classic_dialog_test::WhenDialogUp;

constexpr int16_t kBase = 4;  // the common items of DLOG 600

class PreferencesDialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ResetDialogState();
    InstallErrorReportHooks();
    classic_dialog_test::CloseProgramResFiles();
    resources = std::make_unique<ScopedResources>(zarin_test::ReadWholeFile(ZARIN_PREFERENCES_DIALOG_SOURCE) +
                                                  zarin_test::ReadWholeFile(ZARIN_PREFERENCES_TEXTS_SOURCE) +
                                                  zarin_test::ReadWholeFile(ZARIN_DIALOGS_SOURCE));
    savedMidiPrefs = gMidiPrefs;
    savedDrawPrefs = gDrawPrefs;
    gPreferenceValues = PreferenceValues{};
    AllocateUndoRing(kDefaultUndoLevels);
  }
  void TearDown() override {
    gMidiPrefs = savedMidiPrefs;
    gDrawPrefs = savedDrawPrefs;
    gPreferenceValues = PreferenceValues{};
    AllocateUndoRing(kDefaultUndoLevels);
    resources.reset();
    UiTest::TearDown();
  }
  int16_t Run(std::vector<WhenDialogUp::Step> steps, int16_t firstPage) {
    gPreferencesLastPage = firstPage;
    WhenDialogUp script(std::move(steps));
    ModalGuard guard;
    int16_t hit = RunPreferencesDialog();
    EXPECT_TRUE(script.ran());
    return hit;
  }
  std::unique_ptr<ScopedResources> resources;
  uint16_t savedMidiPrefs = 0;
  uint16_t savedDrawPrefs = 0;
};

// Chooses a page: the pop-up opens with its current item under the mouse, so a click on it
// keeps the value set here and reports the pop-up.
WhenDialogUp::Step GoToPage(int16_t page) {
  return [page](DialogRef dialog) {
    ControlRef popUp = nullptr;
    GetDialogItemAsControl(dialog, kPrefsPagePopUpItem, &popUp);
    SetControlValue(popUp, int16_t(page + 1));
    ClickItem(dialog, kPrefsPagePopUpItem);
  };
}

WhenDialogUp::Step Click(int16_t pageItem) {
  return [pageItem](DialogRef dialog) { ClickItem(dialog, DialogItemIndex(kBase + pageItem)); };
}

WhenDialogUp::Step Type(int16_t pageItem, const char* text) {
  return [pageItem, text](DialogRef dialog) { TypeInto(dialog, DialogItemIndex(kBase + pageItem), text); };
}

WhenDialogUp::Step Press(int16_t item) {
  return [item](DialogRef dialog) { ClickItem(dialog, DialogItemIndex(item)); };
}

// The upper (up) or lower (down) end of an arrow button.
WhenDialogUp::Step Arrow(int16_t pageItem, bool up) {
  return [pageItem, up](DialogRef dialog) {
    Rect r = ItemRect(dialog, DialogItemIndex(kBase + pageItem));
    Point p{int16_t(up ? r.top + 3 : r.bottom - 3), int16_t((r.left + r.right) / 2)};
    PostClick(Global(GetDialogWindow(dialog), p));
  };
}

TEST_F(PreferencesDialogTest, CancelPutsBackTheEditsOfEveryPage) {
  gMidiPrefs = 0x0008;
  gDrawPrefs = 0;
  gWindowLayout.trackOverview.stripOptions = kOverviewStripErase;
  gTimeCodeRateWarning = 1;
  gMidiInputFlags = kInputDefaultFlags;  // armed tracks silenced while punched in
  PreferenceValues before = gPreferenceValues;
  EXPECT_EQ(Run({Click(19), Click(18), Click(7), Click(8),  // display page: bits, middle C, punch
                 GoToPage(2), Type(20, "5"), Type(5, "100"),  // memory page
                 GoToPage(4), Click(2), Click(9), Click(10),  // drawing page, the overview's box
                 GoToPage(1), Click(5), Click(6),            // time stamps, rate warning off
                 Press(kPrefsCancelItem)},
                0),
            kPrefsCancelItem);
  EXPECT_EQ(gMidiPrefs, 0x0008);
  EXPECT_EQ(gDrawPrefs, 0);
  EXPECT_EQ(gWindowLayout.trackOverview.stripOptions, kOverviewStripErase);
  EXPECT_EQ(gTimeCodeRateWarning & 1, 1);
  EXPECT_EQ(gMidiInputFlags, kInputDefaultFlags);
  EXPECT_EQ(gPreferenceValues.inputBufferBytes, before.inputBufferBytes);
  EXPECT_EQ(gUndoLevels, kDefaultUndoLevels);
  EXPECT_EQ(gPreferencesLastPage, 1);  // the page shown last is kept for the next open
}

TEST_F(PreferencesDialogTest, OkKeepsTheEditsOfPagesLeftBefore) {
  gMidiPrefs = 0;
  gWindowLayout.trackOverview.stripOptions = kOverviewStripErase;
  gMidiInputFlags = kInputDefaultFlags;
  EXPECT_EQ(Run({Click(19), Click(7), Click(8),            // display page; armed tracks play
                 GoToPage(2), Type(20, "12"), Type(5, "300"), Type(6, "3"),
                 GoToPage(4), Click(3), Click(9), Click(10),
                 GoToPage(1), Click(6),                      // no frame-rate warning
                 Press(kPrefsOkItem)},
                0),
            kPrefsOkItem);
  EXPECT_EQ(gMidiPrefs, 0x0010 | 0x0004);
  EXPECT_EQ(gMidiInputFlags, kInputDefaultFlags & ~uint32_t(kRecordTrackFlagsAtPunch)) << "only the punch bit";
  EXPECT_EQ(gUndoLevels, 12);
  ASSERT_NE(gUndoRing, nullptr);
  EXPECT_EQ(gPreferenceValues.inputBufferBytes, 300u * 1024);
  EXPECT_EQ(gPreferenceValues.bufferCount, 3u);
  EXPECT_EQ(gDrawPrefs & 0x4000, 0x4000);  // the drawing code's own word
  EXPECT_EQ(gWindowLayout.trackOverview.stripOptions, kOverviewStripFrame) << "erase off, frame on";
  EXPECT_EQ(gTimeCodeRateWarning & 1, 0);
  gWindowLayout.trackOverview.stripOptions = kOverviewStripErase;
  gTimeCodeRateWarning = 1;
  gMidiInputFlags = kInputDefaultFlags;
}

TEST_F(PreferencesDialogTest, ApplyClockTakesEffectAtOnceAndTheDialogGoesOn) {
  ApplyClockMode(1);
  gMidiPrefs = 0;
  static uint8_t modeAfterApply;
  modeAfterApply = 99;
  EXPECT_EQ(Run({Click(2), Press(kPrefsApplyClockItem),
                 [](DialogRef dialog) {
                   modeAfterApply = gClockMode;
                   ClickItem(dialog, kBase + 5);  // still open: time stamps on
                 },
                 Press(kPrefsCancelItem)},
                1),
            kPrefsCancelItem);
  EXPECT_EQ(modeAfterApply, 0);  // the hardware timer, applied before the dialog ended
  EXPECT_EQ(gClockMode, 0);
  EXPECT_EQ(gMidiPrefs, 0);      // the other edit is put back
  ApplyClockMode(1);
}

// The picker's red, green and blue fields typed over (the red one has the focus), then OK.
WhenDialogUp::Step PickRgb(const char* red, const char* green, const char* blue) {
  return [=](DialogRef) {
    PostText(red);
    PostKey(kVK_Tab, kTabCharCode);
    PostText(green);
    PostKey(kVK_Tab, kTabCharCode);
    PostText(blue);
  };
}

uint32_t SwatchPixel(DialogRef dialog, DialogItemIndex item) {
  return PortPixel(GetDialogWindow(dialog), Center(ItemRect(dialog, item)));
}

TEST_F(PreferencesDialogTest, SwatchColoursArePickedKeptByOkAndPutBackByCancel) {
  uint16_t savedState = gAppState[0];
  gAppState[0] |= 0x100;  // colour drawing
  for (int16_t ending : {kPrefsOkItem, kPrefsCancelItem}) {
    gPreferenceValues = PreferenceValues{};
    Run({Click(13), PickRgb("10", "20", "30"),
         [](DialogRef picker) {
           EXPECT_EQ(SwatchPixel(picker, kColorPickerNewItem), 0x0A141Eu);  // the new colour
           PostReturn();
         },
         [](DialogRef prefs) {
           EXPECT_EQ(SwatchPixel(prefs, kBase + 13), 0x0A141Eu);  // the swatch redrawn
           ClickItem(prefs, kBase + 15);
         },
         [](DialogRef picker) {
           EXPECT_EQ(SwatchPixel(picker, kColorPickerOriginalItem), 0x999999u);  // starts from the bytes
           PostText("0");
           PostReturn();
         },
         Click(14), [](DialogRef) { PostEscape(); },  // a cancelled pick changes nothing
         Press(ending)},
        0);
    const PreferenceValues standard;
    const PreferenceValues& v = gPreferenceValues;
    bool kept = ending == kPrefsOkItem;
    const RGBColor picked{10 * 257, 20 * 257, 30 * 257};
    EXPECT_EQ(v.colours[0], kept ? picked : standard.colours[0]);
    EXPECT_EQ(v.colours[1], standard.colours[1]);
    EXPECT_EQ(v.thirdColour[0], kept ? 0 : 0x99);
    EXPECT_EQ(v.thirdColour[1], 0x99);
  }
  // Without colour drawing a swatch click opens no picker.
  gAppState[0] = uint16_t(savedState & ~0x100);
  static DialogRef prefsDialog;
  Run({[](DialogRef dialog) {
         prefsDialog = dialog;
         ClickItem(dialog, kBase + 13);
       },
       [](DialogRef dialog) {
         EXPECT_EQ(dialog, prefsDialog);
         ClickItem(dialog, kPrefsOkItem);
       }},
      0);
  EXPECT_EQ(gPreferenceValues.colours[0], PreferenceValues{}.colours[0]);
  gAppState[0] = savedState;
}

TEST_F(PreferencesDialogTest, UndoLevelsStayWithinOneToTenTwentyFour) {
  const PrefsNumberField* undo = FindMemoryPageField(20);
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo->minimum, 1);
  EXPECT_EQ(undo->maximum, 1024);
  EXPECT_EQ(int32_t(kMaxUndoLevels), undo->maximum);  // what the preferences file accepts
  struct Case {
    int32_t typed;
    int32_t stored;
  } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {48, 48}, {1024, 1024}, {1025, 1024}, {2048, 1024},
               {100000, 1024}};
  for (const Case& c : cases) EXPECT_EQ(ClampMemoryPageValue(*undo, c.typed), c.stored) << c.typed;

  // The arrows stop at the same ends.
  Run({Type(20, "1"), Click(20), Arrow(1, false), Press(kPrefsOkItem)}, 2);
  EXPECT_EQ(gUndoLevels, 1);
  Run({Type(20, "1024"), Click(20), Arrow(1, true), Press(kPrefsOkItem)}, 2);
  EXPECT_EQ(gUndoLevels, 1024);
  Run({Type(20, "30"), Click(20), Arrow(1, true), Press(kPrefsOkItem)}, 2);
  EXPECT_EQ(gUndoLevels, 31);
}

TEST_F(PreferencesDialogTest, EveryMemoryFieldHasOneRangeForArrowsAndOk) {
  struct Case {
    int16_t item;
    int32_t low, high;
  } cases[] = {{4, 0, 2048}, {5, 4, 512}, {6, 2, 8}, {7, 4, 512}, {17, 0, 2000},
               {20, 1, 1024}, {21, 0, 100000}};
  for (const Case& c : cases) {
    const PrefsNumberField* f = FindMemoryPageField(c.item);
    ASSERT_NE(f, nullptr) << c.item;
    EXPECT_EQ(ClampMemoryPageValue(*f, c.low - 1), c.low) << c.item;
    EXPECT_EQ(ClampMemoryPageValue(*f, c.high + 1), c.high) << c.item;
    EXPECT_EQ(ClampMemoryPageValue(*f, c.low), c.low) << c.item;
  }
  EXPECT_EQ(FindMemoryPageField(8), nullptr);
}

// A typed number outside its range, on OK or on a page change: held at the nearer end with one
// beep and no message; the dialog goes on as it does with a number inside (OK closes it, a
// page change shows the other page), and the other fields keep their values.
TEST_F(PreferencesDialogTest, ANumberOutOfRangeIsHeldAtItsNearerEndWithABeep) {
  struct Case {
    int16_t page, item;
    const char* typed;
    int32_t stored;  // as the field shows it (kilobytes for the buffers)
    uint32_t beeps;
    bool byPageChange;
  } cases[] = {
      {2, 20, "0", 1, 1, false},            // undo levels: never none
      {2, 20, "1025", 1024, 1, true},       // nor more than the file keeps
      {2, 5, "3000", 512, 1, false},        // the MIDI input buffer in K
      {2, 5, "2", 4, 1, true},
      {2, 6, "1", 2, 1, true},              // the buffer count
      {2, 21, "100001", 100000, 1, false},
      {2, 4, "2048", 2048, 0, false},       // at the end: no beep
      {4, 7, "9999", 10000, 1, false},      // the refresh period
      {4, 7, "500001", 500000, 1, true},
      {4, 7, "250000", 250000, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in item " + std::to_string(c.item));
    gPreferenceValues = PreferenceValues{};
    AllocateUndoRing(kDefaultUndoLevels);
    int32_t alerts = CountAlertsShown();
    ResetSysBeepCountForTesting();
    static uint32_t beepsOnLeaving;
    beepsOnLeaving = 99;
    std::vector<WhenDialogUp::Step> steps{Type(c.item, c.typed)};
    if (c.byPageChange) {
      steps.push_back(GoToPage(c.page == 2 ? 4 : 2));
      steps.push_back([](DialogRef dialog) {
        beepsOnLeaving = GetSysBeepCount();
        ClickItem(dialog, kPrefsOkItem);
      });
    } else {
      steps.push_back(Press(kPrefsOkItem));
    }
    EXPECT_EQ(Run(steps, c.page), kPrefsOkItem);
    if (c.byPageChange) { EXPECT_EQ(beepsOnLeaving, c.beeps) << "the beep comes as the page is left"; }
    EXPECT_EQ(GetSysBeepCount(), c.beeps);
    EXPECT_EQ(CountAlertsShown(), alerts) << "no message";
    const PreferenceValues standard;
    const PreferenceValues& v = gPreferenceValues;
    auto typedHere = [&c](int16_t page, int16_t item) { return c.page == page && c.item == item; };
    EXPECT_EQ(gUndoLevels, typedHere(2, 20) ? c.stored : kDefaultUndoLevels);
    EXPECT_EQ(v.eventBufferBytes, typedHere(2, 4) ? uint32_t(c.stored) * 1024 : standard.eventBufferBytes);
    EXPECT_EQ(v.inputBufferBytes, typedHere(2, 5) ? uint32_t(c.stored) * 1024 : standard.inputBufferBytes);
    EXPECT_EQ(v.bufferCount, typedHere(2, 6) ? uint32_t(c.stored) : standard.bufferCount);
    EXPECT_EQ(v.outputBufferBytes, standard.outputBufferBytes);
    EXPECT_EQ(v.undoEventLimit, typedHere(2, 21) ? uint32_t(c.stored) : standard.undoEventLimit);
    EXPECT_EQ(v.refreshPeriod, typedHere(4, 7) ? uint32_t(c.stored) : standard.refreshPeriod);
  }
}

}  // namespace
