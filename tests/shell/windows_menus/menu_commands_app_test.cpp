// Every item of every menu of the application's resources reaches the command dispatcher
// after a headless start, and the commands of the track, processing, Window, notepad, tools
// and refresh menus act on the song and the windows.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "editors/editor_commands.h"
#include "editors/timeline/timeline_axis.h"
#include "song/conductor/timebase.h"
#include "platform/events/classic_events.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/windows/windows.h"
#include "plugins/plugin_host_commands.h"
#include "sequencer/transport/engine_options.h"
#include "sequencer/transport/sync_source.h"
#include "editors/views/track_switches.h"
#include "application/app/app_entry.h"
#include "application/app/shutdown.h"
#include "application/app/startup.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "application/menus/menu_bar.h"
#include "application/menus/menu_dispatch.h"
#include "application/menus/menu_items.h"
#include "application/menus/menu_state.h"
#include "application/menus/notepad_menu.h"
#include "application/menus/option_toggles.h"
#include "application/menus/track_menu_commands.h"
#include "application/menus/track_menu_state.h"
#include "application/menus/window_menu_items.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/context_help.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "sequencer/midi/midi_output.h"
#include "sequencer/midi/quicktime_music_output.h"
#include "song/instruments/instrument_record.h"
#include "platform/files/file_locations.h"
#include "sequencer/midi/midi_name_documents.h"
#include "tests/platform/windows/windows_test_support.h"
#include "tests/sequencer/patch_names/patch_names_fixture.h"
#include "tests/shell/app/app_fixture.h"

namespace app_test {
namespace {

OSStatus IgnoreOpen(const char*) { return noErr; }

class MenuCommands : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartUpApplication(40);
    SetHelpOpenProc(IgnoreOpen);
  }
  void TearDown() override {
    SetHelpOpenProc(nullptr);
    while (WindowRef left = GetPluginEditorWindow(0)) ForgetPluginEditorWindow(left);
    QuitApplication(0);
    AppTest::TearDown();
  }
  static WindowRef Window(int16_t kind) { return GetAppWindowRef(GetWindowForKind(kind)); }
  static int16_t MarkOf(MenuRef menu, int16_t item) {
    int16_t mark = -1;
    GetItemMark(menu, MenuItemIndex(item), &mark);
    return mark;
  }
  // Three numbered tracks (0, 1, 2); tracks 0 and 2 selected.
  static void MakeTracks() {
    ASSERT_EQ(noErr, CreateSongTracks(3, 1));
    ClearTrackSelectionMask();
    SetTrackSelectionBounds(0, 47);
    SelectTrackSlot(0);
    SelectTrackSlot(2);
  }
  static uint8_t* Track(int32_t i) { return GetTrackEntryAt(i); }
  // A Return waits in the queue to answer an alert the command may show; unused, it goes.
  OSStatus DispatchAnsweringAlert(int16_t menu, int16_t item) {
    PostKey('\r', 0x24, 0);
    OSStatus result = DispatchMenuCommand(menu, item);
    FlushEvents(everyEvent, 0);
    return result;
  }
};

// The menus the program loads and, per menu, the items that answer -9874 (the rest answer
// 0). Items that open modal dialogs or file choosers are left to the dialog tests.
TEST_F(MenuCommands, EveryItemOfEveryMenuIsHandledOrPassedOn) {
  const int16_t menus[] = {427, 428, 429, 430, 433, 440, 445, 435, 498, 193, 77, 66, 67, 68, 69,
                           86,  91,  87,  88,  70,  72,  79,  73,  85,  95,  92,  93, 96, 184, 89};
  const std::set<int16_t> passedOnMenus = {88, 184};
  const std::map<int16_t, std::set<int16_t>> passedOn = {
      {428, {3, 5, 9, 11, 13, 15, 20, 22}},  // separators; no song exporter yet
      {445, {6}},                                                   // the system's item
  };
  const std::map<int16_t, std::set<int16_t>> modal = {
      {427, {1, 3}}, {428, {1, 2, 6, 7, 8, 12, 16, 17, 18, 19, 23}}, {430, {13, 14}}, {440, {6}}, {445, {8, 12, 13, 16}}, {92, {1}}, {93, {1}}, {96, {1}}};
  int checked = 0;
  for (int16_t id : menus) {
    MenuRef menu = GetMenuHandle(id);
    ASSERT_NE(nullptr, menu) << id;
    int16_t items = int16_t(CountMenuItems(menu));
    for (int16_t item = 1; item <= items; ++item) {
      if (modal.count(id) && modal.at(id).count(item)) continue;
      bool passes = passedOnMenus.count(id) || (passedOn.count(id) && passedOn.at(id).count(item));
      EXPECT_EQ(passes ? -9874 : noErr, DispatchAnsweringAlert(id, item)) << "menu " << id << " item " << item;
      EXPECT_EQ(0, gQuitFlag) << id << "/" << item;
      ++checked;
    }
  }
  EXPECT_GT(checked, 150);
  EXPECT_EQ(-9874, DispatchMenuCommand(999, 1));
  EXPECT_EQ(noErr, DispatchMenuCommand(kWindowMenuId, 40)) << "beyond the menu: no window, nothing";
}

TEST_F(MenuCommands, TrackCommandsSilenceTheSelectionAsOneUndoStepAndGroupTracks) {
  MakeTracks();
  uint32_t redraws = gRedrawRequests[kTrackWindowKind];
  EXPECT_EQ(noErr, DispatchMenuCommand(86, 1));
  EXPECT_TRUE(Track(0)[kTrackFlags] & kTrackFlagSilent);
  EXPECT_FALSE(Track(1)[kTrackFlags] & kTrackFlagSilent);
  EXPECT_TRUE(Track(2)[kTrackFlags] & kTrackFlagSilent);
  EXPECT_GT(gRedrawRequests[kTrackWindowKind], redraws);

  UpdateMenuState();
  MenuRef commands = GetMenuHandle(86);
  EXPECT_FALSE(IsMenuItemEnabled(commands, 1)) << "every selected track is silent already";
  EXPECT_TRUE(IsMenuItemEnabled(commands, 2));
  EXPECT_TRUE(IsMenuItemEnabled(commands, 7)) << "two tracks selected";
  EXPECT_FALSE(IsMenuItemEnabled(commands, 8)) << "no group yet";

  EXPECT_TRUE(CanUndo());
  EXPECT_EQ(noErr, DispatchMenuCommand(kEditMenuId, 1));  // Undo
  EXPECT_FALSE(Track(0)[kTrackFlags] & kTrackFlagSilent);
  EXPECT_FALSE(Track(2)[kTrackFlags] & kTrackFlagSilent);
  EXPECT_EQ(noErr, DispatchMenuCommand(kEditMenuId, 2));  // Redo
  EXPECT_TRUE(Track(2)[kTrackFlags] & kTrackFlagSilent);
  DispatchMenuCommand(86, 2);
  EXPECT_FALSE(Track(0)[kTrackFlags] & kTrackFlagSilent);

  for (int i : {0, 1, 2}) Track(i)[kTrackType] = kGroupableTrackKind;
  Track(0)[kTrackFlags] = kTrackFlagMute;
  Track(1)[kTrackFlags] = kTrackFlagSolo | kTrackFlagAudible;
  Track(2)[kTrackFlags] = kTrackFlagSolo | kTrackFlagAudible;
  SongHeaderView(gCurrentSong).SetSoloCount(2);
  uint8_t counter = SongHeaderView(gCurrentSong).GroupCounter();
  DispatchMenuCommand(86, 8);
  uint8_t group = Track(0)[kTrackGroup];
  EXPECT_EQ(uint8_t(counter + 1), group);
  EXPECT_EQ(group, Track(2)[kTrackGroup]);
  EXPECT_EQ(0, Track(1)[kTrackGroup]) << "not selected";
  EXPECT_EQ(kTrackFlagMute, Track(2)[kTrackFlags]) << "the first track's low flag bits: muted, so not heard";
  EXPECT_EQ(1, SongHeaderView(gCurrentSong).SoloCount()) << "track 2 left the soloed tracks";
  EXPECT_EQ(kTrackFlagSolo | kTrackFlagAudible, Track(1)[kTrackFlags]) << "the one soloed track plays";
  DispatchMenuCommand(86, 7);
  EXPECT_EQ(uint8_t(group + 1), Track(2)[kTrackGroup]) << "linking groups the tracks anew";
  SongHeaderView(gCurrentSong).SetSoloCount(0);
}

// A track plays by its audible bit and the sync source follows the tracks that play audio:
// muting the one audio track through the menu (a song in step input, whose audio tracks
// follow the audio sample clock) silences it at once and hands the song to the own clock;
// unmuting a track that a song brought in silenced makes it heard again and gives the sample
// clock back.
TEST_F(MenuCommands, MutingAndUnmutingTracksChangesWhatPlaysAndTheSyncSource) {
  MakeTracks();
  SongHeaderView(gCurrentSong).SetSongMode(kSongModeStepInput);
  Handle regions = NewHandle(0);
  ASSERT_TRUE(regions);
  TrackEntryView(Track(0)).SetRegionList(regions);
  RecheckTrackModes();
  SetSyncSource(kSyncSourceSampleClock);
  ASSERT_TRUE(Track(0)[kTrackFlags] & kTrackFlagAudible);
  gSongModified = 0;

  DispatchMenuCommand(86, 1);
  EXPECT_FALSE(Track(0)[kTrackFlags] & kTrackFlagAudible) << "the muted track still plays";
  EXPECT_FALSE(Track(2)[kTrackFlags] & kTrackFlagAudible);
  EXPECT_TRUE(Track(1)[kTrackFlags] & kTrackFlagAudible) << "not selected";
  EXPECT_EQ(kSyncSourceInternal, GetSyncSource()) << "no audio track plays";
  EXPECT_NE(0, gSongModified);

  // As a song opened with its tracks muted brings them: silent and not audible.
  for (int i : {0, 2}) Track(i)[kTrackFlags] = uint8_t((Track(i)[kTrackFlags] | kTrackFlagSilent) & ~kTrackFlagAudible);
  SetSyncSource(kSyncSourceInternal);
  DispatchMenuCommand(86, 2);
  EXPECT_TRUE(Track(0)[kTrackFlags] & kTrackFlagAudible) << "the unmuted track stays silent";
  EXPECT_TRUE(Track(2)[kTrackFlags] & kTrackFlagAudible);
  EXPECT_EQ(kSyncSourceSampleClock, GetSyncSource()) << "the audio track plays again";

  TrackEntryView(Track(0)).SetRegionList(Handle());
  DisposeHandle(regions);
  SongHeaderView(gCurrentSong).SetSongMode(0);
  SetSyncSource(kSyncSourceInternal);
}

TEST_F(MenuCommands, TrackDisplayMarksTheSelectedTracksOnly) {
  MakeTracks();
  DispatchMenuCommand(91, 2);
  EXPECT_EQ(kTrackDisplayHighlighted, Track(0)[kTrackDisplayByte] & kTrackDisplayHighlighted);
  EXPECT_EQ(0, Track(1)[kTrackDisplayByte] & kTrackDisplayHighlighted);
  EXPECT_EQ(kTrackDisplayHighlighted, Track(2)[kTrackDisplayByte] & kTrackDisplayHighlighted);
  DispatchMenuCommand(91, 1);
  EXPECT_EQ(0, Track(0)[kTrackDisplayByte] & kTrackDisplayHighlighted);
  EXPECT_EQ(0, Track(2)[kTrackDisplayByte] & kTrackDisplayHighlighted);
}

TEST_F(MenuCommands, ProcessingNeedsAQualifyingTrackAndATimeSelection) {
  MakeTracks();
  gTimeSelection = TimeSelection{};
  int32_t alerts = CountAlertsShown();
  DispatchAnsweringAlert(85, 1);
  EXPECT_EQ(alerts + 1, CountAlertsShown()) << "no selected track qualifies";
  UpdateMenuState();
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(85), 0));

  Handle audio = NewHandle(16);
  WriteU32BE(Track(2) + kTrackRegionList, audio.id);
  SongHeaderView(gCurrentSong).SetSongMode(kSongModeStepInput);
  UpdateMenuState();
  EXPECT_TRUE(IsMenuItemEnabled(GetMenuHandle(85), 0));
  EXPECT_TRUE(IsMenuItemEnabled(gTransformMenu, 3));
  EXPECT_FALSE(IsMenuItemEnabled(gTransformMenu, 1)) << "audio tracks: transpose, controllers, tempo";
  alerts = CountAlertsShown();
  DispatchAnsweringAlert(85, 1);
  EXPECT_EQ(alerts + 1, CountAlertsShown()) << "no time selection";
  // With both, each item opens its own dialog (the acceptance tests of the processing run them).

  DispatchAnsweringAlert(95, 1);  // nothing to repeat yet
  EXPECT_EQ(alerts + 1, CountAlertsShown());
  WriteU32BE(Track(2) + kTrackRegionList, 0);
  SongHeaderView(gCurrentSong).SetSongMode(0);
  DisposeHandle(audio);
  EXPECT_EQ(kNoPluginCommand, gLastPluginItem);
}

TEST_F(MenuCommands, PluginEditorWindowsJoinTheWindowMenuAndItsMarks) {
  WindowRef editor = nullptr;
  Rect bounds{200, 200, 300, 400};
  ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, 0, &bounds, &editor));
  SetWTitle(editor, windows_test::PStr("EQ"));
  ASSERT_EQ(0, RegisterPluginEditorWindow(editor));
  EXPECT_EQ(20, GetWindowMenuItem(editor));
  ShowWindow(Window(kSongListKind));
  SelectWindow(Window(kSongListKind));
  UpdateMenuState();
  ASSERT_EQ(20, CountMenuItems(gWindowMenu));
  EXPECT_EQ(0, MarkOf(gWindowMenu, 20)) << "hidden";
  EXPECT_EQ(noErr, DispatchMenuCommand(kWindowMenuId, 20));
  EXPECT_EQ(editor, FrontNonFloatingWindow());
  UpdateMenuState();
  EXPECT_EQ(kFrontWindowMark, MarkOf(gWindowMenu, 20));
  EXPECT_EQ(kShownWindowMark, MarkOf(gWindowMenu, 5));
  DisposeWindow(editor);
  UpdateMenuState();
  EXPECT_EQ(18, CountMenuItems(gWindowMenu));
}

TEST_F(MenuCommands, AWindowItemBringsItsWindowForwardAndMarksItAtOnce) {
  HideWindow(Window(kMarkerListKind));
  ShowWindow(Window(kSongListKind));
  SelectWindow(Window(kSongListKind));
  UpdateMenuState();
  EXPECT_EQ(noErr, DispatchMenuCommand(kWindowMenuId, 11));  // the marker list
  EXPECT_EQ(Window(kMarkerListKind), FrontNonFloatingWindow());
  EXPECT_EQ(kFrontWindowMark, MarkOf(gWindowMenu, 11)) << "marked without another menu update";
  EXPECT_EQ(kShownWindowMark, MarkOf(gWindowMenu, 5));
}

TEST_F(MenuCommands, AStaleMarkGoesWhenItsWindowIsHidden) {
  ShowWindow(Window(kMixerKind));
  SelectWindow(Window(kMixerKind));
  UpdateMenuState();
  EXPECT_EQ(kFrontWindowMark, MarkOf(gWindowMenu, 18));
  HideWindow(Window(kMixerKind));
  HideWindow(Window(kConductorListKind));
  SetMenuItemMark(gWindowMenu, 9, kShownWindowMark);  // the conductor list's item, window hidden
  CheckWindowsMenuItems();
  EXPECT_EQ(0, MarkOf(gWindowMenu, 18));
  EXPECT_EQ(0, MarkOf(gWindowMenu, 9));
}

TEST_F(MenuCommands, TheLoopItemShowsTheRepeatsLeftAndTheEngineHidesIt) {
  gLoopRepeatTarget = 5;
  gLoopPassesPlayed = 2;
  DisableMenuItem(gWindowMenu, kLoopWindowItem);
  EXPECT_EQ(noErr, DispatchMenuCommand(kWindowMenuId, kLoopWindowItem));
  EXPECT_TRUE(IsMenuItemEnabled(gWindowMenu, kLoopWindowItem));
  EXPECT_EQ(3, gLoopWindowNumber);
  EXPECT_TRUE(IsWindowVisible(Window(kLoopWindowKind)));
  gLoopPassesPlayed = 9;
  DispatchMenuCommand(kWindowMenuId, kLoopWindowItem);
  EXPECT_EQ(0, gLoopWindowNumber);
  HideLoopWindowItem();
  EXPECT_FALSE(IsWindowVisible(Window(kLoopWindowKind)));
  EXPECT_FALSE(IsMenuItemEnabled(gWindowMenu, kLoopWindowItem));
  gLoopRepeatTarget = gLoopPassesPlayed = 0;

  uint16_t before = gViewOptionWord;
  ToggleViewMarkOption();  // the engine's other companion command
  EXPECT_EQ(before ^ kViewMarkBit, gViewOptionWord);
  EXPECT_EQ((gViewOptionWord & kViewMarkBit) ? checkMark : 0, MarkOf(gViewMenu, 13));
  ToggleViewMarkOption();
}

TEST_F(MenuCommands, JustificationActsOnTheNotepadInFrontOnly) {
  gNotepadJustification = kJustLeft;
  ShowWindow(Window(kSongListKind));
  SelectWindow(Window(kSongListKind));
  DispatchMenuCommand(193, 2);
  EXPECT_EQ(kJustLeft, gNotepadJustification);
  ShowWindow(Window(kNotepadKind));
  SelectWindow(Window(kNotepadKind));
  for (auto [item, just] : {std::pair{2, kJustCentre}, {3, kJustRight}, {4, kJustRight}, {1, kJustLeft}}) {
    EXPECT_EQ(noErr, DispatchMenuCommand(193, int16_t(item)));
    EXPECT_EQ(just, gNotepadJustification) << item;
  }
}

TEST_F(MenuCommands, ZoomStepsStayWithinTheLevelsAndRefreshFollowsTheShownWindows) {
  int32_t savedResolution = gTicksPerQuarter;
  gTicksPerQuarter = 96;  // levels 0..9
  gZoomLevel = 0;
  DispatchMenuCommand(kToolsMenuId, 16);  // Zoom In
  EXPECT_EQ(0, gZoomLevel) << "already in as far as ticks go, and no pane shows audio";
  for (int i = 0; i < 12; ++i) DispatchMenuCommand(kToolsMenuId, 15);  // Zoom Out
  EXPECT_EQ(9, gZoomLevel);
  DispatchMenuCommand(kToolsMenuId, 16);
  EXPECT_EQ(8, gZoomLevel);
  gZoomLevel = kInitialZoomLevel;
  gTicksPerQuarter = savedResolution;

  HideWindow(Window(kMainEditorWindowKind));
  ShowWindow(Window(kTrackWindowKind));
  DispatchMenuCommand(87, 2);
  EXPECT_EQ(0, gRefreshWindowKind) << "the track window follows nothing yet: passed over";
  ShowWindow(Window(kMainEditorWindowKind));
  SelectWindow(Window(kMainEditorWindowKind));  // the front-most shown one is chosen
  DispatchMenuCommand(87, 1);
  EXPECT_EQ(kMainEditorWindowKind, gRefreshWindowKind);
}

}  // namespace
namespace {

std::vector<std::string> ShownItems(MenuID id) {
  MenuRef menu = GetMenuHandle(id);
  std::vector<std::string> shown;
  for (MenuItemIndex item = 1; item <= CountMenuItems(menu); ++item) {
    MenuItemAttributes attributes = 0;
    GetMenuItemAttributes(menu, item, &attributes);
    Str255 text;
    GetMenuItemText(menu, item, text);
    if (!(attributes & kMenuItemAttrHidden)) shown.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
  }
  return shown;
}

}  // namespace

// Before a menu opens: the items without a command are disabled, the others are not, the
// View menu's placeholder rows show as one separator and the Tools menu's places without a
// command are hidden with the separators around them.
TEST_F(MenuCommands, CommandlessItemsAreDisabledAndPlaceholderRowsCollapse) {
  UpdateMenuState();
  struct Case {
    MenuID menu;
    MenuItemIndex item;
    bool enabled;
  } cases[] = {{428, 1, true},  {428, 2, true},  {428, 7, true},  {428, 9, false}, {428, 14, true}, {428, 21, false},
               {440, 12, true},
               {430, 13, true}, {440, 6, true}, {440, 20, true}, {445, 8, true},
               {445, 12, true}, {445, 13, true}, {445, 16, true}, {69, 1, true}, {69, 2, false}, {69, 4, true},
               {433, 1, false}, {433, 10, true}, {433, 12, true}, {433, 13, false}, {433, 24, false}};
  for (const Case& c : cases)
    EXPECT_EQ(IsMenuItemEnabled(GetMenuHandle(c.menu), c.item), c.enabled) << c.menu << " " << c.item;
  EXPECT_EQ(ShownItems(433), (std::vector<std::string>{"List Display", "-", "MIDI Thru", "-", "Video Window", "Show Track Colours",
                                                       "-", "Show Chosen Value", "Window Appearance", "Format"}));
  EXPECT_EQ(ShownItems(440),
            (std::vector<std::string>{"Store Locators", "Recall Locators", "-", "New Instrument\xC9", "Instrument Command", "Start-up Settings\xC9", "-",
                                      "Open Start-up Song", "-", "Song File References\xC9", "-", "Zoom Out", "Zoom In",
                                      "-", "MIDI Reset", "-", "Reset Window Positions"}));  // texts in Mac Roman
  UpdateMenuState();  // a second pass keeps them hidden
  EXPECT_EQ(17u, ShownItems(440).size());
}

// Tools item 18 names each selected track after its patch: on the built-in synth the
// instrument its channel plays (after a program change on it); on a MIDI port whose name
// document was read (Debian package ardour-data) the program's name in it, as an independent
// XML reader finds it. A track with no program, one the document does not name, one on an
// output with no names and an unselected one keep their names; one undo puts the names back,
// and a run that renames nothing makes no undo step.
TEST_F(MenuCommands, SelectedTracksAreNamedAfterTheirPatches) {
  constexpr const char* kDocument = "/usr/share/ardour7/patchfiles/Casio_CZ_1.midnam";
  constexpr uint8_t kPort = 3, kNoProgram = 0x80;
  const AssignmentOutput port{kAsgKindPortTable, kPort, 0, 0};
  auto expected = patch_names_test::ReadWithScript({kDocument})[kDocument];
  ASSERT_EQ(1u, expected.size()) << kDocument << " (Debian package ardour-data) has one bank";
  const std::map<int32_t, std::string>& listed = expected.begin()->second.names;
  ASSERT_TRUE(listed.count(7) && listed.count(20) && !listed.count(120));
  FSSpec document;
  ASSERT_EQ(noErr, PathToSpec(kDocument, &document));
  ASSERT_EQ(noErr, ReadMidiNameDocument(&document, port));

  ASSERT_EQ(noErr, CreateSongTracks(7, 1));
  PrepareQuickTimeMusicPorts();
  ASSERT_EQ(gOpenQuickTimeMusicPorts, 0xFFFF);
  uint8_t record[kMidiMessageHeader + 2] = {0, kMidiMessageHeader + 2};
  record[kMidiMessageHeader] = 0xC0;
  record[kMidiMessageHeader + 1] = 40;  // Violin
  QuickTimeMusicSend(record, 0);
  struct Case {
    const char* what;
    uint8_t device, program;
    bool selected;
    std::string named;  // empty: the name stays
  } cases[] = {
      {"the built-in synth", kDeviceKindQuickTimeMusic, 0, true, "Violin"},
      {"a named program on the port", kAsgKindPortTable, 7, true, listed.at(7)},
      {"another named program", kAsgKindPortTable, 20, true, listed.at(20)},
      {"a program the document leaves unnamed", kAsgKindPortTable, 120, true, ""},
      {"no program", kAsgKindPortTable, kNoProgram, true, ""},
      {"an output with no names", 0, 7, true, ""},
      {"not selected", kAsgKindPortTable, 7, false, ""},
  };
  ClearTrackSelectionMask();
  SetTrackSelectionBounds(0, 47);
  auto name = [](int32_t i) { return std::string(reinterpret_cast<char*>(Track(i) + kTrackName), kTrackNameLength); };
  auto padded = [](std::string text) { return text.substr(0, kTrackNameLength).append(kTrackNameLength - std::min<size_t>(text.size(), kTrackNameLength), ' '); };
  std::vector<std::string> before;
  for (int32_t i = 0; i < int32_t(std::size(cases)); ++i) {
    uint8_t* t = Track(i);
    t[kTrackType] = cases[i].device;
    t[kTrackMidiOutput] = kPort;
    t[kTrackFlags] &= uint8_t(~kTrackFlagPlaysInstrument);
    t[kTrackSetting70] = 0;
    t[kTrackProgram] = cases[i].program;
    if (cases[i].selected) SelectTrackSlot(i);
    before.push_back(name(i));
  }
  UndoRecord* step = GetCurrentUndoRecord();
  EXPECT_EQ(noErr, DispatchMenuCommand(kToolsMenuId, 18));
  EXPECT_NE(step, GetCurrentUndoRecord()) << "the renaming is a step";
  for (int32_t i = 0; i < int32_t(std::size(cases)); ++i)
    EXPECT_EQ(cases[i].named.empty() ? before[size_t(i)] : padded(cases[i].named), name(i)) << cases[i].what;
  EXPECT_EQ(noErr, DispatchMenuCommand(kEditMenuId, 1));  // Undo
  for (int32_t i = 0; i < int32_t(std::size(cases)); ++i) EXPECT_EQ(before[size_t(i)], name(i)) << cases[i].what;

  // Only tracks that keep their names selected: nothing changes and no step is made.
  ClearTrackSelectionMask();
  SelectTrackSlot(3);
  SelectTrackSlot(4);
  const bool couldUndo = CanUndo();
  step = GetCurrentUndoRecord();
  const int32_t kind = GetCurrentUndoKind();
  EXPECT_EQ(noErr, DispatchMenuCommand(kToolsMenuId, 18));
  EXPECT_EQ(step, GetCurrentUndoRecord());
  EXPECT_EQ(kind, GetCurrentUndoKind());
  EXPECT_EQ(couldUndo, CanUndo());
  CloseAllQuickTimeMusicChannels();
  DisposeAssignmentTableBlock(&gInstrumentAssignments);
}

}  // namespace app_test
