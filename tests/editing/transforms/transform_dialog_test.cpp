// The transform dialogs run from their nibs on a song, as the Transform menu opens them: OK
// changes the saved document and Undo gives it back byte for byte, Cancel changes nothing
// (neither the song nor the remembered settings), and a number out of range keeps the dialog
// open.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "editing/edit_context.h"
#include "editing/transforms/channel_change.h"
#include "editing/transforms/duration_transform.h"
#include "editing/transforms/humanize.h"
#include "editing/transforms/note_value_picture.h"
#include "song/conductor/timebase.h"
#include "editing/transforms/quantize_dialog.h"
#include "editing/transforms/quantize_settings.h"
#include "editing/transforms/transform_menu.h"
#include "editing/transforms/value_settings.h"
#include "editors/lanes/lane_controllers.h"
#include "platform/resources/resource_files.h"
#include "base/app_strings.h"
#include "platform/system/quickdraw_random.h"
#include "platform/windows/windows.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "song/events/seq_event.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_ring.h"
#include "tests/editing/round_trips/edit_song_fixture.h"
#include "tests/platform/controls/ui_test_support.h"
#include "tests/platform/quickdraw/qd_test_support.h"
#include "tests/shell/dialogs/nib_dialog_script.h"
#include "tests/song/undo/undo_fixture.h"

namespace edit_test {
namespace {

using namespace ui_test;
using namespace nib_steps;

enum : int16_t { kQuantizeItem = 1, kDurationItem = 2, kHumanizeItem = 4, kChannelItem = 6, kControllerItem = 8 };

class TransformDialogTest : public EditSongTest {
 protected:
  void SetUp() override {
    EditSongTest::SetUp();
    ResetDialogState();
    gCurrentNibDialog = nullptr;
    // The program's own resource file: the menu items find their nibs where the program does.
    ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &resources_));
    MakeSong(1, 480, 6, 8);
    UseTrack(0);
    SetTrackEvents({{481, 0x90, 60, 100}, {601, 0x91, 64, 100}, {700, 0xB2, 7, 0}, {961, 0x90, 67, 100}});
    SelectTime(481, 961);
    gRememberedChannel = 0;
    gDurationSettings = DurationSettings{};
    gHumanizeSettings = HumanizeSettings{};
  }
  void TearDown() override {
    if (resources_ != -1) CloseResFile(resources_);
    EditSongTest::TearDown();
  }
  // Runs the menu item while the steps act on the dialog, one step per timer tick.
  static void RunItem(int16_t item, std::vector<Step> steps) {
    nib_steps::RunWithSteps(std::move(steps), [item] { DoTransformMenuItem(item, 0); });
  }
  SInt16 resources_ = -1;
};

TEST_F(TransformDialogTest, ChannelOkStampsTheEventsAndUndoGivesThemBack) {
  std::string before = SavedDocument();
  RunItem(kChannelItem, {Type(3, 17), Press(kOk)});
  EXPECT_EQ(15u, gRememberedChannel) << "17 is stored as channel 16";
  std::vector<Event> after = TrackEvents();
  EXPECT_EQ(0x9F, after[0].status) << "the event at the selection start changes";
  EXPECT_EQ(0x9F, after[1].status);
  EXPECT_EQ(0xBF, after[2].status);
  EXPECT_EQ(0x90, after[3].status) << "the event at the selection end stays";
  EXPECT_NE(before, SavedDocument());
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(before, SavedDocument());
}

TEST_F(TransformDialogTest, ChannelZeroIsChannelOneAndCancelChangesNothing) {
  std::string before = SavedDocument();
  RunItem(kChannelItem, {Type(3, 0), Press(kCancel)});
  EXPECT_EQ(0u, gRememberedChannel);
  EXPECT_EQ(before, SavedDocument());
  RunItem(kChannelItem, {Type(3, 0), Press(kOk)});
  EXPECT_EQ(0u, gRememberedChannel);
  EXPECT_EQ(0x91 & 0xF0, TrackEvents()[1].status);
}

TEST_F(TransformDialogTest, DurationOkRunsTheTypedModeAndCancelKeepsTheSettings) {
  std::string before = SavedDocument();
  RunItem(kDurationItem, {Type(15, 50), Press(15), Press(kCancel)});
  EXPECT_EQ(before, SavedDocument());
  EXPECT_EQ(kDurationSet, gDurationSettings.mode);
  EXPECT_EQ(100, gDurationSettings.fixedPercent);

  RunItem(kDurationItem, {Type(15, 50), Press(7), Press(kOk)});
  EXPECT_EQ(kDurationPercent, gDurationSettings.mode);
  EXPECT_EQ(50, gDurationSettings.fixedPercent);
  std::vector<Event> after = TrackEvents();
  EXPECT_EQ(50u, after[0].duration);
  EXPECT_EQ(50u, after[1].duration);
  EXPECT_EQ(100u, after[3].duration);
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(before, SavedDocument());
}

// The legato gap is quantize's chord window: the dialog opens on the window the preferences
// gave (a gap of 150 lets the note at 481 reach past the note 120 ticks on, to the selection's
// end), and a gap typed in it becomes the chord window.
TEST_F(TransformDialogTest, DurationsLegatoGapIsTheChordWindow) {
  const uint8_t kept = gChordWindow;
  gChordWindow = 150;
  constexpr int16_t kLegatoRadio = 5, kGapField = 12;
  RunItem(kDurationItem, {Press(kLegatoRadio), Press(kOk)});
  EXPECT_EQ(kDurationLegato, gDurationSettings.mode);
  EXPECT_EQ(480u, TrackEvents()[0].duration) << "the legato gap is not the chord window";
  ASSERT_EQ(noErr, UndoLastEdit());
  RunItem(kDurationItem, {Type(kGapField, 100), Press(kLegatoRadio), Press(kOk)});
  EXPECT_EQ(120u, TrackEvents()[0].duration);
  EXPECT_EQ(100, gChordWindow) << "the typed gap is not the chord window quantize groups by";
  gChordWindow = kept;
}

TEST_F(TransformDialogTest, HumanizeRefusesANumberOutOfRangeAndKeepsTheDialogOpen) {
  std::string before = SavedDocument();
  int32_t alerts = CountAlertsShown();
  auto alertUp = [alerts](WindowRef w) { return CountAlertsShown() > alerts && FrontWindow() != w; };
  auto alertGone = [alerts](WindowRef w) { return CountAlertsShown() > alerts && FrontWindow() == w; };
  RunItem(kHumanizeItem, {Type(7, 30), Type(8, 300), Press(kOk),
                          When(alertUp, [](WindowRef) { PostKey(kVK_Return, kReturnCharCode); }),
                          When(alertGone, [](WindowRef w) {
                            EXPECT_NE(nullptr, gCurrentNibDialog) << "the dialog stays open";
                            EXPECT_EQ(8u, gDialogFocusItem) << "the field out of range has the focus";
                            ClickDialogView(w, kCancel);
                          })});
  EXPECT_EQ(alerts + 1, CountAlertsShown()) << "one error text for the refused confirm";
  EXPECT_EQ(30, gHumanizeSettings.timingTicks) << "fields checked before the bad one are stored";
  EXPECT_EQ(5, gHumanizeSettings.timingPercent);
  EXPECT_EQ(before, SavedDocument());
}

TEST_F(TransformDialogTest, HumanizeOkAppliesAndUndoGivesTheDocumentBack) {
  std::string before = SavedDocument();
  SetQDGlobalsRandomSeed(4242);
  RunItem(kHumanizeItem, {Type(11, 40), Press(kOk)});
  EXPECT_EQ(40, gHumanizeSettings.velocityRange);
  EXPECT_NE(before, SavedDocument());
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(before, SavedDocument());
}

// Each note value's symbol lasts what its entry of the timebase's table says: the base note's
// share of a whole, times 3/2 dotted, times 2/3 as a triplet.
TEST(NoteValuePictureTest, EverySymbolMatchesItsLength) {
  for (int32_t i = 0; i < kNoteValueCount; ++i) {
    const NoteValueShape shape = GetNoteValueShape(i);
    int32_t length = 960 >> shape.base;
    if (shape.mark == kNoteDotted) length = length * 3 / 2;
    if (shape.mark == kNoteTriplet) length = length * 2 / 3;
    EXPECT_EQ(kNoteValueBase[i], length) << "note value " << i;
  }
}

// The symbols drawn: a whole note's head is open and a quarter's filled, and the dot and the
// triplet's 3 each add to the quarter's picture.
TEST(NoteValuePictureTest, DrawnSymbolsTellTheValuesApart) {
  const Rect bounds{0, 0, 30, 40};
  qd_test::ScopedGWorld world(bounds);
  ClipRect(&bounds);
  BackColor(whiteColor);
  ForeColor(blackColor);
  auto picture = [&](int32_t index) {
    DrawNoteValuePicture(bounds, index);
    std::vector<bool> pixels;
    for (short v = 0; v < 30; ++v)
      for (short h = 0; h < 40; ++h) pixels.push_back(qd_test::PixelAt(h, v) != qd_test::kWhite);
    return pixels;
  };
  const auto whole = picture(0);
  EXPECT_EQ(qd_test::kWhite, qd_test::PixelAt(20, 23)) << "an open head";
  const auto quarter = picture(6);
  EXPECT_NE(qd_test::kWhite, qd_test::PixelAt(20, 23)) << "a filled head";
  const auto dotted = picture(4);
  const auto triplet = picture(8);
  EXPECT_NE(whole, quarter);
  EXPECT_NE(quarter, dotted);
  EXPECT_NE(quarter, triplet);
  EXPECT_NE(dotted, triplet);
}

// "conmidi" names the controller beside N: when it opens, when N is typed (the idle step sees
// the new number) and when N is stepped with the arrows; a new N chooses target controller N.
TEST_F(TransformDialogTest, ControllerDialogNamesTheControllerBesideItsNumber) {
  static std::vector<std::string> shown;
  static int32_t target = -1;
  shown.clear();
  gTransformController = 1;
  auto name = [](WindowRef w) {
    GetDialogText(w, 16);
    shown.emplace_back(reinterpret_cast<const char*>(gStringBuffer) + 1, gStringBuffer[0]);
  };
  auto expected = [](int32_t n) {
    StringPtr p = GetControllerName(n);
    return std::string(reinterpret_cast<const char*>(p) + 1, p[0]);
  };
  // The program's idle timer serves the dialog's idle step; here the steps do.
  RunItem(kControllerItem, {name, Press(3), Type(6, 7), [](WindowRef) { ServeNibDialogIdle(); }, name,
                            [](WindowRef w) { target = GetDialogRadioChoice(w, 3, 3); },
                            Press(kCancel)});
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ(expected(1), shown[0]);
  EXPECT_EQ(expected(7), shown[1]) << "a typed number shows its name";
  EXPECT_EQ(2, target) << "and chooses controller N";
  EXPECT_EQ(1, gTransformController) << "Cancel keeps the remembered number";
}

// The quantize dialog reaches both groove kinds: the shipped 'GRVE' chosen in its pop-up, or
// the notes of another track named by number; each confirm is one undoable step.
struct GrooveChoiceCase {
  const char* what;
  std::vector<Step> steps;
  uint8_t kind;
  std::vector<uint32_t> ticks;
};

class QuantizeGrooveDialogTest : public TransformDialogTest {
 protected:
  void SetUp() override {
    TransformDialogTest::SetUp();
    MakeSong(2, 480, 4, 4);
    UseTrack(1);  // the groove track: notes on 101 and 1061, looping every 1920 ticks
    SetTrackEvents({{101, 0x90, 42, 50}, {1061, 0x90, 42, 50}});
    WriteU32BE(gCurrentTrack + kTrackTickLength, 1921);
    gCurrentTrack[kTrackFlags] |= kTrackFlag40;
    grooveTrack_ = gCurrentTrack[kTrackNumber];
    UseTrack(0);
    SetTrackEvents({{241, 0x90, 60, 100}, {700, 0x90, 62, 100}, {2161, 0x90, 64, 100}});
    SelectTime(1, 3841);
    InitQuantizeSettings(&gQuantizeSettings);
  }
  std::vector<uint32_t> Ticks() {
    std::vector<uint32_t> ticks;
    for (const Event& e : TrackEvents()) ticks.push_back(e.tick);
    return ticks;
  }
  uint8_t grooveTrack_ = 0;
};

TEST_F(QuantizeGrooveDialogTest, TheChosenGrooveKindPullsTheNotesAndUndoGivesThemBack) {
  std::string before = SavedDocument();
  const int32_t track = grooveTrack_;
  const GrooveChoiceCase cases[] = {
      {"the first shipped groove (swing eighths)",
       {Press(kQuantizeGrooveRadio), Set(kQuantizeGroovePopup, 1), Press(kOk)},
       kQuantizeKindResource, {321, 801, 2241}},
      {"the groove track",
       {Type(kQuantizeTrackField, track), Press(kQuantizeTrackField), Press(kQuantizeTrackRadio), Press(kOk)},
       kQuantizeKindTrack, {101, 1061, 2021}},
  };
  for (const GrooveChoiceCase& c : cases) {
    SCOPED_TRACE(c.what);
    RunItem(kQuantizeItem, c.steps);
    EXPECT_EQ(c.kind, GetQuantizeByte(&gQuantizeSettings, kQuantizeKind));
    EXPECT_EQ(c.ticks, Ticks());
    ASSERT_EQ(noErr, UndoLastEdit());
    EXPECT_EQ(before, SavedDocument());
  }
  EXPECT_EQ(track, GetQuantizeI16(&gQuantizeSettings, kQuantizeGrooveTrack));
  EXPECT_EQ(1, GetQuantizeI16(&gQuantizeSettings, kQuantizeGrooveId));
}

}  // namespace
}  // namespace edit_test

namespace edit_test {
namespace {

class ChannelChangeTest : public EditSongTest {
 protected:
  void SetUp() override {
    EditSongTest::SetUp();
    MakeSong(1, 480, 4, 4);
    UseTrack(0);
  }
};

// Records without a channel keep their status byte; only the selected events change while
// the note view's copy filter takes the selected ones.
TEST_F(ChannelChangeTest, OnlySelectedChannelMessagesTakeTheChannel) {
  std::vector<uint8_t> bytes(14 * 3 + 8 * 2 + 20 + 14, 0);
  uint8_t* p = bytes.data();
  FillLongEvent(p, 100, 0x92, 60, 64, 10);
  FillVariableEvent(p + 14, 110, 20);
  FillShortEvent(p + 34, 120, 0xF2, 1, 2);
  FillShortEvent(p + 42, 130, 0xB3, 7, 100);
  FillLongEvent(p + 50, 140, 0x94, 62, 64, 10);
  FillLongEvent(p + 64, 150, 0x95, 64, 64, 10);
  undo_test::SetTrackEvents(bytes);
  SelectTime(100, 150);
  uint8_t* list = GetCurrentTrackEventsPtr();
  list[50 + kEventFlags] &= uint8_t(~kEventSelected);  // the note at 140 left out
  SetEditContextKind();
  gRememberedChannel = 9;
  std::string before = SavedDocument();
  ASSERT_TRUE(ChangeChannel());
  list = GetCurrentTrackEventsPtr();
  EXPECT_EQ(0x99, list[kEventStatus]);
  EXPECT_EQ(kKindVariable, list[14 + kEventStatus]);
  EXPECT_EQ(0xF2, list[34 + kEventStatus]) << "a system message keeps its status";
  EXPECT_EQ(0xB9, list[42 + kEventStatus]);
  EXPECT_EQ(0x94, list[50 + kEventStatus]) << "an unselected note stays";
  EXPECT_EQ(0x95, list[64 + kEventStatus]) << "the selection end is outside";
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(before, SavedDocument());
}

}  // namespace
}  // namespace edit_test
