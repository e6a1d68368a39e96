// The "scal" dialog run from its nib on a song, as Transform > Scale Time… opens it: the typed
// ratio (old length : new length, or new : old) scales every event of the selection from its
// start (controllers, bends and programs as well as notes) with a note's length held at
// 65535, the Selection Length button puts the selection's ticks into the old length's field,
// the audio box enables its two choices, OK is one undoable step and Cancel changes nothing.
// In 6/8 at an odd resolution and in 4/4.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editing/transforms/transform_menu.h"
#include "editors/scale_time/scale_time.h"
#include "platform/controls/controls.h"
#include "platform/resources/resource_files.h"
#include "song/undo/undo_exchange.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "tests/editing/round_trips/edit_song_fixture.h"
#include "tests/platform/controls/ui_test_support.h"
#include "tests/shell/dialogs/nib_dialog_script.h"

namespace edit_test {
namespace {

using namespace nib_steps;

constexpr int16_t kScaleTimeItem = 15;
constexpr int32_t kNewToOldRadio = 4, kNumerator = 5, kDenominator = 6, kSelectionLength = 8, kTempoBox = 9;
constexpr int32_t kKeepPitchRadio = 13, kAudioBox = 15;

struct Meter {
  int32_t resolution, numerator, denominator;
};

class ScaleTimeDialogTest : public EditSongTest {
 protected:
  void SetUp() override {
    EditSongTest::SetUp();
    ResetDialogState();
    gCurrentNibDialog = nullptr;
    ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &resources_));
    gTransformMenuHooks.runScaleTimeDialog = OpenScaleTimeDialog;
    gScaleTimeSettings = ScaleTimeSettings{};
  }
  void TearDown() override {
    gTransformMenuHooks.runScaleTimeDialog = nullptr;
    if (resources_ != -1) CloseResFile(resources_);
    EditSongTest::TearDown();
  }
  // A ramp of notes of one track, later ones longer, one too long to double, one at the
  // selection's end; the selection from a bar and a bit to three bars later.
  void MakeRamp(const Meter& m) {
    MakeSong(1, m.resolution, m.numerator, m.denominator);
    UseTrack(0);
    uint32_t bar = uint32_t(m.resolution) * 4 * uint32_t(m.numerator) / uint32_t(m.denominator);
    start_ = 1 + bar + 5;
    end_ = start_ + 3 * bar;
    std::vector<Event> events;
    for (uint32_t i = 0; i < 10; ++i) events.push_back({1 + i * bar / 2, 0x90, uint8_t(50 + i), uint16_t(11 + 37 * i)});
    events.push_back({start_ + 1, 0x90, 70, 40000});
    events.push_back({end_, 0x90, 71, 20});
    // Not notes: a controller, a pitch bend and a program change inside the selection, a
    // controller at its end and one before it.
    events.push_back({start_ + bar / 3, 0xB0, 7, 0});
    events.push_back({start_ + bar + 17, 0xE0, 0, 0});
    events.push_back({start_ + 2 * bar + 1, 0xC0, 12, 0});
    events.push_back({end_, 0xB0, 10, 0});
    events.push_back({start_ - 1, 0xB0, 11, 0});
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
    SetTrackEvents(events);
    events_ = TrackEvents();
    SelectTime(start_, end_);
  }
  std::vector<Event> Scaled(int64_t num, int64_t den) const {
    std::vector<Event> out = events_;
    for (Event& e : out) {
      if (e.tick < start_ || e.tick >= end_) continue;
      e.tick = uint32_t(start_ + (int64_t(e.tick) - start_) * num / den);
      if ((e.status & 0xF0) == 0x90) e.duration = uint16_t(std::clamp<int64_t>(int64_t(e.duration) * num / den, 1, 65535));
    }
    std::stable_sort(out.begin(), out.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
    return out;
  }
  static std::string Text(const std::vector<Event>& events) {
    std::string s;
    for (const Event& e : events)
      s += std::to_string(e.tick) + "/" + std::to_string(e.status) + "/" + std::to_string(e.data1) + "/" + std::to_string(e.duration) + " ";
    return s;
  }
  static void RunItem(std::vector<Step> steps) {
    RunWithSteps(std::move(steps), [] { DoTransformMenuItem(kScaleTimeItem, 0); });
  }
  SInt16 resources_ = -1;
  uint32_t start_ = 0, end_ = 0;
  std::vector<Event> events_;
};

const Meter kMeters[] = {{97, 6, 8}, {480, 4, 4}};

TEST_F(ScaleTimeDialogTest, TheTypedRatioScalesTheSelectionAndUndoGivesItBack) {
  for (const Meter& m : kMeters) {
    SCOPED_TRACE(std::to_string(m.resolution) + " " + std::to_string(m.numerator) + "/" + std::to_string(m.denominator));
    MakeRamp(m);
    gScaleTimeSettings = ScaleTimeSettings{};
    std::string before = SavedDocument();
    // 1 : 2 as old length : new length, the tempo map left alone: twice as long.
    RunItem({Type(kNumerator, 1), Type(kDenominator, 2), Press(kTempoBox), Press(kOk)});
    EXPECT_EQ(Text(Scaled(2, 1)), Text(TrackEvents()));
    EXPECT_EQ(0, gScaleTimeSettings.flags & kScaleRefitsTempo) << "the box's state is remembered";
    ASSERT_EQ(noErr, UndoLastEdit());
    EXPECT_EQ(before, SavedDocument());
  }
}

TEST_F(ScaleTimeDialogTest, TheSelectionLengthIsTheOldLengthAndTheNewOneIsTyped) {
  for (const Meter& m : kMeters) {
    SCOPED_TRACE(std::to_string(m.resolution));
    MakeRamp(m);
    gScaleTimeSettings = ScaleTimeSettings{};
    gScaleTimeSettings.flags &= uint16_t(~kScaleRefitsTempo);
    uint32_t length = end_ - start_;
    int32_t typed = int32_t(length * 2 / 3);
    // New : old, the old length from the button: the new length over the selection's.
    RunItem({Press(kNewToOldRadio), Press(kSelectionLength),
             [length](WindowRef w) { EXPECT_EQ(int32_t(length), GetDialogNumber(w, kDenominator)); },
             Type(kNumerator, typed), Press(kOk)});
    EXPECT_EQ(Text(Scaled(typed, length)), Text(TrackEvents()));
    EXPECT_EQ(typed, gScaleTimeSettings.numerator);
    EXPECT_EQ(int32_t(length), gScaleTimeSettings.denominator);
  }
}

TEST_F(ScaleTimeDialogTest, TheAudioBoxEnablesItsChoicesAndCancelChangesNothing) {
  MakeRamp(kMeters[0]);
  std::string before = SavedDocument();
  auto keepPitchActive = [](WindowRef w) {
    ControlRef c = nullptr;
    EXPECT_EQ(noErr, FindDialogView(w, kKeepPitchRadio, &c));
    return c && IsControlActive(c);
  };
  RunItem({[&](WindowRef w) { EXPECT_TRUE(keepPitchActive(w)); }, Press(kAudioBox),
           [&](WindowRef w) {
             EXPECT_EQ(0, GetDialogViewValue(w, kAudioBox));
             EXPECT_FALSE(keepPitchActive(w)) << "no audio stretch: no choice of how";
           },
           Press(kAudioBox), [&](WindowRef w) { EXPECT_TRUE(keepPitchActive(w)); }, Type(kNumerator, 7),
           Press(kCancel)});
  EXPECT_EQ(before, SavedDocument());
  EXPECT_EQ(1, gScaleTimeSettings.numerator) << "Cancel keeps the remembered ratio";
  EXPECT_EQ(0x16, gScaleTimeSettings.flags);
}

}  // namespace
}  // namespace edit_test
