// Paste, Merge and Duplicate: a clipboard copied from a song in memory pasted into its tracks,
// the repeats and the per-note step, the mapping of clipboard tracks to destination tracks,
// the paste into lanes and the conductor map, the check of pasted sequence references, and
// the undo of a paste.
#include <cstdlib>
#include <cstring>

#include "editing/event_filters.h"
#include "editing/transforms/note_maps.h"
#include "song/model/track_drum_map.h"
#include "song/model/track_length.h"
#include "editing/edit_commands.h"
#include "editing/edit_window_hooks.h"
#include "editing/insert_remove_time.h"
#include "editing/event_list_range_copy.h"
#include "editing/clipboard/lane_paste.h"
#include "editing/clipboard/paste.h"
#include "editing/clipboard/paste_events.h"
#include "editing/time_range_clear.h"
#include "platform/events/host_input.h"
#include "platform/events/key_codes.h"
#include "base/error_report_hooks.h"
#include "toolkit/windows/editor_panes.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/instruments/plugin_hooks.h"
#include "song/undo/undo_exchange.h"
#include "tests/editing/clipboard/clipboard_fixture.h"

using clip_test::Ev;
using clip_test::Note;
using clip_test::Reference;

namespace {

// Counts the caution alerts that the code under test raises through the hook. SetUp resets it, and
// tests that loop over cases reset it again before each case.
int gReports = 0;

// Adds two things to the clipboard fixture: an alert hook that counts alerts instead of showing
// them, and a teardown that clears the modifier keys and the view mode that some tests set.
class PasteFixture : public ClipboardFixture {
 protected:
  void SetUp() override {
    ClipboardFixture::SetUp();
    gReports = 0;
    // Answers every caution alert with 1, so code that asks the user goes on without a dialog.
    // Each call adds one to gReports.
    gErrorReportHooks.showCautionAlert = [](int16_t) -> int16_t {
      ++gReports;
      return 1;
    };
  }
  void TearDown() override {
    // Releases any modifier posted by a test, such as the option key in
    // PasteWithOptionOpensAGapFirst, even when that test stopped before its own release.
    PostHostModifiersEvent(0);
    gCurrentViewMode = 0;
    ClipboardFixture::TearDown();
  }

  // Track to, with only it selected, takes the clipboard at start (the selection start..end).
  OSErr PasteAt(int32_t to, uint32_t start, uint32_t end, bool merge = false, bool repeat = false) {
    // The paste reads both the track selection and gTimeSelection, so both are set here right
    // before the call.
    SelectOnly(to);
    SetTimeRange(start, end);
    // The arguments are repeat, merge and undo kind. Undo kind 0 pastes without an undo step, so
    // no test using this helper can undo its paste.
    return PasteFromClipboard(repeat, merge, 0, nullptr);
  }
};

// One row of the paste table. Options go to gPasteOptions and count goes to gPasteRepeatCount.
// Destination is track 2 before the paste and expected is track 2 after it.
struct PasteCase {
  const char* name;
  uint8_t options;
  uint32_t count;       // gPasteRepeatCount
  bool repeat;
  bool merge;
  uint32_t start, end;  // the destination selection
  std::vector<Ev> destination;
  std::vector<Ev> expected;
};

// The clipboard of every case: track 1's range 1000..1096.
const std::vector<Ev> kSource = {Note(990, 40, 48), Note(1000, 96, 60, 100), {1070, 0xB0, 7, 90},
                                 Note(1090, 30, 64, 50), Note(1096, 10, 72)};

// Lets the test framework name a failing case by its name field instead of dumping the struct's
// bytes.
void PrintTo(const PasteCase& c, std::ostream* out) { *out << c.name; }

class PasteTableTest : public PasteFixture, public ::testing::WithParamInterface<PasteCase> {};

// Every case copies kSource's range 1000..1096 from track 1 and pastes it into track 2. The last
// expectation checks that the copy left track 1 as it was. The note at 1096 is never pasted, so
// the range's end is exclusive.
TEST_P(PasteTableTest, PastesTheClipboardRangeAsExpected) {
  const PasteCase& c = GetParam();
  gPasteOptions = c.options;
  SetEvents(1, kSource);
  Copy(1, 1000, 1096);
  ASSERT_NE(nullptr, GetClipboardRecord());
  SetEvents(2, c.destination);
  gPasteRepeatCount = c.count;
  // With the source note left as the fixture sets it, the transposing case expects a shift of +2:
  // 60 becomes 62 and 64 becomes 66. The non-repeating case shows that no transposition happens
  // without repeat.
  gRepeatTransposition.targetNote = 62;  // +2 when transposing
  EXPECT_EQ(noErr, PasteAt(2, c.start, c.end, c.merge, c.repeat));
  EXPECT_EQ(c.expected, EventsOf(2));
  EXPECT_EQ(kSource, EventsOf(1));
}

// kFill and kToEnd put a repeat mode into the bits above kPasteRepeatModeShift. Mode 1 fills the
// selection and mode 2 runs to the song end.
constexpr uint8_t kNoSplit = kPasteNoSplit;
constexpr uint8_t kFill = kPasteNoSplit | (1 << kPasteRepeatModeShift);
constexpr uint8_t kToEnd = kPasteNoSplit | (2 << kPasteRepeatModeShift);

// Worked numbers: Note(1090, 30) keeps 30 ticks in a plain paste but is cut to 6 (1096 - 1090) at
// the end of a repeat. Without kPasteNoSplit, Note(990, 40) is split at the range start and
// becomes Note(2000, 30), since 990 + 40 - 1000 = 30. In RepeatToTheSongEnd the last copy at 3946
// keeps 54 ticks, so the paste stops at 4000.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasteTableTest,
    ::testing::Values(
        PasteCase{"OneCopyIntoAnEmptyTrack", kNoSplit, 1, false, false, 2000, 2000, {},
                  {Note(2000, 96, 60, 100), {2070, 0xB0, 7, 90}, Note(2090, 30, 64, 50)}},
        // The per-note step of a repeat cuts the last note at the end of the copies.
        PasteCase{"RepeatByTheInitialCountPastesOnce", kNoSplit, 1, true, false, 2000, 2000, {},
                  {Note(2000, 96, 60, 100), {2070, 0xB0, 7, 90}, Note(2090, 6, 64, 50)}},
        PasteCase{"RepeatByCountTwoCutsTheLastNoteAtTheEnd", kNoSplit, 2, true, false, 2000, 2000, {},
                  {Note(2000, 96, 60, 100), {2070, 0xB0, 7, 90}, Note(2090, 30, 64, 50),
                   Note(2096, 96, 60, 100), {2166, 0xB0, 7, 90}, Note(2186, 6, 64, 50)}},
        // 250 ticks: copies at S and S + 96 and a last one of 58 ticks.
        PasteCase{"RepeatFillsTheSelection", kFill, 1, true, false, 2000, 2250, {},
                  {Note(2000, 96, 60, 100), {2070, 0xB0, 7, 90}, Note(2090, 30, 64, 50),
                   Note(2096, 96, 60, 100), {2166, 0xB0, 7, 90}, Note(2186, 30, 64, 50),
                   Note(2192, 58, 60, 100)}},
        PasteCase{"RepeatToTheSongEnd", kToEnd, 1, true, false, 3850, 3850, {},
                  {Note(3850, 96, 60, 100), {3920, 0xB0, 7, 90}, Note(3940, 30, 64, 50),
                   Note(3946, 54, 60, 100)}},
        PasteCase{"RepeatTransposesEveryCopyByTheSameInterval", kNoSplit | kPasteTranspose, 2, true, false,
                  2000, 2000, {},
                  {Note(2000, 96, 62, 100), {2070, 0xB0, 7, 90}, Note(2090, 30, 66, 50),
                   Note(2096, 96, 62, 100), {2166, 0xB0, 7, 90}, Note(2186, 6, 66, 50)}},
        PasteCase{"TransposeOnlyWhenRepeating", kNoSplit | kPasteTranspose, 1, false, false, 2000, 2000, {},
                  {Note(2000, 96, 60, 100), {2070, 0xB0, 7, 90}, Note(2090, 30, 64, 50)}},
        PasteCase{"MergeKeepsWhatTheDestinationHeld", kNoSplit, 1, false, true, 2000, 2000,
                  {Note(2000, 10, 40), Note(2050, 10, 41)},
                  {Note(2000, 10, 40), Note(2000, 96, 60, 100), Note(2050, 10, 41), {2070, 0xB0, 7, 90},
                   Note(2090, 30, 64, 50)}},
        PasteCase{"SplitNotesComeFromTheRangeStart", 0, 1, false, false, 2000, 2000, {},
                  {Note(2000, 30, 48), Note(2000, 96, 60, 100), {2070, 0xB0, 7, 90}, Note(2090, 6, 64, 50)}},
        // The pasted records take the place of the range's records, whatever their sizes.
        PasteCase{"ReplaceRecordsOfTheSameSize", kNoSplit, 1, false, false, 2000, 2000,
                  {Note(1990, 5), Note(2000, 5, 40), {2010, 0xB0, 7, 1}, Note(2020, 5, 41), Note(2200, 5)},
                  {Note(1990, 5), Note(2000, 96, 60, 100), {2070, 0xB0, 7, 90}, Note(2090, 30, 64, 50),
                   Note(2200, 5)}},
        PasteCase{"ReplaceMoreRecords", kNoSplit, 1, false, false, 2000, 2000,
                  {Note(1990, 5), Note(2000, 5, 40), {2010, 0xB0, 7, 1}, Note(2020, 5, 41), Note(2030, 5, 42),
                   {2095, 0xE0, 0, 64}, {2096, 0xB0, 7, 2}},
                  {Note(1990, 5), Note(2000, 96, 60, 100), {2070, 0xB0, 7, 90}, Note(2090, 30, 64, 50),
                   {2096, 0xB0, 7, 2}}},
        PasteCase{"ReplaceFewerRecords", kNoSplit, 1, false, false, 2000, 2000,
                  {Note(1990, 5), {2050, 0xB0, 7, 1}, Note(2200, 5)},
                  {Note(1990, 5), Note(2000, 96, 60, 100), {2070, 0xB0, 7, 90}, Note(2090, 30, 64, 50),
                   Note(2200, 5)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Setting the clipboard's end tick to its start gives a range of zero ticks. The fill repeat must
// then stop after one empty copy, leaving track 2 empty, rather than keep stepping by nothing.
TEST_F(PasteFixture, ARepeatOfAnEmptyRangeEndsAfterOneCopy) {
  SetEvents(1, {Note(1000, 10)});
  Copy(1, 1000, 1096);
  EventClipboardView(GetClipboardRecord()).SetEndTick(1000);  // an empty clipboard range
  gPasteOptions = kFill;
  EXPECT_EQ(noErr, PasteAt(2, 2000, 2250, false, true));
  EXPECT_EQ(std::vector<Ev>{}, EventsOf(2));
}

// Zeroing the rates and samples leaves the selection with ticks only. A fill over 200 ticks with a
// 100-tick clipboard then gives copies at 2000 and 2100.
TEST_F(PasteFixture, ARepeatRunsInTicksWhenTheSelectionHasNoSampleRate) {
  SetEvents(1, {Note(1000, 10)});
  Copy(1, 1000, 1100);
  gPasteOptions = kFill;
  SelectOnly(2);
  SetTimeRange(2000, 2200);
  gTimeSelection.start.rate = gTimeSelection.end.rate = 0.0f;
  gTimeSelection.start.sample = gTimeSelection.end.sample = 0;
  EXPECT_EQ(noErr, PasteFromClipboard(1, 0, 0, nullptr));
  EXPECT_EQ((std::vector<Ev>{Note(2000, 10), Note(2100, 10)}), EventsOf(2));
}

// Track n holds pitch 40 + n at 1000 + n, so each pasted note shows which clipboard track it came
// from. Pasting with slot 46 selected maps clipboard track 0 to 46 and track 1 to 47. The track
// count grows by two, and no new track may get a number at or above kMaxTrackNumbers.
TEST_F(PasteFixture, ClipboardTracksWhoseDestinationLiesPastTheLastTrackAreLeftOut) {
  for (int n = 0; n < kTracks; ++n) SetEvents(n, {Note(1000 + n, 10, uint8_t(40 + n))});
  undo_test::SelectAllTracks();
  SetTimeRange(1000, 1100);
  CopyToClipboard(0, 2);
  ASSERT_NE(nullptr, GetClipboardRecord());
  SelectSong(song_);
  ClearTrackSelectionMask();
  SelectTrackSlot(46);
  RecomputeSelectionBounds(gTrackSelection, false);
  SetTimeRange(2000, 2000);
  EXPECT_EQ(noErr, PasteFromClipboard(0, 0, 0, nullptr));
  EXPECT_EQ(std::vector<Ev>{Note(2000, 10, 40)}, EventsOf(46));
  EXPECT_EQ(std::vector<Ev>{Note(2001, 10, 41)}, EventsOf(47));
  EXPECT_EQ(kTracks + 2, GetSongTrackCount());
  for (int32_t i = 0; i < GetSongTrackCount(); ++i) {
    const uint8_t* entry = GetTrackEntryAt(i);
    ASSERT_NE(nullptr, entry);
    EXPECT_LT(entry[kTrackNumber], kMaxTrackNumbers);
  }
}

// A record that the clear leaves at the paste point (the copy filter takes notes only) keeps
// its place ahead of the pasted records, behind which the insert puts them.
TEST_F(PasteFixture, ARecordTheClearLeavesAtThePastePointStaysAheadOfThePaste) {
  gPasteOptions = kPasteNoSplit;
  SetEvents(1, kSource);
  Copy(1, 1000, 1096);
  SetEvents(2, {Note(2000, 5, 40), {2000, 0xB0, 7, 1}, Note(2050, 5, 41), Note(2200, 5)});
  // With a copy filter that passes notes only, the clear before the paste removes notes only, so
  // the controller at 2000 survives. The filter is reset right after the paste so later tests run
  // without it.
  gCopyFilterProc = NoteOnFilter;
  EXPECT_EQ(noErr, PasteAt(2, 2000, 2000));
  gCopyFilterProc = nullptr;
  EXPECT_EQ((std::vector<Ev>{{2000, 0xB0, 7, 1}, Note(2000, 96, 60, 100), {2070, 0xB0, 7, 90},
                             Note(2090, 30, 64, 50), Note(2200, 5)}),
            EventsOf(2));
}

// A repeated paste transposes by target - source semitones with the chromatic flag, else by
// the steps of the transpose settings' step scale from the source note to the target note;
// the snap flag puts an off-scale note onto the scale first.
TEST_F(PasteFixture, ARepeatTransposesByScaleStepsUnlessChromatic) {
  // Source notes 60, 64, 62 and 61 go to 64, 67, 65 and 65 in C major: two scale steps each, with
  // C sharp taken as its neighbour's step. Chromatic adds 4 semitones each. Snapping moves 61 to C
  // first, so it lands on E (64).
  const struct {
    const char* name;
    uint16_t flags;
    std::vector<uint8_t> pitches;  // of the notes at 2000, 2010, 2020, 2030
  } cases[] = {
      {"two steps of C major", 0, {64, 67, 65, 65}},
      {"four semitones", kTransposeChromatic, {64, 68, 66, 65}},
      {"two steps, the C sharp snapped to C first", kTransposeSnapToScale, {64, 67, 65, 64}},
  };
  // gTransposeChoices and gRepeatTransposition are globals shared with other tests, so they are
  // saved here and put back after the loop.
  TransposeChoices keptChoices = gTransposeChoices;
  gTransposeChoices.stepScale = 3;  // major
  gTransposeChoices.stepKey = 1;    // C
  for (const auto& c : cases) {
    gPasteOptions = kPasteNoSplit | kPasteTranspose;
    SetEvents(1, {Note(1000, 5, 60), Note(1010, 5, 64), Note(1020, 5, 62), Note(1030, 5, 61)});
    Copy(1, 1000, 1040);
    SetEvents(2, {});
    gPasteRepeatCount = 1;
    gRepeatTransposition = RepeatTransposition{60, 64, c.flags};
    EXPECT_EQ(noErr, PasteAt(2, 2000, 2000, false, true));
    std::vector<uint8_t> pitches;
    for (const Ev& e : EventsOf(2)) pitches.push_back(e.d1);
    EXPECT_EQ(c.pitches, pitches) << c.name;
  }
  gTransposeChoices = keptChoices;
  gRepeatTransposition = RepeatTransposition();
  gPasteOptions = kPasteNoSplit;
}

// On a track with a drum map every pasted note gets a row: a note without one takes the next
// row (the map marks rows added), a note with one keeps it.
TEST_F(PasteFixture, PastedNotesGetRowsInTheDestinationsDrumMap) {
  // The controller at 1005 gets no row. Notes 36 and 42 have none in the one-row map, so they take
  // rows 2 and 3 in the order they are pasted. Note 38 keeps row 1.
  SetEvents(1, {Note(1000, 5, 36), {1005, 0xB0, 7, 1}, Note(1010, 5, 42), Note(1020, 5, 38)});
  Copy(1, 1000, 1040);
  SetEvents(2, {});
  // Layout of the map: the row count is at kDrumMapRowCount, the note of row r (rows from 1) is at
  // kDrumMapNoteOfRow + r, and the row of a note is at kDrumMapRowOfNote + note.
  Handle map = NewHandleClear(kDrumMapMinimumSize);
  ASSERT_TRUE(map);
  uint8_t* m = reinterpret_cast<uint8_t*>(HandleData(map));
  m[kDrumMapRowCount] = 1;
  m[kDrumMapNoteOfRow + 1] = 38;
  m[kDrumMapRowOfNote + 38] = 1;
  WriteU32BE(gCurrentTrack + kTrackDrumData, map.id);
  EXPECT_EQ(noErr, PasteAt(2, 2000, 2000));
  SelectTrackWithNumber(2);
  // The map is looked up again through the id the track stores, so the checks read the map that
  // the track holds after the paste, not the earlier pointer.
  m = reinterpret_cast<uint8_t*>(HandleData(Handle(ReadU32BE(gCurrentTrack + kTrackDrumData))));
  EXPECT_EQ(3, m[kDrumMapRowCount]);
  EXPECT_EQ((std::vector<uint8_t>{38, 36, 42}),
            (std::vector<uint8_t>{m[kDrumMapNoteOfRow + 1], m[kDrumMapNoteOfRow + 2], m[kDrumMapNoteOfRow + 3]}));
  EXPECT_EQ((std::vector<uint8_t>{2, 1, 3}),
            (std::vector<uint8_t>{m[kDrumMapRowOfNote + 36], m[kDrumMapRowOfNote + 38], m[kDrumMapRowOfNote + 42]}));
  EXPECT_TRUE(m[kDrumMapFlags] & kDrumMapRowsAdded);
}

// The clipboard is 96 ticks long (500..596). A merge at 1000 puts the pasted note behind the
// destination's note at the same tick. A replace clears 1000..1096: the notes at 1000, 1050 and
// 1095 go, and the note at 1096 stays because it lies at the range's end.
TEST_F(PasteFixture, PasteReplacesTheDestinationRangeAndMergeKeepsIt) {
  const std::vector<Ev> existing = {Note(1000, 20, 50), Note(1050, 20, 51), Note(1095, 20, 52),
                                    Note(1096, 20, 53)};
  SetEvents(1, {Note(500, 10, 70)});
  Copy(1, 500, 596);
  SetEvents(2, existing);
  EXPECT_EQ(noErr, PasteAt(2, 1000, 1000, true));
  EXPECT_EQ((std::vector<Ev>{Note(1000, 20, 50), Note(1000, 10, 70), Note(1050, 20, 51),
                             Note(1095, 20, 52), Note(1096, 20, 53)}),
            EventsOf(2));
  SetEvents(2, existing);
  EXPECT_EQ(noErr, PasteAt(2, 1000, 1000));
  EXPECT_EQ((std::vector<Ev>{Note(1000, 10, 70), Note(1096, 20, 53)}), EventsOf(2));
}

// The track end after a paste counts the pasted records without walking them again: it must
// be the end a walk over the whole list gives, wherever the latest event lies. A pasted note
// whose last tick is the last tick of bar 1 keeps the track at one bar.
TEST_F(PasteFixture, TheTrackEndAfterAPasteIsTheEndOfItsLatestEvent) {
  // The expected lengths are whole bars past tick 1. A destination note of 2 * bar ticks starting
  // at 100 reaches into bar 3, which gives 1 + 3 * bar. The assertion on bar keeps the note length
  // bar - 999 positive.
  const uint32_t bar = uint32_t(gConductorState.ticksPerBar);
  ASSERT_GT(bar, 1000u);
  const struct {
    const char* name;
    std::vector<Ev> destination;
    uint32_t length;
  } cases[] = {
      {"pasted note last", {Note(100, 10), Note(1500, 10)}, 1 + bar},
      {"note behind the range", {Note(100, 10), Note(1000 + bar + 500, 10)}, 1 + 2 * bar},
      {"note before the range", {Note(100, uint16_t(2 * bar)), Note(1500, 10)}, 1 + 3 * bar},
  };
  for (const auto& c : cases) {
    SetEvents(1, {Note(1000, uint16_t(bar - 999), 60), Note(1200, 10, 62)});
    Copy(1, 1000, 1000 + bar);
    SetEvents(2, c.destination);
    ASSERT_EQ(noErr, PasteAt(2, 1000, 1000));
    SelectTrackWithNumber(2);
    // The length the paste left is read first. ComputeTrackEnd then walks the whole list, and the
    // two results must agree.
    uint32_t pasted = GetTrackLength();
    ComputeTrackEnd();
    EXPECT_EQ(GetTrackLength(), pasted) << c.name;
    EXPECT_EQ(c.length, pasted) << c.name;
  }
}

// Pasted records other than notes count for the track end at their own time, in place and
// moved: a controller or a pitch bend a bar behind the last note's end.
TEST_F(PasteFixture, APastedRecordOtherThanANoteCountsForTheTrackEnd) {
  // The controller stands at 1100 + bar in the clipboard's frame. Pasted at 1000 it lands at 1000
  // + bar + 100, inside bar 2, which gives 1 + 2 * bar. Pasted a bar later it reaches bar 3.
  const uint32_t bar = uint32_t(gConductorState.ticksPerBar);
  ASSERT_GT(bar, 1000u);
  const struct {
    const char* name;
    uint8_t status;
    uint32_t at;
    uint32_t length;
  } cases[] = {
      {"a controller in place", 0xB0, 1000, 1 + 2 * bar},
      {"a controller a bar later", 0xB0, 1000 + bar, 1 + 3 * bar},
      {"a pitch bend a bar later", 0xE0, 1000 + bar, 1 + 3 * bar},
  };
  for (const auto& c : cases) {
    SetEvents(1, {Note(1000, 10, 60), {1000 + bar + 100, c.status, 7, 100}});
    Copy(1, 1000, 1000 + 2 * bar);
    SetEvents(2, {Note(100, 10)});
    ASSERT_EQ(noErr, PasteAt(2, c.at, c.at));
    SelectTrackWithNumber(2);
    uint32_t pasted = GetTrackLength();
    ComputeTrackEnd();
    EXPECT_EQ(GetTrackLength(), pasted) << c.name;
    EXPECT_EQ(c.length, pasted) << c.name;
  }
}

// A round trip through the clipboard to the same tick in an empty track must reproduce every byte:
// times, flags, lengths and the other status kinds.
TEST_F(PasteFixture, CopyThenPasteIntoAnEmptyTrackGivesTheSameBytes) {
  SetEvents(1, {Note(1000, 40, 60, 90), {1010, 0xE0, 0, 70}, {1020, 0xB0, 7, 100}, Note(1030, 50, 62, 80),
                {1040, 0xD0, 33, 0}});
  // Taken right after SetEvents(1, ...) and compared later against track 2's list.
  std::vector<uint8_t> bytes = clip_test::ListBytes(GetCurrentTrackEventList());
  Copy(1, 1000, 1100);
  EXPECT_EQ(noErr, PasteAt(2, 1000, 1000));
  SelectTrackWithNumber(2);
  EXPECT_EQ(bytes, clip_test::ListBytes(GetCurrentTrackEventList()));
}

// A plain paste collapses the selection to the end of the pasted range, 2000 + 96, whatever the
// old end was. A fill repeat leaves it at the selection's end, 2500.
TEST_F(PasteFixture, PasteLeavesTheSelectionAtTheEndOfWhatWasPasted) {
  SetEvents(1, {Note(1000, 10)});
  Copy(1, 1000, 1096);
  PasteAt(2, 2000, 2500);
  EXPECT_EQ(2096u, gTimeSelection.start.tick);
  EXPECT_EQ(2096u, gTimeSelection.end.tick);
  gPasteOptions = kFill;
  PasteAt(2, 2000, 2500, false, true);
  EXPECT_EQ(2500u, gTimeSelection.start.tick);
}

// Undo kind kUndoKindMerge with merge set makes this paste undoable. The three events are track
// 2's note at 100 plus the two pasted notes. Undo must restore the exact bytes, and Redo the same
// events.
TEST_F(PasteFixture, PasteThenUndoGivesTheTrackBackAndRedoPastesAgain) {
  SetEvents(1, {Note(1000, 10), Note(1050, 20, 70)});
  SetEvents(2, {Note(100, 10, 40)});
  // Taken right after SetEvents(2, ...) and compared later against track 2.
  std::vector<uint8_t> before = clip_test::ListBytes(GetCurrentTrackEventList());
  Copy(1, 1000, 1096);
  SelectOnly(2);
  SetTimeRange(2000, 2000);
  ASSERT_EQ(noErr, PasteFromClipboard(0, 1, kUndoKindMerge, nullptr));
  std::vector<Ev> pasted = EventsOf(2);
  ASSERT_EQ(3u, pasted.size());
  ASSERT_EQ(noErr, UndoLastEdit());
  SelectSong(song_);
  SelectTrackWithNumber(2);
  EXPECT_EQ(before, clip_test::ListBytes(GetCurrentTrackEventList()));
  ASSERT_EQ(noErr, RedoEdit());
  EXPECT_EQ(pasted, EventsOf(2));
}

// The selection 97..193 is 96 ticks long, so Duplicate pastes it at 193: 97 goes to 193 and 150
// goes to 246, and the range 193..289 becomes the selection. The Copy before it only fills
// gClipboard, which must be unchanged afterwards.
TEST_F(PasteFixture, DuplicatePastesTheSelectionBehindItselfAndSelectsTheCopy) {
  SetEvents(1, {Note(97, 20), Note(150, 100, 62), Note(200, 5, 64)});
  SelectOnly(1);
  SetTimeRange(97, 193);
  Copy(1, 200, 300);  // the user's clipboard, which Duplicate leaves alone
  std::string clipboard = undo_test::Bytes(gClipboard);
  SetTimeRange(97, 193);
  DuplicateSelection();
  // The copy replaces what stood behind the selection: the note at 200 goes.
  EXPECT_EQ((std::vector<Ev>{Note(97, 20), Note(150, 100, 62), Note(193, 20), Note(246, 100, 62)}),
            EventsOf(1));
  EXPECT_EQ(193u, gTimeSelection.start.tick);
  EXPECT_EQ(289u, gTimeSelection.end.tick);
  EXPECT_EQ(clipboard, undo_test::Bytes(gClipboard));
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ((std::vector<Ev>{Note(97, 20), Note(150, 100, 62), Note(200, 5, 64)}), EventsOf(1));
}

// With the option key held, the paste first inserts the clipboard's 96 ticks at 1000. The notes at
// 1000 and 1200 move to 1096 and 1296, and the note at 900 stays where it is.
TEST_F(PasteFixture, PasteWithOptionOpensAGapFirst) {
  SetEvents(1, {Note(500, 10, 70)});
  Copy(1, 500, 596);
  SetEvents(2, {Note(900, 10, 40), Note(1000, 10, 41), Note(1200, 10, 42)});
  SelectOnly(2);
  SetTimeRange(1000, 1000);
  PostHostModifiersEvent(optionKey);
  EXPECT_EQ(noErr, PasteFromClipboard(0, 0, kUndoKindPaste, nullptr));
  PostHostModifiersEvent(0);
  EXPECT_EQ((std::vector<Ev>{Note(900, 10, 40), Note(1000, 10, 70), Note(1096, 10, 41), Note(1296, 10, 42)}),
            EventsOf(2));
}

// The tempo at tick in the current song's conductor map, 0 without a record there.
int32_t TempoRecordAt(int32_t tick) {
  // Returns 0 for a null map or for no tempo record at exactly that tick. The value is read as 16
  // bits big-endian.
  const uint8_t* map = GetConductorMap();
  for (const uint8_t* r = map; r && r[0] != kConductorEnd; r += kConductorRecordSize)
    if (r[0] == kConductorTempo && ReadI32BE(r + kConductorTickOffset) == tick)
      return ReadU16BE(r + kConductorValueOffset);
  return 0;
}

// A conductor clipboard pasted into an editor lane writes only where the lane shows a conductor
// value. The velocity lane changes neither track 2 nor the conductor map's bytes. The tempo lane
// puts 1500 at 2000 + (1100 - 1000) = 2100.
TEST_F(PasteFixture, ATempoLaneClipboardWritesTempoIntoTheTempoLaneOnly) {
  SelectSong(song_);
  ASSERT_EQ(noErr, SetTempoAt(1500, 1100));
  gEditContextKind = kContextConductorList;
  Copy(1, 1000, 1200);
  ASSERT_NE(nullptr, GetClipboardRecord());
  EXPECT_EQ(kClipboardKindConductor, GetClipboardRecord()[kClipboardKind]);
  SetEvents(2, {});
  gEditContextKind = kContextEditorLane;
  gCurrentViewMode = kLaneVelocity + 2;
  std::vector<uint8_t> map = clip_test::ListBytes(Handle(ReadU32BE(gCurrentSong + kSongConductorMap)));
  EXPECT_EQ(noErr, PasteAt(2, 2000, 2000));
  EXPECT_EQ(std::vector<Ev>{}, EventsOf(2)) << "the velocity lane has no lane value";
  EXPECT_EQ(map, clip_test::ListBytes(Handle(ReadU32BE(gCurrentSong + kSongConductorMap))));
  gCurrentViewMode = kLaneTempo + 2;
  EXPECT_EQ(noErr, PasteAt(2, 2000, 2000));
  EXPECT_EQ(1500, TempoRecordAt(2100));
}

// Pasting into the channel-pressure lane turns each record into status 0xD0 plus gEventChannel,
// 0xD2 here. The value comes from its second data byte: controller 100, bend 64, velocity 32. Only
// one value stays at 2000, and the 0xF0 record gives none.
TEST_F(PasteFixture, EventsPastedIntoALaneBecomeItsValues) {
  SetEvents(1, {{1000, 0xB0, 7, 100}, {1000, 0xB0, 10, 5}, {1010, 0xE0, 0, 64}, Note(1020, 10, 60, 32),
                {1030, 0xF0, 0, 0}});
  Copy(1, 1000, 1100);
  gEditContextKind = kContextEditorLane;
  gCurrentViewMode = kLaneChannelPressure + 2;
  gEventChannel = 2;
  SetEvents(2, {});
  EXPECT_EQ(noErr, PasteAt(2, 2000, 2000));
  EXPECT_EQ((std::vector<Ev>{{2000, 0xD2, 100, 0}, {2010, 0xD2, 64, 0}, {2020, 0xD2, 32, 0}}), EventsOf(2));
}

// Song slot 1 becomes a child of track 1. Track 1 holds one reference at 100 lasting 200 ticks,
// and the clipboard holds that reference copied from 100..300.
class ReferencePasteFixture : public PasteFixture {
 protected:
  void SetUp() override {
    PasteFixture::SetUp();
    AddSongInSlot(1, 1);
    SelectSongIndex(0);
    SelectSong(song_);
    ASSERT_TRUE(SelectTrackWithNumber(1));
    ASSERT_EQ(0, SetChildCount(1));
    ASSERT_EQ(0, AttachSongAsChild(true, 1, 0));
    SetEvents(1, {Reference(100, 200)});
    Copy(1, 100, 300);
  }
  // The child song and track 1's copy of it in cell 0 (made when it was attached) hold events.
  void GiveChildEvents(const std::vector<Ev>& events) {
    // The push and pop keep the current song and track across the writes. The same events go into
    // the child song's first track and into track 1's copy in cell 0.
    PushSongContext();
    SelectSong(GetSongHandleAt(1));
    SetCurrentTrackIndex(0);
    undo_test::SetTrackEvents(clip_test::Bytes(events));
    PopSongContext();
    SelectSong(song_);
    SelectTrackWithNumber(1);
    PushSongContext();
    ASSERT_TRUE(SelectChildSequence(0));
    SetCurrentTrackIndex(0);
    undo_test::SetTrackEvents(clip_test::Bytes(events));
    PopSongContext();
  }
};

// A merge at 200 would add a reference over 200..400, which overlaps 100..300 to the same child.
// It is dropped, the track keeps its one reference, and a single alert is shown.
TEST_F(ReferencePasteFixture, AReferenceOverlappingAnotherToTheSameChildIsDroppedWithError18) {
  EXPECT_EQ(kDroppedReferencesError, PasteAt(1, 200, 200, true));
  EXPECT_EQ(std::vector<Ev>{Reference(100, 200)}, EventsOf(1));
  EXPECT_EQ(1, gReports);
}

// A reference starting at 300 begins where the other ends, so it counts as clear of it and no
// alert is shown.
TEST_F(ReferencePasteFixture, AReferenceClearOfTheOthersIsKeptUnmarked) {
  EXPECT_EQ(noErr, PasteAt(1, 300, 300, true));
  EXPECT_EQ((std::vector<Ev>{Reference(100, 200), Reference(300, 200)}), EventsOf(1));
  EXPECT_EQ(0, gReports);
}

// Track 2 has no child sequence, so the reference has nothing to point at. Only the note at 50
// remains.
TEST_F(ReferencePasteFixture, AReferenceToAChildTheDestinationLacksIsDropped) {
  SetEvents(2, {Note(50, 10)});
  EXPECT_EQ(kDroppedReferencesError, PasteAt(2, 100, 100, true));
  EXPECT_EQ(std::vector<Ev>{Note(50, 10)}, EventsOf(2));
}

// Child ticks count from 1, so child event t lands at 100 + t - 1: 1 goes to 100 and 50 goes to
// 149. The event at 300 lies past the reference's 200 ticks and is left out. The reference itself
// stays.
TEST_F(ReferencePasteFixture, ExpandingAReferenceMergesItsChildAtItsTime) {
  GiveChildEvents({Note(1, 10, 50), Note(50, 10, 51), Note(300, 10, 52)});
  SelectOnly(1);
  SetTimeRange(1, 1000);
  ExpandReferencesInSelection();
  EXPECT_EQ((std::vector<Ev>{Reference(100, 200), Note(100, 10, 50), Note(149, 10, 51)}), EventsOf(1));
}

// Edit item 16 expands the references of the current track, selected or not; Undo gives the
// track back with only its reference, Redo expanded again.
TEST_F(ReferencePasteFixture, UndoTakesBackTheExpansionOfTheCurrentTrackWhenOthersAreSelected) {
  GiveChildEvents({Note(1, 10, 50), Note(50, 10, 51)});
  const std::vector<Ev> before = EventsOf(1);
  SelectOnly(2);
  SelectTrackWithNumber(1);
  SetTimeRange(1, 1000);
  ExpandReferencesInSelection();
  const std::vector<Ev> expanded = EventsOf(1);
  ASSERT_EQ(3u, expanded.size());
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(before, EventsOf(1));
  ASSERT_EQ(noErr, RedoEdit());
  EXPECT_EQ(expanded, EventsOf(1));
}

}  // namespace

namespace {

// Every event of track n selected (select) or the count of its selected events.
int32_t MarkSelected(int32_t n, bool select) {
  // Returns -1 when track n is missing. With select set, every event is marked first, so the count
  // equals the number of events.
  if (!SelectTrackWithNumber(n)) return -1;
  int32_t count = 0;
  // The walk stops at a null list or at the record whose time is zero, which ends the list.
  for (uint8_t* e = GetCurrentTrackEventsPtr(); e && SeqEventTime(e) != 0; e += GetSeqEventLength(e)) {
    if (select) e[kEventFlags] |= kEventSelected;
    count += (e[kEventFlags] & kEventSelected) != 0;
  }
  return count;
}

class ListPasteTest : public PasteFixture, public ::testing::WithParamInterface<uint32_t> {};

// The track list (1) and the event list (5) merge the clipboard into their own track and leave
// none of its events selected, though the copied events came selected.
TEST_P(ListPasteTest, APasteInAListWindowLeavesNoEventOfTheTrackSelected) {
  SetEvents(1, {Note(1000, 10), {1050, 0xB0, 7, 90}});
  MarkSelected(1, true);
  Copy(1, 1000, 1096);
  SetEvents(2, {Note(100, 10, 40), Note(2010, 10, 41)});
  MarkSelected(2, true);
  // The parameter becomes the edit context. Besides 1, only kContextEventList is instantiated.
  gEditContextKind = GetParam();
  EXPECT_EQ(noErr, PasteAt(2, 2000, 2000));
  EXPECT_EQ((std::vector<Ev>{Note(100, 10, 40), Note(2000, 10), {2050, 0xB0, 7, 90}}), EventsOf(2));
  EXPECT_EQ(0, MarkSelected(2, false));
  // The copy's source, track 1, still has both of its events selected.
  EXPECT_EQ(2, MarkSelected(1, false)) << "the source keeps its selection";
}

INSTANTIATE_TEST_SUITE_P(Contexts, ListPasteTest, ::testing::Values(1u, uint32_t(kContextEventList)));

// The paste looks at the destination through its drum view for the moment; the editor's view
// mode is its own again afterwards.
TEST_F(PasteFixture, APasteGivesTheEditorItsViewModeBack) {
  SetEvents(1, {Note(1000, 10)});
  Copy(1, 1000, 1096);
  gEditorPaneCount = 1;
  gEditorPanes[0] = EditorPane();
  gEditorPanes[0].track = 2;
  // Pane 0 shows track 2 in view mode 1 while the editor's own mode is 0. After the paste the mode
  // must be 0 again.
  gEditorPanes[0].viewMode = 1;
  gCurrentViewMode = 0;
  EXPECT_EQ(noErr, PasteAt(2, 2000, 2000));
  EXPECT_EQ((std::vector<Ev>{Note(2000, 10)}), EventsOf(2));
  EXPECT_EQ(0, gCurrentViewMode);
  // Repeat mode 3 pastes nothing. This checks that the view mode also comes back on that path.
  gPasteOptions = kPasteNoSplit | kPasteRepeated | (3 << kPasteRepeatModeShift);  // pastes nothing
  EXPECT_EQ(noErr, PasteAt(2, 3000, 3000, false, true));
  EXPECT_EQ(0, gCurrentViewMode);
  gEditorPaneCount = 0;
}

// With no clipboard, a merge returns noErr and leaves the track untouched.
TEST_F(PasteFixture, AMergeWithoutAClipboardDoesNothing) {
  SetEvents(2, {Note(100, 10)});
  EXPECT_EQ(noErr, PasteAt(2, 50, 50, true));
  EXPECT_EQ(std::vector<Ev>{Note(100, 10)}, EventsOf(2));
}

// Three notes repeated 20 times give 60 events. The velocities 126 and 1 sit near the MIDI limits,
// so a width of 5 (deviation at most 4) must still not push 126 past 127. The width is set to 34
// after the paste.
TEST_F(PasteFixture, RandomisedVelocitiesStayWithinTheWidthAndTheMidiRange) {
  SetEvents(1, {Note(1000, 10, 60, 126), Note(1010, 10, 61, 1), Note(1020, 10, 62, 64)});
  Copy(1, 1000, 1100);
  gPasteOptions = kPasteNoSplit | kPasteRandomVelocity;
  gPasteRepeatCount = 20;
  gVelocityRandomWidth = 5;
  SetEvents(2, {});
  PasteAt(2, 2000, 2000, false, true);
  gVelocityRandomWidth = 34;
  std::vector<Ev> pasted = EventsOf(2);
  ASSERT_EQ(60u, pasted.size());
  bool changed = false;
  for (const Ev& e : pasted) {
    int original = e.d1 == 60 ? 126 : e.d1 == 61 ? 1 : 64;
    EXPECT_LE(std::abs(e.d2 - original), 4) << e;
    EXPECT_LE(e.d2, 127);
    changed |= e.d2 != original;
  }
  // Across 60 draws at least one velocity must differ, or no randomising happened.
  EXPECT_TRUE(changed);
}

}  // namespace

namespace {

// The source handle holds bare event bytes. Copying 100..200 repeatedly over an extent of 250 from
// 100 gives copies at 100, 200 and 300, and the last one holds only 50 ticks. The note at 200 lies
// at the range's end and is not copied.
TEST_F(PasteFixture, APatternToolCopiesARangeBetweenTwoListsAndRepeatsItToTheExtent) {
  Handle source = NewHandleClear(0);
  std::vector<uint8_t> bytes = clip_test::Bytes({Note(100, 30, 60), Note(150, 80, 64), Note(200, 5, 67)});
  SetHandleSize(source, Size(bytes.size()));
  std::memcpy(HandleData(source), bytes.data(), bytes.size());
  Handle destination = NewHandleClear(kEmptyEventListSize);
  SetEvents(2, {Note(10, 10)});
  std::vector<uint8_t> own = clip_test::ListBytes(GetCurrentTrackEventList());
  SetEvents(1, {Note(500, 10)});
  Copy(1, 400, 600);
  std::string clipboard = undo_test::Bytes(gClipboard);
  SelectOnly(2);
  gPasteOptions = kFill;  // repeated, filling the extent
  gPasteOptions |= kPasteRepeated;
  gEditContextKind = kContextTrackWindow;
  EXPECT_EQ(noErr, CopyRangeBetweenEventLists(source, destination, 100, 200, 250, true));
  EXPECT_EQ((std::vector<Ev>{Note(100, 30, 60), Note(150, 80, 64), Note(200, 30, 60), Note(250, 80, 64),
                             Note(300, 30, 60)}),
            clip_test::Read(reinterpret_cast<uint8_t*>(HandleData(destination))))
      << "the last copy holds the first 50 ticks";
  // The list-to-list copy must touch neither track 2, nor the user's clipboard, nor the edit
  // context.
  EXPECT_EQ(own, clip_test::ListBytes(GetCurrentTrackEventList())) << "the track keeps its own list";
  EXPECT_EQ(clipboard, undo_test::Bytes(gClipboard));
  EXPECT_EQ(kContextTrackWindow, gEditContextKind);
  DisposeHandle(source);
  DisposeHandle(destination);
}

// Copying 1..4000 in the track window copies the whole track. Pasting it at 1 replaces track 2's
// events and name with the source's, while the track keeps its number, 2.
TEST_F(PasteFixture, AWholeTrackPasteInTheTrackWindowReplacesTheTrack) {
  SetThemeAndOldTracks();
  gEditContextKind = kContextTrackWindow;
  Copy(1, 1, 4000);
  EXPECT_EQ(noErr, PasteAt(2, 1, 1));
  EXPECT_EQ((std::vector<Ev>{Note(100, 10, 70), Note(3000, 10, 71)}), EventsOf(2));
  Str255 name;
  GetTrackNameText(gCurrentTrack, name);
  // Str255 is a length-prefixed string: byte 0 holds the count of characters that follow.
  EXPECT_EQ("Theme", std::string(reinterpret_cast<char*>(name + 1), name[0]));
  EXPECT_EQ(2, gCurrentTrack[kTrackNumber]);
}

// Counts calls to the plug-in device-table hook installed by the arming test.
int gDeviceTableRebuilds = 0;

// A whole track armed for recording replaces an unarmed one: the song counts both armed
// tracks, the record track stays the one it was, and the plug-in devices are registered
// again for the replaced track's rack.
TEST_F(PasteFixture, AReplacedTrackBringsItsRecordArmingIntoTheSongsCount) {
  // The plug-in hooks are global, so they are saved here and put back at the end of the test.
  InstrumentPluginHooks keptHooks = gInstrumentPluginHooks;
  gDeviceTableRebuilds = 0;
  gInstrumentPluginHooks.rebuildDeviceTable = [] { ++gDeviceTableRebuilds; };
  // Every track is disarmed first, so the armed count below starts from a known state.
  for (int32_t n = 0; n < kTracks; ++n)
    if (SelectTrackWithNumber(n)) gCurrentTrack[kTrackModeFlags] &= uint8_t(~kTrackModeArmed);
  SetEvents(1, {Note(100, 10, 70)});
  gCurrentTrack[kTrackModeFlags] |= kTrackModeArmed;
  SetEvents(2, {Note(200, 10, 40)});
  gCurrentTrack[kTrackModeFlags] &= uint8_t(~kTrackModeArmed);
  gCurrentSong[kSongArmedCount] = 1;
  gCurrentSong[kSongRecordTrack] = 1;
  gEditContextKind = kContextTrackWindow;
  Copy(1, 1, 4000);
  ASSERT_EQ(noErr, PasteAt(2, 1, 1));
  ASSERT_EQ((std::vector<Ev>{Note(100, 10, 70)}), EventsOf(2));
  // The armed source replaced unarmed track 2, so the count goes from 1 to 2. The record track
  // stays 1, and the device table is rebuilt once.
  EXPECT_EQ(2, gCurrentSong[kSongArmedCount]);
  EXPECT_EQ(1, gCurrentSong[kSongRecordTrack]);
  EXPECT_EQ(1, gDeviceTableRebuilds);
  // The context is still the track window, but a paste at 1000 is no whole-track paste, so the
  // rebuild count stays at 1.
  PasteAt(3, 1000, 1000);  // an ordinary paste replaces no track
  EXPECT_EQ(1, gDeviceTableRebuilds);
  gInstrumentPluginHooks = keptHooks;
}

}  // namespace

namespace {

// All tracks copied over 1..2000 make a whole-song clipboard, and it takes the marker at 1500 but
// not the one at 2500. Pasted at 2001, everything shifts by 2000: the marker to 3500 and the note
// at 100 to 2100.
TEST_F(PasteFixture, AWholeSongClipboardBringsTheMarkersOfItsRange) {
  SetEvents(0, {Note(100, 10)});
  const unsigned char verse[] = {5, 'V', 'e', 'r', 's', 'e'};
  ASSERT_EQ(noErr, AddMarker(verse, 1500, 1, 0, 0));
  ASSERT_EQ(noErr, AddMarker(verse, 2500, 1, 0, 0));
  undo_test::SelectAllTracks();
  SetTimeRange(1, 2000);
  CopyToClipboard(0, 2);
  ASSERT_EQ(1, EventClipboardView(GetClipboardRecord()).WholeSong());
  SetTimeRange(2001, 2001);
  EXPECT_EQ(noErr, PasteFromClipboard(0, 1, 0, nullptr));
  ASSERT_EQ(3, CountMarkers());
  EXPECT_EQ(1500u, MarkerTick(GetMarkerAt(0)));
  EXPECT_EQ(2500u, MarkerTick(GetMarkerAt(1)));
  EXPECT_EQ(3500u, MarkerTick(GetMarkerAt(2)));
  EXPECT_EQ((std::vector<Ev>{Note(100, 10), Note(2100, 10)}), EventsOf(0));
}

}  // namespace

namespace {

// One pattern-tool transposition: options and delta go to TransposeCursorEvent, and note and flags
// are the expected data byte and flags.
struct TransposeCase {
  int32_t options;
  int32_t delta;
  uint8_t note;
  uint8_t flags;
};

// Note 120 + 10 = 130 is out of range. Option 0 folds it down an octave to 118, and option 1 wraps
// it by 128 to 2. With option 1, 120 - 125 = -5 wraps up to 123. Option 2 clears the selected
// flag. Each case also moves the event to tick 300.
TEST_F(PasteFixture, ThePatternToolsTransposeTheCursorEventByWrappingOrFolding) {
  const TransposeCase cases[] = {
      {0, 10, 118, 1},  // folded by an octave
      {1, 10, 2, 1},    // wrapped by 128
      {2, -2, 118, 0},  // deselected
      {1, -125, 123, 1},
  };
  for (const TransposeCase& c : cases) {
    SetEvents(1, {Note(100, 10, 120)});
    gCurrentEvent = GetCurrentTrackEventsPtr();
    gCurrentEvent[kEventFlags] = kEventSelected;
    TransposeCursorEvent(c.options, 300, c.delta);
    EXPECT_EQ(300u, SeqEventTime(gCurrentEvent));
    EXPECT_EQ(c.note, gCurrentEvent[kEventData1]) << c.options << " " << c.delta;
    EXPECT_EQ(c.flags, gCurrentEvent[kEventFlags]);
  }
}

// Each call appends a copy of gCurrentEvent at request.tick, transposed by delta, to
// gPasteSourceEvents. It also raises latestEnd to the furthest end seen: 1200 + 40 = 1240. The
// track itself stays unchanged.
TEST_F(PasteFixture, AppendTransposedEventAddsATransposedCopyToThePasteSource) {
  SetEvents(1, {Note(100, 10, 60), Note(200, 40, 64)});
  std::vector<uint8_t> bytes = clip_test::Bytes({Note(5, 5, 50)});
  gPasteSourceEvents = NewHandleClear(Size(bytes.size()));
  std::memcpy(HandleData(gPasteSourceEvents), bytes.data(), bytes.size());
  TransposeRequest request;
  request.delta = 3;
  for (uint8_t* e = GetCurrentTrackEventsPtr(); SeqEventTime(e) != 0; e += GetSeqEventLength(e)) {
    gCurrentEvent = e;
    request.tick = SeqEventTime(e) + 1000;
    ASSERT_EQ(noErr, AppendTransposedEvent(&request));
  }
  EXPECT_EQ((std::vector<Ev>{Note(5, 5, 50), Note(1100, 10, 63), Note(1200, 40, 67)}),
            clip_test::Read(reinterpret_cast<uint8_t*>(HandleData(gPasteSourceEvents))));
  EXPECT_EQ(1240u, request.latestEnd);
  EXPECT_EQ((std::vector<Ev>{Note(100, 10, 60), Note(200, 40, 64)}), EventsOf(1));
  // The global handle is disposed and cleared so no later test finds a freed handle in it.
  DisposeHandle(gPasteSourceEvents);
  gPasteSourceEvents = Handle();
}

}  // namespace

namespace {

// The references dropped by a paste are told once, not again by the command that pasted.
TEST_F(ReferencePasteFixture, APasteThatDropsAReferenceReportsItOnce) {
  struct Case {
    const char* name;
    uint32_t start, end;  // the selection of track 1
    void (*run)();
  };
  // Merge at 200 overlaps the reference at 100..300. Duplicating 100..250 pastes the reference at
  // 250, which overlaps too. Both must leave track 1 with its one reference and show exactly one
  // alert.
  const Case cases[] = {
      {"Merge item", 200, 200, [] { DoEditMenuItem(17); }},
      {"Duplicate", 100, 250, [] { DuplicateSelection(); }},
  };
  for (const Case& c : cases) {
    gReports = 0;
    gEditFilterProc = gCopyFilterProc = nullptr;  // every event, whatever the menu installed before
    SelectOnly(1);
    SetTimeRange(c.start, c.end);
    c.run();
    EXPECT_EQ(std::vector<Ev>{Reference(100, 200)}, EventsOf(1)) << c.name;
    EXPECT_EQ(1, gReports) << c.name;
  }
}

// The marker list's clipboard brings the markers of its range to the paste point: Paste
// clears the markers of the pasted range first, Merge keeps them.
TEST_F(PasteFixture, TheMarkerListPastesTheMarkersOfTheClipboardsRange) {
  // Copying the marker list over 1000..2000 takes 1200 and 1700. Pasting at 3001 shifts them by
  // 2001, to 3201 and 3701. A plain paste clears that range first and removes the coda at 3300,
  // while a merge keeps it.
  const unsigned char verse[] = {5, 'V', 'e', 'r', 's', 'e'};
  const unsigned char coda[] = {4, 'C', 'o', 'd', 'a'};
  for (int32_t merge : {0, 1}) {
    while (CountMarkers() > 0) DeleteMarker(GetMarkerAt(0));
    ASSERT_EQ(noErr, AddMarker(verse, 1200, 1, 0, 0));
    ASSERT_EQ(noErr, AddMarker(verse, 1700, 1, 0, 0));
    ASSERT_EQ(noErr, AddMarker(verse, 2500, 1, 0, 0));
    gEditContextKind = kContextMarkers;
    SetTimeRange(1000, 2000);
    CopyToClipboard(0, 2);
    ASSERT_EQ(kClipboardKindMarkers, GetClipboardRecord()[kClipboardKind]);
    ASSERT_EQ(noErr, AddMarker(coda, 3300, 1, 0, 0));
    SetTimeRange(3001, 3001);
    EXPECT_EQ(noErr, PasteFromClipboard(0, merge, 0, nullptr));
    std::vector<uint32_t> ticks;
    for (int32_t i = 0; i < CountMarkers(); ++i) ticks.push_back(MarkerTick(GetMarkerAt(i)));
    std::vector<uint32_t> expected = merge ? std::vector<uint32_t>{1200, 1700, 2500, 3201, 3300, 3701}
                                           : std::vector<uint32_t>{1200, 1700, 2500, 3201, 3701};
    EXPECT_EQ(expected, ticks) << "merge " << merge;
  }
}

// Counts calls to the song-activation hook.
int gActivations = 0;

// A paste in the song list makes the song current again with its settings; other contexts
// and the clipboards that paste as elsewhere leave the song's activation alone.
TEST_F(PasteFixture, ASongListPasteActivatesTheSongAgain) {
  // The edit window hooks are global, so they are saved here and put back at the end of the test.
  EditWindowHooks kept = gEditWindowHooks;
  gEditWindowHooks.activateSelectedSong = [] { ++gActivations; };
  SetEvents(1, {Note(100, 10)});
  struct Case { uint32_t context; int32_t merge; int activations; };
  // Paste and merge in the song list each activate the song once. The notes context activates
  // nothing.
  const Case cases[] = {{kContextSongList, 0, 1}, {kContextSongList, 1, 1}, {kContextEditorNotes, 0, 0}};
  for (const Case& c : cases) {
    // The copy is made in the notes context on every pass, so each case pastes an event clipboard.
    gEditContextKind = kContextEditorNotes;
    Copy(1, 1, 200);
    gActivations = 0;
    gEditContextKind = c.context;
    SetTimeRange(1000, 1000);
    PasteFromClipboard(0, c.merge, 0, nullptr);
    EXPECT_EQ(c.activations, gActivations) << c.context << " " << c.merge;
  }
  gEditContextKind = kContextMarkers;
  // The marker context makes a marker clipboard. Pasted in the song list, it behaves as in the
  // marker list and does not activate the song.
  CopyToClipboard(0, 2);
  gActivations = 0;
  gEditContextKind = kContextSongList;
  PasteFromClipboard(0, 0, 0, nullptr);
  EXPECT_EQ(0, gActivations) << "a marker clipboard pastes as in the marker list";
  gEditWindowHooks = kept;
}

}  // namespace
