// What Undo takes back of a paste besides the tracks: the instruments the paste added to the
// table and the points it or Duplicate wrote into a plug-in lane (whose clear takes only the
// destination range at the lane's own rate); Redo gives them again.
#include <string>

#include "audio/engine/engine_state.h"
#include "editing/clipboard/clipboard_copy.h"
#include "editing/clipboard/cut_command.h"
#include "editing/time_range_clear.h"
#include "mixer/instrument_window/instrument_window_hooks.h"
#include "editing/clipboard/paste.h"
#include "editors/automation/automation_points.h"
#include "editors/timeline/lane_values.h"
#include "toolkit/windows/editor_panes.h"
#include "song/conductor/sample_position.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/model/track_entries.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_exchange.h"
#include "tests/editing/clipboard/clipboard_fixture.h"

using clip_test::Note;

namespace {

// Three instruments, two busses and the master.
class PasteUndoTest : public ClipboardFixture {
 protected:
  void SetUp() override {
    ClipboardFixture::SetUp();
    keptRate_ = gEngineSampleRate;
    gEngineSampleRate = 48000.0f;
    MakeTable();
  }
  void TearDown() override {
    gCurrentPaneSlot = 0;
    gCurrentViewMode = 0;
    gLaneController = 0;
    gEditContextKind = kContextEditorNotes;
    ClipboardCommand(true, true);
    ResetUndoHistory();
    DisposeInstrumentTable();
    gEngineSampleRate = keptRate_;
    ClipboardFixture::TearDown();
  }
  void MakeTable() {
    DisposeInstrumentTable();
    ASSERT_EQ(noErr, CreateInstrumentTable(3, kDeviceKindMidiPort));
    ASSERT_EQ(noErr, SetAuxBusCount(2, 19, 0, false));
  }
  std::string Names() {
    std::string out;
    for (int32_t i = 0; i < gInstrumentCount; ++i) {
      const uint8_t* r = GetInstrumentRecord(i);
      out += std::string(reinterpret_cast<const char*>(r + kInstName + 1), r[kInstName]) + ";";
    }
    return out;
  }
  // The points of bus b's rack (time/value in thousandths).
  std::string BusPoints(int32_t b) {
    Handle rack(ReadU32BE(GetInstrumentRecord(gInstrumentCount + b) + kInstInsertRack));
    Handle list = rack ? GetRackAutomationList(rack) : Handle();
    std::string out;
    for (int32_t i = 0; list && i < PointListEndIndex(list); ++i) {
      AutomationPoint p;
      std::memcpy(p.bytes, PointRecordAt(list, i), kAutomationRecordSize);
      out += std::to_string(p.Time()) + "/" + std::to_string(int(p.Value() * 1000 + 0.5f)) + " ";
    }
    return out;
  }

 public:
  void CopyInstrument() {
    gEditContextKind = kContextInstruments;
    GetInstrumentRecord(1)[kInstFlags] |= kInstFlagSelected;
    CopyToClipboard(0, 2);
    GetInstrumentRecord(1)[kInstFlags] &= uint8_t(~kInstFlagSelected);
  }
  // Track 1 plays instrument 2, whose entry in the table then changes its channel: track 3
  // takes a copy of the entry as it was.
  void CopyTrackPlayingInstrument() {
    SetEvents(1, {Note(100, 10, 70)});
    gCurrentTrack[kTrackFlags] |= kTrackFlagPlaysInstrument;
    WriteU16BE(gCurrentTrack + kTrackInstruments, uint16_t(2 << 8));
    gCurrentTrack[kTrackChannelCount] = 1;
    gEditContextKind = kContextEditorNotes;
    Copy(1, 50, 150);
    GetInstrumentRecord(2)[kInstChannels] = 9;
    SelectOnly(3);
    SetTimeRange(500, 500);
  }

 protected:
  float keptRate_ = 0;
};

// The instrument window's paste inserts the copied instruments; a pasted track that plays an
// instrument the table lacks adds a copy of it. Undo takes them out of the table again.
TEST_F(PasteUndoTest, InstrumentsAPasteAddedLeaveWithUndoAndComeBackWithRedo) {
  const std::string before = Names();
  struct Case {
    const char* name;
    void (PasteUndoTest::*copy)();
  } cases[] = {
      {"the instrument window", &PasteUndoTest::CopyInstrument},
      {"a track playing an instrument", &PasteUndoTest::CopyTrackPlayingInstrument},
  };
  for (const Case& c : cases) {
    (this->*c.copy)();
    ASSERT_NE(nullptr, GetClipboardRecord()) << c.name;
    ASSERT_EQ(noErr, PasteFromClipboard(0, 0, kUndoKindPaste, nullptr)) << c.name;
    ASSERT_EQ(4, gInstrumentCount) << c.name;
    const std::string pasted = Names();
    ASSERT_EQ(noErr, UndoLastEdit()) << c.name;
    EXPECT_EQ(3, gInstrumentCount) << c.name;
    EXPECT_EQ(before, Names()) << c.name;
    ASSERT_EQ(noErr, RedoEdit()) << c.name;
    EXPECT_EQ(pasted, Names()) << c.name;
    ResetUndoHistory();
    ClipboardCommand(true, true);
    MakeTable();
  }
}

// Clear and Cut in the instrument window take its selected instruments out of the table (a
// Cut keeps them in the clipboard); Undo brings them back.
TEST_F(PasteUndoTest, TheInstrumentWindowsClearAndCutTakeTheSelectedInstrumentsOut) {
  InstallInstrumentWindow();
  const std::string before = Names();
  for (bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "Cut" : "Clear");
    gEditContextKind = kContextInstruments;
    GetInstrumentRecord(1)[kInstFlags] |= kInstFlagSelected;
    const std::string gone = std::string(reinterpret_cast<const char*>(GetInstrumentRecord(1) + kInstName + 1),
                                         GetInstrumentRecord(1)[kInstName]) + ";";
    if (cut) CutSelection();
    else ClearSelection();
    ASSERT_EQ(2, gInstrumentCount) << "the selected instrument is still there";
    std::string expected = before;
    expected.erase(expected.find(gone), gone.size());
    EXPECT_EQ(expected, Names());
    if (cut) { EXPECT_NE(nullptr, GetClipboardRecord()) << "a Cut keeps it in the clipboard"; }
    ASSERT_EQ(noErr, UndoLastEdit());
    EXPECT_EQ(3, gInstrumentCount);
    EXPECT_EQ(before, Names());
    GetInstrumentRecord(1)[kInstFlags] &= uint8_t(~kInstFlagSelected);
    ResetUndoHistory();
    ClipboardCommand(true, true);
    MakeTable();
  }
}

// Points pasted into a bus's plug-in lane, or duplicated in it, leave it with Undo; the
// points it had stay.
TEST_F(PasteUndoTest, PointsAPasteOrDuplicateWritesIntoAPluginLaneLeaveWithUndo) {
  for (bool duplicate : {false, true}) {
    OSErr err;
    for (int32_t bus : {0, 1}) {
      uint8_t* cell = GetInstrumentRecord(gInstrumentCount + bus) + kInstInsertRack;
      ASSERT_NE(nullptr, EnsureInsertRack(cell, 48000.0f, false, &err));
    }
    Handle source(ReadU32BE(GetInstrumentRecord(gInstrumentCount) + kInstInsertRack));
    uint32_t s0 = uint32_t(TickToSamplePosition(1000, 48000.0f));
    for (auto [offset, value] : {std::pair{100u, 0.2f}, std::pair{900u, 0.7f}}) {
      AutomationPoint p;
      p.SetTime(s0 + offset);
      p.SetKind(kAutomationParameter);
      p.SetTarget(7);
      p.SetValue(value);
      ASSERT_EQ(noErr, InsertAutomationPoint(AutomationListRef{source}, p, kReplaceSamePoint));
    }
    gEditContextKind = kContextEditorLane;
    gLaneController = 7;
    gCurrentViewMode = int16_t(kLanePluginParameter + 2);
    gCurrentPaneSlot = 1;
    SelectOnly(1);
    SetTimeRange(1000, 1100);
    const std::string own[2] = {BusPoints(0), BusPoints(1)};
    if (duplicate) {
      DuplicateSelection();
    } else {
      CopyToClipboard(0, 2);
      ASSERT_NE(nullptr, GetClipboardRecord());
      gCurrentPaneSlot = 2;
      SetTimeRange(2000, 2000);
      ASSERT_EQ(noErr, PasteFromClipboard(0, 0, kUndoKindPaste, nullptr));
    }
    const std::string after[2] = {BusPoints(0), BusPoints(1)};
    ASSERT_NE(own[duplicate ? 0 : 1], after[duplicate ? 0 : 1]) << duplicate;
    // The lane runs at 48000 and the selection at its own rate: the copy's clear takes only
    // the range behind the selection, never the points copied.
    if (duplicate) { EXPECT_EQ(own[0], after[0].substr(0, own[0].size())); }
    ASSERT_EQ(noErr, UndoLastEdit());
    EXPECT_EQ(own[0], BusPoints(0)) << duplicate;
    EXPECT_EQ(own[1], BusPoints(1)) << duplicate;
    ASSERT_EQ(noErr, RedoEdit());
    EXPECT_EQ(after[0], BusPoints(0)) << duplicate;
    EXPECT_EQ(after[1], BusPoints(1)) << duplicate;
    ResetUndoHistory();
    ClipboardCommand(true, true);
    MakeTable();  // the next round starts from racks without points
  }
}

// A whole track replaced by the track window's Paste, and a track the paste made, come back
// as they were with Undo.
TEST_F(PasteUndoTest, TracksAPasteReplacedOrMadeComeBackWithUndo) {
  SetThemeAndOldTracks();
  const std::vector<uint8_t> before = clip_test::ListBytes(GetCurrentTrackEventList());
  gEditContextKind = kContextTrackWindow;
  Copy(1, 1, 4000);
  SelectOnly(2);
  SetTimeRange(1, 1);
  ASSERT_EQ(noErr, PasteFromClipboard(0, 0, kUndoKindPaste, nullptr));
  ASSERT_EQ((std::vector<clip_test::Ev>{Note(100, 10, 70), Note(3000, 10, 71)}), EventsOf(2));
  ASSERT_EQ(noErr, UndoLastEdit());
  SelectSong(song_);
  ASSERT_TRUE(SelectTrackWithNumber(2));
  EXPECT_EQ(before, clip_test::ListBytes(GetCurrentTrackEventList()));
  Str255 name;
  GetTrackNameText(gCurrentTrack, name);
  EXPECT_EQ("Old", std::string(reinterpret_cast<char*>(name + 1), name[0]));

  // Tracks 1 and 2 onto 3 and 4: the song has no track 4 until the paste makes it.
  gEditContextKind = kContextEditorNotes;
  ASSERT_FALSE(SelectTrackWithNumber(4));
  SelectOnly(1);
  SelectTrackSlot(2);
  RecomputeSelectionBounds(gTrackSelection, false);
  SetTimeRange(50, 300);
  CopyToClipboard(0, 2);
  SelectOnly(3);
  SetTimeRange(500, 500);
  ASSERT_EQ(noErr, PasteFromClipboard(0, 0, kUndoKindPaste, nullptr));
  ASSERT_EQ((std::vector<clip_test::Ev>{Note(650, 10, 40)}), EventsOf(4));
  ASSERT_EQ(noErr, UndoLastEdit());
  SelectSong(song_);
  EXPECT_FALSE(SelectTrackWithNumber(4));
  EXPECT_EQ(std::vector<clip_test::Ev>{}, EventsOf(3));
}

}  // namespace

