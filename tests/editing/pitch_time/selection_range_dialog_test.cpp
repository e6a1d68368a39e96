// The selection-range dialog run from its nib on a 6/8 song at 96 ticks a quarter (an eighth
// is 48 ticks, a bar 288): the start and end typed as bar, beat and tick, the length typed,
// the end or the length typed in samples, the current selection taken back, and what is
// refused or kept in range: an end before the start, a start before the song, a length past
// the last sample, a letter. OK makes the range the time selection and remembers it for the
// next opening; Cancel leaves the selection exactly as it was at opening.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/app_strings.h"
#include "editing/selection_range_dialog.h"
#include "platform/events/key_codes.h"
#include "song/conductor/sample_position.h"
#include "song/events/time_selection.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "tests/editing/round_trips/edit_song_fixture.h"
#include "tests/platform/controls/ui_test_support.h"
#include "tests/shell/dialogs/nib_dialog_script.h"

namespace edit_test {
namespace {

using namespace ui_test;
using nib_steps::kCancel;
using nib_steps::kOk;
using nib_steps::Press;
using nib_steps::Step;
using nib_steps::Type;

enum : int32_t {
  kStartBar = 3, kStartBeat = 4, kStartTick = 5,
  kEndBar = 6, kEndBeat = 7, kEndTick = 8,
  kCurrentSelection = 10,
  kLengthBars = 18, kLengthBeats = 19, kLengthTicks = 20,
  kStartSample = 25, kEndSample = 26, kSampleLength = 27,
};
constexpr uint32_t kEighth = 48, kBar = 6 * kEighth;
// The selection at every opening: bar 1 beat 2 to bar 3 beat 2.
constexpr uint32_t kOpenStart = 1 + kEighth, kOpenEnd = 1 + 2 * kBar + kEighth;

class SelectionRangeDialogTest : public EditSongTest {
 protected:
  void SetUp() override {
    EditSongTest::SetUp();
    ResetDialogState();
    gCurrentNibDialog = nullptr;
    resources_ = std::make_unique<ScopedResources>(zarin_test::ReadWholeFile(ZARIN_SELECTION_RANGE_SOURCE));
    MakeSong(1, 96, 6, 8);
    UseTrack(0);
    gRememberedRange = RememberedRange();
  }
  void TearDown() override {
    resources_.reset();
    gRememberedRange = RememberedRange();
    EditSongTest::TearDown();
  }
  // The dialog opened on the opening selection, the steps run on it; what it answered.
  bool Run(std::vector<Step> steps) {
    SelectTime(kOpenStart, kOpenEnd);
    bool ok = false;
    nib_steps::RunWithSteps(std::move(steps), [&ok] { ok = OpenSelectionRangeDialog(); });
    return ok;
  }
  std::unique_ptr<ScopedResources> resources_;
};

// The selection's sample positions as the dialog shows them: from the song's tempo at the
// selection's rate.
int64_t SampleOf(uint32_t tick) { return TickToSamplePosition(int32_t(tick), gTimeSelection.start.rate); }

TEST_F(SelectionRangeDialogTest, WhatIsTypedBecomesTheSelectionWithinItsLimits) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    uint32_t start, end;  // ticks
  };
  const Case cases[] = {
      {"start and end", {Press(kStartBar), Type(kStartBar, 2), Type(kStartBeat, 2), Type(kStartTick, 10),
                         Press(kEndBar), Type(kEndBar, 4), Type(kEndBeat, 1), Type(kEndTick, 0), Press(kOk)},
       1 + kBar + kEighth + 10, 1 + 3 * kBar},
      {"a length", {Press(kLengthBars), Type(kLengthBars, 1), Type(kLengthBeats, 2), Type(kLengthTicks, 5), Press(kOk)},
       kOpenStart, kOpenStart + kBar + 2 * kEighth + 5},
      {"an end before the start", {Press(kEndBar), Type(kEndBar, 1), Type(kEndBeat, 1), Type(kEndTick, 0), Press(kOk)},
       kOpenStart, kOpenStart},
      {"a start before the song", {Press(kStartBar), Type(kStartBar, 0), Type(kStartBeat, 0), Type(kStartTick, 0), Press(kOk)},
       1, kOpenEnd},
      {"the current selection after edits", {Press(kStartBar), Type(kStartBar, 3), Press(kLengthBars), Type(kLengthBars, 5),
                                             Press(kCurrentSelection), Press(kOk)},
       kOpenStart, kOpenEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gRememberedRange = RememberedRange();
    EXPECT_TRUE(Run(c.steps));
    EXPECT_EQ(c.start, gTimeSelection.start.tick);
    EXPECT_EQ(c.end, gTimeSelection.end.tick);
    EXPECT_EQ(SampleOf(c.start), int64_t(gTimeSelection.start.sample)) << "the samples do not follow the ticks";
    EXPECT_EQ(int64_t(c.start), gRememberedRange.startTick) << "the range is not remembered";
    EXPECT_EQ(int64_t(c.end), gRememberedRange.endTick);
  }
}

// Typed in samples: the end or the length moves the end, never the start; an end before the
// start ends the range at its start; a length past the last sample (0x7fffffff) stops there.
TEST_F(SelectionRangeDialogTest, SamplesTypedMoveTheEndWithinItsLimits) {
  SelectTime(kOpenStart, kOpenEnd);
  const int64_t start = int64_t(gTimeSelection.start.sample), end = int64_t(gTimeSelection.end.sample);
  ASSERT_GT(end, start + 1000);
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int64_t end;  // sample
  };
  const Case cases[] = {
      {"a length", {Press(kSampleLength), Type(kSampleLength, 1000), Press(kOk)}, start + 1000},
      {"an end", {Press(kEndSample), Type(kEndSample, int32_t(end + 777)), Press(kOk)}, end + 777},
      {"an end before the start", {Press(kEndSample), Type(kEndSample, 5), Press(kOk)}, start},
      {"a length past the last sample", {Press(kSampleLength), Type(kSampleLength, "99999999999"), Press(kOk)}, 0x7fffffff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gRememberedRange = RememberedRange();
    EXPECT_TRUE(Run(c.steps));
    EXPECT_EQ(start, int64_t(gTimeSelection.start.sample)) << "the start moved";
    EXPECT_EQ(kOpenStart, gTimeSelection.start.tick) << "the start moved";
    EXPECT_EQ(c.end, int64_t(gTimeSelection.end.sample));
    EXPECT_EQ(SamplePositionToTick(c.end, gTimeSelection.end.rate), gTimeSelection.end.tick) << "the ticks do not follow";
  }
}

// Cancel after edits of every kind leaves the selection as it was at opening, samples and
// all, and the remembered range too; OK's range is what the next opening shows, whatever the
// selection is by then.
TEST_F(SelectionRangeDialogTest, CancelKeepsTheSelectionAndOkIsRememberedForTheNextOpening) {
  SelectTime(kOpenStart, kOpenEnd);
  const TimeSelection before = gTimeSelection;
  gRememberedRange = RememberedRange();
  EXPECT_FALSE(Run({Press(kStartBar), Type(kStartBar, 2), Press(kLengthBars), Type(kLengthBars, 3), Press(kSampleLength),
                    Type(kSampleLength, 10), Press(kEndBar), Press(kCancel)}));
  EXPECT_EQ(before.start.tick, gTimeSelection.start.tick);
  EXPECT_EQ(before.end.tick, gTimeSelection.end.tick);
  EXPECT_EQ(before.start.sample, gTimeSelection.start.sample);
  EXPECT_EQ(before.end.sample, gTimeSelection.end.sample);
  EXPECT_EQ(int64_t(kOpenEnd), gRememberedRange.endTick) << "the opening's selection is what is remembered";

  EXPECT_TRUE(Run({Press(kStartBar), Type(kStartBar, 2), Press(kEndBar), Type(kEndBar, 5), Press(kOk)}));
  int32_t shown[6] = {};
  EXPECT_FALSE(Run({[&shown](WindowRef w) {
                      for (int32_t i = 0; i < 6; ++i) shown[i] = GetDialogNumber(w, kStartBar + i);
                    },
                    Press(kCancel)}));
  EXPECT_EQ((std::vector<int32_t>{2, 2, 0, 5, 2, 0}), std::vector<int32_t>(shown, shown + 6))
      << "the next opening does not show the range OK set";
}

// Only digits go into the fields: a letter typed is refused, the digits around it are taken.
TEST_F(SelectionRangeDialogTest, ALetterTypedIntoAFieldIsRefused) {
  std::string typed;
  EXPECT_TRUE(Run({Press(kLengthTicks), Type(kLengthTicks, ""), [](WindowRef) { PostText("1x2"); },
                   [&typed](WindowRef w) {
                     GetDialogText(w, kLengthTicks);
                     typed = FromPString(gStringBuffer);
                   },
                   Press(kOk)}));
  EXPECT_EQ("12", typed);
  EXPECT_EQ(kOpenStart + 2 * kBar + 12, gTimeSelection.end.tick);
}

}  // namespace
}  // namespace edit_test
