// The view modes of the editor's panes: the modes each kind of track and instrument row may
// take, the switches that fall back (drums without a drum map), the drum column's width, the
// pop-up's lists, removing a pane and the layout in which one pane fills the window.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "editors/lanes/lane_controllers.h"
#include "editors/editor_hooks.h"
#include "editors/panes/drum_list_width.h"
#include "editors/panes/pane_headers.h"
#include "editors/panes/pane_scrolling.h"
#include "editors/timeline/lane_values.h"
#include "editors/timeline/timeline_axis.h"
#include "editors/views/view_modes.h"
#include "platform/files/file_locations.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "base/resource_files.h"
#include "platform/controls/controls.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_pane_hooks.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/pane_table.h"
#include "song/instruments/instrument_table.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/model/editor_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/events/seq_event.h"
#include "song/model/songs.h"
#include "song/prefs/drum_set_loading.h"
#include "song/model/track_drum_map.h"
#include "song/model/track_numbers.h"
#include "song/model/utility_track_access.h"
#include "tests/shell/fields/fields_fixture.h"
#include "tests/test_support.h"

namespace fields_test {
namespace {

constexpr uint8_t kMidi = 0, kAudio = kAudioTrackOutputKind, kInstrument = kInstrumentTrackOutputKind;

class ViewModesTest : public FieldsTest {
 protected:
  void SetUp() override {
    FieldsTest::SetUp();
    CreatePlaceholderAppWindow(&slot_, &gMainEditorRecord, kMainEditorWindowKind, "Editor", Rect{60, 20, 660, 820});
    ResetSongDatabase();
    ASSERT_EQ(noErr, CreateSongTracks(6, 1));
    RebuildTrackNumberMap();
    // Panes: track 1, track 2 twice, track 3.
    const uint8_t tracks[] = {1, 2, 2, 3};
    for (int k = 0; k < 4; ++k) ASSERT_EQ(noErr, CreateEditorPane(int16_t(100 + 100 * k), false, tracks[k]));
    SelectEditorPane(0);
    gCurrentPaneSlot = 0;
    savedAux_ = gAuxBusCount;
  }
  void TearDown() override {
    gAuxBusCount = savedAux_;
    gCurrentPaneSlot = 0;
    ClearEditorPanes();
    FieldsTest::TearDown();
  }
  void MakeTrack(uint8_t outputKind) {
    SelectEditorPane(0);
    gCurrentTrack[kTrackOutputKind] = outputKind;
    gCurrentTrack[kTrackFlags] &= uint8_t(~kTrackFlagPlaysInstrument);
    gCurrentTrack[kTrackType] = outputKind == kInstrument ? kDeviceKindPlugin : 0;
  }
  // The current track's events: a note-on of each note, in this order.
  Handle GiveNoteEvents(const std::vector<uint8_t>& notes) {
    Handle events = NewHandleClear(Size(notes.size()) * kLongEventSize + kEndRecordSize);
    for (size_t k = 0; events && k < notes.size(); ++k)
      FillLongEvent(reinterpret_cast<uint8_t*>(HandleData(events)) + k * kLongEventSize, uint32_t(10 + k), 0x90, notes[k], 100, 10);
    TrackEntryView(gCurrentTrack).SetEventList(events);
    return events;
  }
  // An empty drum map as the current track's.
  Handle GiveDrumMap() {
    Handle map = NewHandleClear(kDrumMapMinimumSize);
    if (map) TrackEntryView(gCurrentTrack).SetDrumData(map);
    return map;
  }
  // The rows of the map (their notes), each note's row checked against them.
  static std::vector<int> Rows(const uint8_t* map) {
    std::vector<int> out;
    for (int r = 1; r <= map[kDrumMapRowCount]; ++r) {
      out.push_back(map[kDrumMapNoteOfRow + r]);
      EXPECT_EQ(r, map[kDrumMapRowOfNote + map[kDrumMapNoteOfRow + r]]) << "row of note " << out.back();
    }
    return out;
  }
  AppWindow* slot_ = nullptr;
  int32_t savedAux_ = 0;
};

TEST_F(ViewModesTest, EachKindOfTrackTakesItsAllowedModes) {
  struct Case {
    uint8_t kind;
    int16_t request;
    int32_t controller;
    int16_t mode;
    int32_t controllerAfter;
  } cases[] = {
      {kAudio, 3, 1, 11, 1},         // 'K' on an audio track: pan automation
      {kAudio, 3, 7, 10, 7},         // with controller 7: volume automation
      {kAudio, 0, 1, 9, 1},          // notes become the waveform
      {kAudio, 4, 1, 9, 1},          // the parameter lane needs plug-ins or regions
      {kAudio, 13, 1, 13, 1},
      {kMidi, 13, 1, 3, 7},          // a send on a MIDI track: controller 7
      {kMidi, 10, 1, 3, 7},
      {kMidi, 11, 1, 3, 10},
      {kMidi, 14, 1, 3, 10},
      {kMidi, 12, 1, 12, 1},
      {kMidi, 16, 1, 16, 1},
      {kMidi, 9, 1, 0, 1},
      {kMidi, 15, 1, 0, 1},
      {kMidi, 40, 1, 0, 1},
      {kMidi, -3, 1, 0, 1},
      {kMidi, 5, 1, 5, 1},
      {kInstrument, 13, 1, 13, 1},   // an instrument track keeps its automation
      {kInstrument, 3, 1, 3, 1},     // and its MIDI lanes
      {kInstrument, 9, 1, 9, 1},
  };
  for (const Case& c : cases) {
    MakeTrack(c.kind);
    gLaneController = c.controller;
    EXPECT_EQ(c.mode, GetAllowedViewMode(c.request)) << int(c.kind) << " asks " << c.request;
    EXPECT_EQ(c.controllerAfter, gLaneController) << int(c.kind) << " asks " << c.request;
  }
}

TEST_F(ViewModesTest, InstrumentRowsKeepOnlyTheirOwnLanes) {
  gAuxBusCount = 2;
  struct Case {
    int16_t slot, request, mode;
  } cases[] = {
      {1, 10, 10}, {2, 11, 11}, {1, 0, 12}, {2, 15, 12},  // aux buses
      {3, 15, 15}, {3, 10, 12},                           // the master row
      {4, 10, 12}, {4, 0, 12},                            // past the master
  };
  for (const Case& c : cases) {
    gCurrentPaneSlot = c.slot;
    EXPECT_EQ(c.mode, GetAllowedViewMode(c.request)) << "slot " << c.slot << " asks " << c.request;
  }
}

TEST_F(ViewModesTest, SwitchingKeepsThePreviousModeAndFallsBackWithoutADrumMap) {
  MakeTrack(kMidi);
  gLaneController = 1;
  SetEditorViewMode(13);
  EXPECT_EQ(3, gEditorPanes[0].viewMode);
  EXPECT_EQ(3, gCurrentViewMode);
  EXPECT_EQ(7, gLaneController);
  SetEditorViewMode(4);
  EXPECT_EQ(4, gEditorPanes[0].viewMode);
  EXPECT_EQ(3, gEditorPanes[0].previousViewMode);
  ASSERT_FALSE(TrackEntryView(gCurrentTrack).DrumData());
  SetEditorViewMode(1);  // no drum map can be had: notes
  EXPECT_EQ(0, gEditorPanes[0].viewMode);
  EXPECT_EQ(0, gCurrentViewMode);
  // No controller chosen: the first one the track uses, none gives 1, stored in the track.
  gLaneController = 200;
  SetEditorViewMode(2);
  EXPECT_EQ(1, gLaneController);
  EXPECT_EQ(1, ReadU16BE(gCurrentTrack + kTrackLaneController));
}

// The rows that show a track take its remembered mode by the same rules as a switch, also
// while an instrument row is the current pane.
TEST_F(ViewModesTest, RowsTakeTheRememberedModeOfTheirTrackByTheAllowedRules) {
  gSongEditorHooks.allowedTrackViewMode = GetAllowedTrackViewMode;
  gEditorPanes[3].viewMode = 6;
  struct Case {
    uint8_t kind;
    uint8_t remembered;
    int32_t controller;
    uint8_t mode;
  } cases[] = {
      {kAudio, 3, 7, 10},   // volume automation, not the waveform
      {kAudio, 3, 1, 11},
      {kAudio, 0, 1, 9},
      {kMidi, 13, 1, 3},    // a send asked of a MIDI track: its controller lane
      {kMidi, 1, 1, 0},     // a drum view without drum data: notes
      {kMidi, 5, 1, 5},
      {kInstrument, 11, 1, 11},
  };
  for (bool instrumentRowCurrent : {false, true}) {
    for (const Case& c : cases) {
      SelectEditorPane(1);  // track 2, shown by panes 1 and 2
      gCurrentTrack[kTrackOutputKind] = c.kind;
      gCurrentTrack[kTrackFlags] &= uint8_t(~kTrackFlagPlaysInstrument);
      gCurrentTrack[kTrackType] = c.kind == kInstrument ? kDeviceKindPlugin : 0;
      gCurrentTrack[kTrackViewMode] = c.remembered;
      gLaneController = c.controller;
      gEditorPanes[1].viewMode = gEditorPanes[2].viewMode = 6;
      if (instrumentRowCurrent) {
        gCurrentPaneSlot = 1;
        RelayoutRowsForTrack(false);
      } else {
        RestoreRowViewMode(true);
        EXPECT_EQ(c.mode, gCurrentViewMode);
        RelayoutRowsForTrack(false);
      }
      EXPECT_EQ(c.mode, gEditorPanes[1].viewMode) << int(c.kind) << " remembers " << int(c.remembered);
      EXPECT_EQ(c.mode, gEditorPanes[2].viewMode) << int(c.kind) << " remembers " << int(c.remembered);
      gCurrentPaneSlot = 0;
    }
  }
  EXPECT_EQ(6, gEditorPanes[3].viewMode) << "another track's row keeps its mode";
  gSongEditorHooks.allowedTrackViewMode = nullptr;
}

// A drum view of a track without a drum map makes one from the preferences file's first drum
// set: its names and custom names, the default velocity levels, and a row for each note the
// track plays, sorted by note. The current resource file stays current.
TEST_F(ViewModesTest, ADrumViewMakesTheMissingDrumMapFromTheFirstDrumSet) {
  zarin_test::TempFolder folder;
  FSSpec file;
  PathToSpec(folder.File("Preferences"), &file);  // not there yet: the record still names it
  FSpCreateResFile(&file, kAppCreator, kPrefsFileType, -1);
  int16_t savedPrefs = gPrefsResFile, current = CurResFile();
  gPrefsResFile = FSpOpenResFile(&file, fsRdWrPerm);
  ASSERT_NE(-1, gPrefsResFile);
  std::vector<uint8_t> set(134 + 8 + 5 + 1, 0);  // one custom name, "Clap", padded to even
  set[1] = 1;
  set[6 + 36] = 1;
  set[6 + 39] = 128;
  std::memcpy(&set[134 + 8], "\004Clap", 5);
  Handle resource = NewHandle(Size(set.size()));
  ASSERT_TRUE(resource);
  std::memcpy(HandleData(resource), set.data(), set.size());
  AddResource(resource, FourCC("DSET"), 200, reinterpret_cast<const uint8_t*>("\012Studio Kit"));
  ASSERT_EQ(noErr, ResError());
  UseResFile(current);

  MakeTrack(kMidi);
  Handle events = GiveNoteEvents({42, 36, 42, 38});
  SetEditorViewMode(1);
  EXPECT_EQ(1, gEditorPanes[0].viewMode);
  const uint8_t* map = GetTrackDrumMap(gCurrentTrack);
  ASSERT_TRUE(map);
  EXPECT_EQ(Size(set.size()) + kDrumMapExtraBytes, GetHandleSize(TrackEntryView(gCurrentTrack).DrumData()));
  EXPECT_EQ((std::vector<int>{36, 38, 42}), Rows(map));
  EXPECT_EQ("Studio Kit", std::string(reinterpret_cast<const char*>(map + 1), map[0]));
  EXPECT_EQ(200, ReadU16BE(map + kDrumMapSetId));
  EXPECT_EQ((std::vector<int>{122, 100, 78, 56, 34}), std::vector<int>(map + kDrumMapVelocities, map + kDrumMapVelocities + 5));
  EXPECT_EQ(1, ReadU16BE(map + kDrumMapCustomNameCount));
  EXPECT_EQ(1, map[kDrumMapNameNumbers + 36]);
  EXPECT_EQ(128, map[kDrumMapNameNumbers + 39]);
  EXPECT_EQ(0, std::memcmp(map + kDrumMapMinimumSize + 8, "\004Clap", 5));
  EXPECT_EQ(0, std::memcmp(gEditorDrumState, map, 6));
  EXPECT_EQ(current, CurResFile());

  Handle made = TrackEntryView(gCurrentTrack).DrumData();
  SetEditorViewMode(0);
  SetEditorViewMode(16);  // the map is kept, not made again
  EXPECT_EQ(made, TrackEntryView(gCurrentTrack).DrumData());
  EXPECT_EQ(16, gEditorPanes[0].viewMode);

  CloseResFile(gPrefsResFile);
  gPrefsResFile = savedPrefs;
  UseResFile(current);
  TrackEntryView(gCurrentTrack).SetDrumData(Handle());
  TrackEntryView(gCurrentTrack).SetEventList(Handle());
  DisposeHandle(made);
  DisposeHandle(events);
}

// Leaving a drum view makes an untouched drum map's rows again from the events (sorted by
// note, stale rows gone, names kept); a map with rows added, or shown in drums by another
// pane, keeps its rows.
TEST_F(ViewModesTest, LeavingTheDrumViewRebuildsTheRowsOfAnUntouchedDrumMap) {
  MakeTrack(kMidi);
  Handle events = GiveNoteEvents({42, 36, 42, 38});
  ASSERT_TRUE(events);
  Handle drums = GiveDrumMap();
  ASSERT_TRUE(drums);
  struct Case {
    uint8_t flags;
    bool otherDrumPane;
    std::vector<int> rows;
  } cases[] = {
      {0, false, {36, 38, 42}},
      {kDrumMapRowsAdded, false, {50}},
      {0, true, {50}},
  };
  for (const Case& c : cases) {
    uint8_t* map = reinterpret_cast<uint8_t*>(HandleData(drums));
    std::fill(map + kDrumMapRowOfNote, map + kDrumMapRowOfNote + 256, uint8_t(0));
    map[kDrumMapRowCount] = 1;
    map[kDrumMapNoteOfRow + 1] = 50;
    map[kDrumMapRowOfNote + 50] = 1;
    map[kDrumMapFlags] = c.flags;
    map[kDrumMapNameNumbers + 36] = 9;
    gEditorPanes[3].track = c.otherDrumPane ? gEditorPanes[0].track : 3;
    gEditorPanes[3].viewMode = c.otherDrumPane ? 16 : 0;
    SelectEditorPane(0);
    SetEditorViewMode(1);
    ASSERT_EQ(1, gEditorPanes[0].viewMode);
    SetEditorViewMode(0);
    EXPECT_EQ(c.rows, Rows(reinterpret_cast<const uint8_t*>(HandleData(drums)))) << int(c.flags) << " " << c.otherDrumPane;
    EXPECT_EQ(9, reinterpret_cast<uint8_t*>(HandleData(drums))[kDrumMapNameNumbers + 36]);
  }
  gEditorPanes[3].track = 3;
  gEditorPanes[3].viewMode = 0;
  TrackEntryView(gCurrentTrack).SetDrumData(Handle());
  TrackEntryView(gCurrentTrack).SetEventList(Handle());
  DisposeHandle(drums);
  DisposeHandle(events);
}

TEST_F(ViewModesTest, TheDrumColumnIsWideOnlyWhileAShownPaneIsInADrumView) {
  MakeTrack(kMidi);
  Handle map = NewHandleClear(kDrumMapMinimumSize);
  ASSERT_TRUE(map);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(HandleData(map));
  for (int i = 0; i < 6; ++i) bytes[i] = uint8_t(10 + i);
  TrackEntryView(gCurrentTrack).SetDrumData(map);
  struct Case {
    uint8_t stored;
    int16_t mode;
    bool hidden;
    int16_t width;
  } cases[] = {
      {200, 0, false, 28},  // no drum view: the key column whatever the song stores
      {200, 1, false, 200},
      {3, 16, false, 96},   // a byte below 6: the default
      {200, 1, true, 28},   // a hidden pane does not count
  };
  for (const Case& c : cases) {
    gCurrentSong[kSongDrumColumnWidth] = c.stored;
    SetEditorViewMode(c.mode);
    gEditorPanes[0].flags = c.hidden ? kPaneHidden : 0;
    UpdateDrumListWidth();
    EXPECT_EQ(c.width, gDrumListWidth) << int(c.stored) << " mode " << c.mode;
    EXPECT_EQ(c.width, gTimelineFrame.originX);
  }
  EXPECT_EQ(13, gEditorDrumState[3]);
  gEditorPanes[0].flags = 0;
}

// A song opened with a pane in a drum view shows its drum list at the song's width from the
// start, not at the key column's width of the song shown before.
TEST_F(ViewModesTest, AStoredPaneTableInADrumViewWidensTheDrumColumn) {
  InstallEditorHooks();
  MakeTrack(kMidi);
  Handle map = NewHandleClear(kDrumMapMinimumSize);
  ASSERT_TRUE(map);
  TrackEntryView(gCurrentTrack).SetDrumData(map);
  gCurrentSong[kSongDrumColumnWidth] = 120;
  std::vector<uint8_t> table(kSongPaneTableSize);
  for (int16_t mode : {16, 0}) {
    SetEditorViewMode(mode);
    WriteLivePaneTable(table.data());
    SetEditorViewMode(int16_t(mode == 0 ? 16 : 0));  // the other view while the song is away
    UpdateDrumListWidth();
    ASSERT_TRUE(ApplyPaneTable(table.data(), Size(table.size()), true));
    EXPECT_EQ(mode, gEditorPanes[0].viewMode);
    EXPECT_EQ(mode ? 120 : 28, gDrumListWidth) << "mode " << mode;
    EXPECT_EQ(gDrumListWidth, gTimelineFrame.originX) << "mode " << mode;
  }
  TrackEntryView(gCurrentTrack).SetDrumData(Handle());
  DisposeHandle(map);
}

TEST_F(ViewModesTest, ThePopUpListsFollowTheKindOfTrack) {
  gAuxBusCount = 1;
  auto choices = [] {
    uint8_t modes[32];
    int16_t n = GetViewModeChoices(modes);
    return std::vector<int>(modes, modes + n);
  };
  MakeTrack(kMidi);
  EXPECT_EQ((std::vector<int>{0, 1, 16, 2, 3, 4, 5, 6, 7}), choices());
  MakeTrack(kAudio);
  EXPECT_EQ((std::vector<int>{9, 10, 11, 13, 14}), choices());
  MakeTrack(kInstrument);
  EXPECT_EQ((std::vector<int>{0, 1, 16, 2, 3, 4, 5, 6, 7, 9, 10, 11, 13, 14}), choices());
  gCurrentPaneSlot = 1;
  EXPECT_EQ((std::vector<int>{10, 11}), choices());
  gCurrentPaneSlot = 2;
  EXPECT_EQ((std::vector<int>{15}), choices());
  // Right of the title, the lanes that name what they show take the click; a drum view keeps
  // its pop-up there.
  std::vector<int> naming;
  for (int16_t mode = 0; mode <= kGreatestViewMode; ++mode)
    if (ModeFieldNamesLane(mode)) naming.push_back(mode);
  EXPECT_EQ((std::vector<int>{3, 12, 13, 14}), naming);
  const std::pair<int16_t, const char*> titles[] = {
      {0, "Notes"}, {3, "Controller"}, {8, "Tempo"}, {16, "Drum Map"}, {17, ""}, {-1, ""}};
  for (const auto& [mode, text] : titles) {
    Str255 title;
    GetViewModeTitle(mode, title);
    EXPECT_EQ(text, std::string(reinterpret_cast<char*>(title + 1), title[0])) << "mode " << mode;
  }
}

TEST_F(ViewModesTest, RemovingAPaneMovesTheLaterPanesForwardAndHandsTheTrackItsOtherView) {
  gEditorPanes[1].viewMode = 4;
  gEditorPanes[1].lane = 11;
  gEditorPanes[2].viewMode = 5;
  gEditorPanes[2].lane = 64;
  LayoutEditorPanes();
  uint16_t thirdTop = gEditorPanes[3].top;
  ControlRef lastBar = gEditorPanes[3].scrollBar;
  EXPECT_EQ(2, FindOtherPaneOfTrack(1));
  EXPECT_EQ(-1, FindOtherPaneOfTrack(0));
  SelectEditorPane(1);
  RemoveEditorPane(1);
  ASSERT_EQ(3, gEditorPaneCount);
  EXPECT_EQ(5, gCurrentTrack[kTrackViewMode]) << "the other pane's mode";
  EXPECT_EQ(64, ReadU16BE(gCurrentTrack + kTrackLaneController));
  EXPECT_EQ(2, gEditorPanes[1].track);
  EXPECT_EQ(lastBar, gEditorPanes[2].scrollBar);
  EXPECT_EQ(thirdTop, gEditorPanes[2].top);
  EXPECT_EQ(-1, FindOtherPaneOfTrack(1));
  EXPECT_LT(gCurrentPaneIndex, gEditorPaneCount);
  // The last pane is never removed.
  RemoveEditorPane(2);
  RemoveEditorPane(1);
  RemoveEditorPane(0);
  RemoveEditorPane(7);
  EXPECT_EQ(1, gEditorPaneCount);
}

TEST_F(ViewModesTest, OnePaneFillsTheWindowAndTheStackComesBack) {
  LayoutEditorPanes();
  std::vector<uint16_t> tops;
  for (int k = 0; k <= gEditorPaneCount; ++k) tops.push_back(gEditorPanes[k].top);
  ToggleSinglePaneLayout(2);
  for (int k = 0; k < gEditorPaneCount; ++k) {
    EXPECT_TRUE(gEditorPanes[k].flags & kPaneSharesHeight);
    EXPECT_EQ(k != 2, (gEditorPanes[k].flags & kPaneHidden) != 0) << k;
  }
  EXPECT_EQ(tops[0], gEditorPanes[2].top) << "the shown pane starts under the header";
  EXPECT_EQ(2, FindEditorPaneAt(int16_t(tops[0] + 20)));
  EXPECT_EQ(2, FindEditorPaneAt(int16_t(tops[3] + 20)));
  EXPECT_TRUE(IsPointInPane(2, Point{int16_t(tops[2] + 150), 50}));
  EXPECT_FALSE(IsPointInPane(0, Point{int16_t(tops[0] + 5), 50}));
  ToggleSinglePaneLayout(2);
  for (int k = 0; k <= gEditorPaneCount; ++k) EXPECT_EQ(tops[k], gEditorPanes[k].top) << k;
  for (int k = 0; k < gEditorPaneCount; ++k) EXPECT_EQ(0, gEditorPanes[k].flags) << k;
  // Removing a pane of the single layout brings the stack back first.
  ToggleSinglePaneLayout(1);
  RemoveEditorPane(1);
  for (int k = 0; k < gEditorPaneCount; ++k) EXPECT_EQ(0, gEditorPanes[k].flags) << k;
  EXPECT_EQ(tops[0], gEditorPanes[0].top);
  EXPECT_EQ(tops[2], gEditorPanes[1].top);
}

void SixtyRowsTenShown(int16_t, int16_t* rows, int16_t* fitting) {
  *rows = 60;
  *fitting = 10;
}

// The rows a drum view is scrolled by stay in the track's drum map: the bar shows them when
// the drum view opens (within the bar's range), the scroll action stores them there and not
// in the note view's scroll byte, and the drum view shows them again after the note view.
TEST_F(ViewModesTest, ADrumViewsScrollIsKeptInItsDrumMap) {
  auto* saved = gEditorPaneHooks.drumListRows;
  gEditorPaneHooks.drumListRows = SixtyRowsTenShown;
  MakeTrack(kMidi);
  Handle events = GiveNoteEvents({36, 38});
  Handle map = GiveDrumMap();
  ASSERT_TRUE(map);
  struct Case {
    uint8_t stored;
    int16_t shown;
  } cases[] = {{0, 0}, {7, 7}, {50, 50}, {200, 50}};
  for (const Case& c : cases) {
    SetEditorViewMode(0);
    reinterpret_cast<uint8_t*>(HandleData(map))[kDrumMapScroll] = c.stored;
    SetEditorViewMode(1);
    ASSERT_EQ(1, gEditorPanes[0].viewMode);
    EXPECT_EQ(c.shown, GetControlValue(gEditorPanes[0].scrollBar)) << int(c.stored);
  }
  ControlRef bar = gEditorPanes[0].scrollBar;
  SetControlValue(bar, 12);
  const uint8_t noteScroll = gCurrentTrack[kTrackScrollByte];
  ScrollVerticalAction(bar, kControlDownButtonPart);
  EXPECT_EQ(13, GetControlValue(bar));
  EXPECT_EQ(13, reinterpret_cast<uint8_t*>(HandleData(map))[kDrumMapScroll]);
  EXPECT_EQ(noteScroll, gCurrentTrack[kTrackScrollByte]) << "the note view's own scroll stays";
  SetEditorViewMode(0);
  EXPECT_NE(13, GetControlValue(bar));
  SetEditorViewMode(16);
  EXPECT_EQ(13, GetControlValue(bar));

  SetEditorViewMode(0);
  TrackEntryView(gCurrentTrack).SetDrumData(Handle());
  TrackEntryView(gCurrentTrack).SetEventList(Handle());
  DisposeHandle(map);
  DisposeHandle(events);
  gEditorPaneHooks.drumListRows = saved;
}

}  // namespace
}  // namespace fields_test
