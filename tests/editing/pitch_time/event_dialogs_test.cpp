// The shift, nudge, transpose, note and program-change dialogs run from their nibs on a song:
// OK changes the saved document and Undo gives it back byte for byte; Cancel changes nothing.
// The record options dialogs change only their own bits, and only on OK.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editing/edit_commands.h"
#include "editing/nudge_amount.h"
#include "editing/transforms/note_event_dialog.h"
#include "editing/transforms/note_map_list.h"
#include "editing/transforms/note_maps.h"
#include "editing/transforms/program_event_dialog.h"
#include "editing/transforms/quantize_dialog.h"
#include "editing/transforms/quantize_settings.h"
#include "editing/transforms/record_option_dialogs.h"
#include "editing/transforms/shift_apply.h"
#include "editing/transforms/shift_dialogs.h"
#include "editing/transforms/transform_menu.h"
#include "editing/transforms/transpose_dialog.h"
#include "editors/key_commands.h"
#include "editors/selection/selection_hooks.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/transport/record_options.h"
#include "sequencer/transport/transport_engine.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "song/conductor/conductor_map.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_exchange.h"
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
using nib_steps::Switch;
using nib_steps::Type;

// Item numbers handed to DoTransformMenuItem to open the transpose and shift dialogs.
enum : int16_t { kTransposeItem = 3, kShiftItem = 7 };
// Item numbers of the note dialog's buttons; the program-change dialog is driven with the same
// kNoteOk and kNoteDelete.
constexpr int32_t kNoteOk = 22, kNoteCancel = 21, kNoteDelete = 19, kNoteDuplicate = 20;

// Each test opens one dialog through Run on a one-track song built in SetUp, then checks the song,
// the remembered globals, or both. Undo is checked against SavedDocument byte for byte.
class EventDialogsTest : public EditSongTest {
 protected:
  // The dialogs remember their last values in globals that outlive a test, so SetUp resets every
  // global a test later reads.
  void SetUp() override {
    EditSongTest::SetUp();
    ResetDialogState();
    gCurrentNibDialog = nullptr;
    // The nib resources come from the text of three dialog source files joined into one
    // ScopedResources. It lives until TearDown, so every dialog opened in a test can find its nib.
    resources_ = std::make_unique<ScopedResources>(zarin_test::ReadWholeFile(ZARIN_PITCH_TIME_DIALOGS_SOURCE) +
                                                   zarin_test::ReadWholeFile(ZARIN_RECORD_OPTION_DIALOGS_SOURCE) +
                                                   zarin_test::ReadWholeFile(ZARIN_QUANTIZE_DIALOG_SOURCE));
    MakeSong(1, 97, 6, 8);
    UseTrack(0);
    // The velocity of the note at 200 carries its flag bit.
    SetTrackEvents({{40, 0x90, 60, 30}, {98, 0x90, 60, 50}, {150, 0xC3, 9, 0}, {200, 0x91, 64, 400}, {389, 0x90, 67, 10}});
    EventAt(3)[kEventData2] = 0x80 | 70;
    // The shift test expects the events at 98, 150 and 200 to move and the ones at 40 and 389 to
    // stay, so this selection covers indices 1 to 3.
    SelectTime(98, 389);
    // Zero shift, the default nudge word, velocity step 3 and an empty transposition are the
    // starting values the tests' expectations assume.
    gLastShiftAmount = 0;
    gNudgeWord = kDefaultNudgeWord;
    gVelocityStep = 3;
    gRepeatTransposition = RepeatTransposition{};
  }
  void TearDown() override {
    // The dialog resources are released before the song fixture is torn down.
    resources_.reset();
    EditSongTest::TearDown();
  }
  // Walks the track from its first event with GetNextSeqEvent, so index must lie within the
  // track's event count; nothing here checks it.
  static uint8_t* EventAt(int32_t index) {
    uint8_t* e = GetCurrentTrackEventsPtr();
    for (int32_t i = 0; i < index; ++i) e = GetNextSeqEvent(e);
    return e;
  }
  // The note and program dialogs are opened by the event's byte offset within the track, not by
  // its index.
  static int32_t OffsetOf(int32_t index) { return int32_t(EventAt(index) - GetCurrentTrackEventsPtr()); }
  // Runs open while the steps act on the dialog in front, one step per timer tick.
  static void Run(const std::function<void()>& open, std::vector<Step> steps) {
    // RunWithSteps takes the steps first and the opener second; this wrapper only swaps the order.
    nib_steps::RunWithSteps(std::move(steps), open);
  }
  std::unique_ptr<ScopedResources> resources_;
};

TEST_F(EventDialogsTest, ShiftBackwardByOneBeatMovesTheSelectionAndIsRemembered) {
  std::string before = SavedDocument();
  Run([] { DoTransformMenuItem(kShiftItem, 0); },
      {Type(kShiftBarField, 0), Type(kShiftBeatField, 1), Type(kShiftTickField, 0), Press(kShiftBackwardRadio), Press(kOk)});
  // Bar 0, beat 1 is tick 49 here; one less gives the 48-tick amount the dialog shifts by. A
  // backward shift stores it as -48.
  int32_t beat = BarBeatTickToTick(0, 1, 0) - 1;
  EXPECT_EQ(48, beat) << "an eighth at 97 ticks a quarter";
  EXPECT_EQ(-beat, gLastShiftAmount);
  std::vector<Event> after = TrackEvents();
  // Only the three selected events move back 48: 98 to 50, 150 to 102, 200 to 152. The notes at 40
  // and 389 stay where they were.
  EXPECT_EQ(40u, after[0].tick);
  EXPECT_EQ(50u, after[1].tick);
  EXPECT_EQ(102u, after[2].tick);
  EXPECT_EQ(152u, after[3].tick);
  EXPECT_EQ(389u, after[4].tick);
  // The time selection moves with the events, so its start goes from 98 to 50.
  EXPECT_EQ(50u, gTimeSelection.start.tick);
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(before, SavedDocument());
}

TEST_F(EventDialogsTest, ShiftShowsTheLastAmountAndCancelChangesNothing) {
  // A negative remembered amount opens the dialog with Earlier chosen. Its magnitude, 48, is shown
  // as a position, amount + 1.
  gLastShiftAmount = -48;
  std::string before = SavedDocument();
  Run([] { DoTransformMenuItem(kShiftItem, 0); },
      {[](WindowRef w) {
         EXPECT_EQ(1, GetDialogViewValue(w, kShiftBackwardRadio)) << "a negative amount shows Earlier";
         EXPECT_EQ(0, GetDialogNumber(w, kShiftBarField));
         EXPECT_EQ(1, GetDialogNumber(w, kShiftBeatField));
         EXPECT_EQ(0, GetDialogNumber(w, kShiftTickField)) << "48 + 1 is the position bar 0, beat 1";
       },
       Type(kShiftTickField, 9), Press(kCancel)});
  // Cancel leaves both the remembered amount and the document as they were, even after a field was
  // typed in.
  EXPECT_EQ(-48, gLastShiftAmount);
  EXPECT_EQ(before, SavedDocument());
}

TEST_F(EventDialogsTest, NudgeStoresTheTypedTicksAndTheKeyStep) {
  Run([] { RunNudgeDialog(); },
      {[](WindowRef w) { EXPECT_EQ(1, GetDialogViewValue(w, kNudgePixelRadio)); },
       [](WindowRef) {
         // Cmd-A selects the focused field's text so that "12" replaces it. The next step checks
         // that typing switched the radio from pixels to ticks.
         PostKey(kVK_ANSI_A, 'a', cmdKey);
         PostText("12");
       },
       [](WindowRef w) { EXPECT_EQ(1, GetDialogViewValue(w, kNudgeTicksRadio)) << "typing the amount chooses ticks"; },
       Type(kNudgeKeyStepField, 9), Press(kOk)});
  EXPECT_EQ(12u, gNudgeWord);
  EXPECT_EQ(9, gVelocityStep);
  // Choosing pixels and then cancelling must not touch the word that OK stored.
  Run([] { RunNudgeDialog(); }, {Press(kNudgePixelRadio), Press(kCancel)});
  EXPECT_EQ(12u, gNudgeWord) << "Cancel keeps the word";
  Run([] { RunNudgeDialog(); }, {Press(kNudgePixelRadio), Press(kOk)});
  // With pixels chosen on OK, the pixel flag is ORed onto the tick count still held in the word:
  // kNudgeOnePixel | 12.
  EXPECT_EQ(kNudgeOnePixel | 12u, gNudgeWord);
}

TEST_F(EventDialogsTest, TransposeToOneNoteAndUndo) {
  std::string before = SavedDocument();
  Run([] { DoTransformMenuItem(kTransposeItem, 0); },
      {Press(5), Type(12, "62"), Press(kOk)});
  // OK remembers the mode, the one-note flag and the target, so the transposition can be repeated.
  EXPECT_EQ(kNoteMapOneNote, gRepeatTransposition.flags & kTransposeModeMask);
  EXPECT_TRUE(gRepeatTransposition.flags & kTransposeOneNote);
  EXPECT_EQ(62, gRepeatTransposition.targetNote);
  std::vector<Event> after = TrackEvents();
  // Only notes inside the selection change. The 60 at 98 and the 64 at 200 both become 62; the
  // notes at 40 and 389 keep 60 and 67.
  EXPECT_EQ(60, after[0].data1);
  EXPECT_EQ(62, after[1].data1);
  EXPECT_EQ(9, after[2].data1) << "a program change keeps its number";
  EXPECT_EQ(62, after[3].data1);
  EXPECT_EQ(67, after[4].data1);
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(before, SavedDocument());
}

TEST_F(EventDialogsTest, TransposeByScaleStepsThroughTheStepScale) {
  // In the major scale, 60 to 64 is two scale steps. Each selected note moves two steps, so C 60
  // goes to E 64 and E 64 goes to G 67.
  gTransposeChoices.stepScale = 3;  // major
  Run([] { DoTransformMenuItem(kTransposeItem, 0); },
      {Press(3), Type(kTranspSourceField, "60"), Type(kTranspTargetField, "64"), Press(kOk)});
  std::vector<Event> after = TrackEvents();
  EXPECT_EQ(64, after[1].data1) << "C two steps up";
  EXPECT_EQ(67, after[3].data1) << "E two steps up";
}

// With the snap box an off-scale note goes to the step scale before it moves: E in C minor
// pentatonic lies as near E flat as F and goes down, so one step up gives F, not F sharp.
TEST_F(EventDialogsTest, TransposeSnapsOffScaleNotesWhenTheBoxIsOn) {
  gTransposeChoices.stepScale = 11;  // minor pentatonic: C E flat F G B flat
  // The flags are cleared so the snap box starts off, and the one Press turns it on.
  gRepeatTransposition.flags = 0;
  Run([] { DoTransformMenuItem(kTransposeItem, 0); },
      {Press(3), Type(kTranspSourceField, "60"), Type(kTranspTargetField, "63"), Press(kTranspSnapBox),
       Press(kOk)});
  std::vector<Event> after = TrackEvents();
  EXPECT_EQ(63, after[1].data1) << "C one step up";
  EXPECT_EQ(65, after[3].data1) << "E snapped to E flat, one step up";
  EXPECT_TRUE(gRepeatTransposition.flags & kTransposeSnapBox) << "the box is remembered";
  EXPECT_FALSE(gRepeatTransposition.flags & kTransposeSnapToScale) << "the snap lasts for the apply";
}

// The note map list follows the values typed while the dialog is open (its scroll bar spans the
// rows it cannot show), but only OK stores them.
TEST_F(EventDialogsTest, TransposeMapListPreviewsTheMapAndCancelStoresNothing) {
  // Static so the captureless step lambdas can write them for the checks made after Run returns.
  static int32_t scrollMax = -1;
  static int32_t visible = -1;
  const RepeatTransposition before = gRepeatTransposition;
  Run([] { DoTransformMenuItem(kTransposeItem, 0); },
      {[](WindowRef w) {
         ControlRef bar = nullptr, view = nullptr;
         ASSERT_EQ(noErr, FindDialogView(w, kTranspNoteMapScroll, &bar));
         ASSERT_EQ(noErr, FindDialogView(w, kTranspNoteMap, &view));
         Rect r;
         GetControlBounds(view, &r);
         visible = CountVisibleMapRows(r);
         scrollMax = GetControl32BitMaximum(bar);
       },
       Press(5), Type(kTranspOneNoteField, "62"), [](WindowRef) { ServeNibDialogIdle(); },
       Press(kCancel)});
  // The list has 128 rows, one per note, so the scroll range is 128 minus the rows that fit. For
  // example, 16 visible rows give a maximum of 112.
  EXPECT_EQ(128 - visible, scrollMax);
  // Cancel stores nothing: the remembered flags and target, and the note at 98, are unchanged even
  // though the list previewed a one-note map.
  EXPECT_EQ(before.flags, gRepeatTransposition.flags);
  EXPECT_EQ(before.targetNote, gRepeatTransposition.targetNote);
  EXPECT_EQ(60, TrackEvents()[1].data1);
}

// A row of the list edited (what a drag on it does): the dialog uses the map it showed, with
// that row's new target, as it is: notes one step up in the scale, E (64) to F sharp (66) as
// edited. Cancel drops the edit.
TEST_F(EventDialogsTest, AnEditedRowOfTheMapListIsApplied) {
  gTransposeChoices.stepScale = 3;  // major
  const std::vector<Event> before = TrackEvents();
  Run([] { DoTransformMenuItem(kTransposeItem, 0); },
      {Press(3), Type(kTranspSourceField, "60"), Type(kTranspTargetField, "62"),
       [](WindowRef w) { SetNoteMapRowTarget(w, 67, 40); }, Press(kCancel)});
  EXPECT_EQ(before[3].data1, TrackEvents()[3].data1) << "Cancel applied nothing";
  Run([] { DoTransformMenuItem(kTransposeItem, 0); },
      {Press(3), Type(kTranspSourceField, "60"), Type(kTranspTargetField, "62"),
       [](WindowRef w) {
         // After a row is edited by hand, the dialog switches to keeping the map as shown rather
         // than rebuilding it from the fields.
         SetNoteMapRowTarget(w, 64, 66);
         EXPECT_EQ(1, GetDialogViewValue(w, kTranspKeepRadio)) << "the dialog uses the map as it is";
       },
       Press(kOk)});
  std::vector<Event> after = TrackEvents();
  EXPECT_EQ(62, after[1].data1) << "C one step up, as the dialog showed it";
  EXPECT_EQ(66, after[3].data1) << "E as its row was edited";
  EXPECT_NE(40, gNoteMap[67]) << "the cancelled edit is not in the map";
}

TEST_F(EventDialogsTest, NoteDialogWritesTheFieldsBackKeepingTheVelocityFlag) {
  std::string before = SavedDocument();
  int32_t offset = OffsetOf(3);
  Run([offset] { CallOpenNoteEventDialog(offset); },
      {[](WindowRef w) {
         // The field shows only the low seven bits of the velocity byte, and channel 2 for the low
         // nibble 1 of status 0x91.
         EXPECT_EQ(70, GetDialogNumber(w, kNoteVelocityField)) << "the low seven bits";
         EXPECT_EQ(2, GetDialogNumber(w, kNoteChannelField));
       },
       Type(kNoteVelocityField, 100), Type(kNotePitchField, "62"), Type(kNoteBarField, "1.5"), Press(kNoteOk)});
  std::vector<Event> after = TrackEvents();
  ASSERT_EQ(5u, after.size());
  // "1.5" in the bar field is taken as halfway into the first bar, the tick of bar 0, beat 3 in
  // BarBeatTickToTick's terms.
  uint32_t halfBar = uint32_t(BarBeatTickToTick(0, 3, 0));
  bool found = false;
  // The moved note may land at another index, so the loop finds it by its new time rather than by
  // position.
  for (int32_t i = 0; i < 5; ++i) {
    const uint8_t* e = EventAt(i);
    if (SeqEventTime(e) != halfBar) continue;
    found = true;
    EXPECT_EQ(0x91, e[kEventStatus]);
    EXPECT_EQ(62, e[kEventData1]);
    // Only the low seven bits take the typed 100; the flag bit set in SetUp is kept.
    EXPECT_EQ(0x80 | 100, e[kEventData2]) << "the flag bit stays";
    EXPECT_EQ(400, GetNoteDuration(e));
  }
  EXPECT_TRUE(found) << "the note moved to bar 1.5 (tick " << halfBar << ")";
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(before, SavedDocument());
}

TEST_F(EventDialogsTest, NoteDialogDeleteDuplicateAndCancel) {
  std::string before = SavedDocument();
  Run([] { CallOpenNoteEventDialog(OffsetOf(1)); }, {Type(kNoteVelocityField, 5), Press(kNoteCancel)});
  EXPECT_EQ(before, SavedDocument());

  Run([] { CallOpenNoteEventDialog(OffsetOf(1)); }, {Press(kNoteDelete)});
  // Deleting the note at 98 leaves four events, so index 1 is now the program change at 150.
  EXPECT_EQ(4u, TrackEvents().size());
  EXPECT_EQ(150u, TrackEvents()[1].tick);
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(before, SavedDocument());

  Run([] { CallOpenNoteEventDialog(OffsetOf(1)); }, {Type(kNoteLengthTicksField, 7), Press(kNoteDuplicate)});
  std::vector<Event> after = TrackEvents();
  ASSERT_EQ(6u, after.size());
  EXPECT_EQ(98u, after[1].tick);
  EXPECT_EQ(98u, after[2].tick);
  EXPECT_EQ(50u, after[1].duration);
  // The copy keeps 48 of the original 50-tick length and takes the typed 7 as its tick part. The
  // original keeps its 50.
  EXPECT_EQ(48u + 7u, after[2].duration) << "the copy has the typed length";
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(before, SavedDocument());
}

TEST_F(EventDialogsTest, ProgramDialogEditsAreUndoable) {
  std::string before = SavedDocument();
  Run([] { OpenProgramEventDialog(OffsetOf(2)); },
      {[](WindowRef w) {
         EXPECT_EQ(9, GetDialogNumber(w, kProgramNumberField));
         // The channel field shows the low nibble plus one: 0xC3 gives 4. Typing 16 later writes
         // nibble F, so the status becomes 0xCF.
         EXPECT_EQ(4, GetDialogNumber(w, kProgramChannelField));
       },
       Type(kProgramNumberField, 21), Type(kProgramChannelField, 16), Press(kNoteOk)});
  std::vector<Event> after = TrackEvents();
  EXPECT_EQ(0xCF, after[2].status);
  EXPECT_EQ(21, after[2].data1);
  EXPECT_EQ(150u, after[2].tick);
  ASSERT_EQ(noErr, UndoLastEdit()) << "the program change's edit is an undo step";
  EXPECT_EQ(before, SavedDocument());

  Run([] { OpenProgramEventDialog(OffsetOf(2)); }, {Press(kNoteDelete)});
  EXPECT_EQ(4u, TrackEvents().size());
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(before, SavedDocument());
}

// Every box of the filter toggled: the edited bits (0-8, 10, 16) flip, the recorder's state
// bits and the rest of the word stay; Cancel keeps the word.
TEST_F(EventDialogsTest, RecordFilterOkFlipsOnlyItsBitsAndCancelKeepsTheWord) {
  const uint32_t saved = gMidiInputFlags;
  // Beyond the defaults, the word holds a bit the dialog does not own and a recorder state bit.
  // Both must come through OK and Cancel unchanged.
  const uint32_t start = kInputDefaultFlags | 0x80000000u | 0x1000;  // a foreign bit and a state bit
  std::vector<Step> toggleAll;
  // One press per box, from the first class box through the spare option box, toggles every filter
  // bit once.
  for (int32_t box = kRfilterFirstClassBox; box <= kRfilterSpareOptionBox; ++box) toggleAll.push_back(Press(box));
  gMidiInputFlags = start;
  std::vector<Step> cancel = toggleAll;
  cancel.push_back(Press(kCancel));
  Run([] { RunRfilterDialog(); }, cancel);
  EXPECT_EQ(start, gMidiInputFlags);
  // The first step checks the boxes as opened from start, before the toggles run.
  toggleAll.insert(toggleAll.begin(), [](WindowRef w) {
    EXPECT_EQ(1, GetDialogViewValue(w, kRfilterFirstClassBox)) << "notes";
    EXPECT_EQ(0, GetDialogViewValue(w, kRfilterFirstClassBox + 6)) << "tempo from clock";
    EXPECT_EQ(1, GetDialogViewValue(w, kRfilterSpareOptionBox)) << "bit 16";
  });
  toggleAll.push_back(Press(kOk));
  Run([] { RunRfilterDialog(); }, toggleAll);
  // Every filter bit flips and nothing else does, hence an XOR with kInputFilterBits.
  EXPECT_EQ(start ^ kInputFilterBits, gMidiInputFlags);
  // gMidiInputFlags is global, so the test puts back the value it found.
  gMidiInputFlags = saved;
}

TEST_F(EventDialogsTest, RecordPassOkStoresItsChoicesAndCancelChangesNothing) {
  gRecordOptions = kRecordOptionReplace | kRecordOptionNoPlay;
  // 60 is above RecordPassCountLimit, and the dialog shows the clamped count. Cancel still leaves
  // 60 stored.
  gRecordPassCount = 60;  // more than the song leaves room for
  gCountInBars = 1;
  gRecordCountInBars = 0;
  gRecordQuantizeOptions = 0;
  const int32_t limit = RecordPassCountLimit();
  Run([] { RunRpsetDialog(); },
      {[limit](WindowRef w) {
         EXPECT_EQ(1, GetDialogViewValue(w, kRpsetReplaceRadio));
         EXPECT_EQ(limit, GetDialogNumber(w, kRpsetPassCountField)) << "the count is shown within the room left";
       },
       Press(kRpsetClickRadio), Press(kRpsetCycleBox), Press(kCancel)});
  EXPECT_EQ(kRecordOptionReplace | kRecordOptionNoPlay, gRecordOptions);
  EXPECT_EQ(60, gRecordPassCount);

  Run([] { RunRpsetDialog(); },
      {Press(kRpsetClickRadio), Press(kRpsetWaitForNoteRadio), Press(kRpsetNoSnapshotRadio), Press(kRpsetCycleBox),
       Press(kRpsetQuantizeBox), Type(kRpsetCountInField, 40), Type(kRpsetRecordCountInField, 3),
       Type(kRpsetPassCountField, 4), Press(kOk)});
  EXPECT_EQ(kRecordOptionClick | kRecordOptionNoSnapshot | kRecordOptionCycle | kRecordOptionNoPlay |
                kRecordOptionWaitForNote,
            gRecordOptions)
      << "the no-play bit is not the dialog's";
  // The 40 typed for the count-in is stored as 15.
  EXPECT_EQ(15, gCountInBars) << "clamped to 15";
  EXPECT_EQ(3, gRecordCountInBars);
  EXPECT_EQ(4, gRecordPassCount);
  EXPECT_EQ(kRecordQuantizeInput, gRecordQuantizeOptions);
  // These record globals are not reset by SetUp, so the test clears them itself.
  gRecordOptions = 0;
  gRecordPassCount = kDefaultRecordPassCount;
  gCountInBars = gRecordCountInBars = gRecordQuantizeOptions = 0;
}

// The quantize button edits the input-quantize settings (never the Transform menu's) and
// turns quantizing while recording on.
TEST_F(EventDialogsTest, RecordPassQuantizeButtonEditsTheInputSettings) {
  // The input settings start from their defaults, and a copy of the Transform menu's settings is
  // kept to show they are never written.
  InitQuantizeSettings(&gInputQuantizeSettings);
  QuantizeSettings before = gQuantizeSettings;
  gRecordQuantizeOptions = 0;
  // Switch(kRpsetQuantizeCommand) enters the quantize dialog and Switch(kOk) closes it back to the
  // record pass dialog. The following step checks that the quantize box is now on, before the
  // final OK.
  Run([] { RunRpsetDialog(); },
      {Switch(kRpsetQuantizeCommand), Type(kQuantizeStrengthField, 55), Switch(kOk),
       [](WindowRef w) { EXPECT_EQ(1, GetDialogViewValue(w, kRpsetQuantizeBox)); }, Press(kOk)});
  EXPECT_EQ(55, GetQuantizeI16(&gInputQuantizeSettings, kQuantizeTimingStrength));
  // Only the input-quantize settings took the strength of 55; the Transform menu's settings
  // compare equal to the copy byte for byte.
  EXPECT_EQ(0, std::memcmp(before.bytes, gQuantizeSettings.bytes, kQuantizeSettingsSize));
  EXPECT_EQ(kRecordQuantizeInput, gRecordQuantizeOptions);
  InitQuantizeSettings(&gInputQuantizeSettings);
  gRecordQuantizeOptions = 0;
}

}  // namespace
}  // namespace edit_test
