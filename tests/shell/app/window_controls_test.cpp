// Clicks on the controls of the program's windows: a thumb dragged redraws its window at every
// value it passes, the track window's buttons step the row height and the overview's zoom
// within their ranges, the child-sequence button's face chooses nothing, the sequence event
// dialog's buttons change the block pressed, and the controls of the jukebox and of plug-in
// editor windows are left alone.
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "editors/selection/selection_hooks.h"
#include "editors/toolbar/child_sequence_button.h"
#include "editors/track_popup.h"
#include "editors/track_window_drawing.h"
#include "platform/controls/control_creators.h"
#include "platform/controls/controls.h"
#include "platform/events/apple_events.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/windows/windows.h"
#include "platform/system/sys_beep.h"
#include "plugins/plugin_host_commands.h"
#include "sequencer/transport/transport_engine.h"
#include "application/app/app_events.h"
#include "application/app/child_sequence_menu.h"
#include "application/app/shutdown.h"
#include "application/app/song_list_window.h"
#include "application/app/startup.h"
#include "application/app/window_controls.h"
#include "base/event_records.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_sequence_buttons.h"
#include "toolkit/windows/track_view_buttons.h"
#include "toolkit/windows/window_appearance.h"
#include "editors/tracklist/track_list_columns.h"
#include "toolkit/windows/window_sizing.h"
#include "song/events/event_index.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "performance/child_songs.h"
#include "performance/sequence_event_dialog.h"
#include "platform/memory/byte_order.h"
#include "song/conductor/conductor_map.h"
#include "song/model/child_sequences.h"
#include "song/model/song_context.h"
#include "song/model/song_iterators.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_entries.h"
#include "song/model/utility_track_access.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "tests/platform/controls/ui_test_support.h"
#include "tests/shell/dialogs/nib_dialog_script.h"
#include "tests/shell/app/app_fixture.h"

namespace app_test {
namespace {

using ui_test::Global;
using ui_test::MouseScript;

class WindowControlsTest : public AppTest {
 protected:
  // Start-up with a song of two tracks open.
  void StartWithSong() {
    StartUpApplication(40);
    ASSERT_EQ(noErr, PostOpenDocumentsEventForPaths({zarin_test::FixturePath("smf/tempo_track_notes.mid")}));
    PostQuitAppleEvent();
    ASSERT_TRUE(RunUntilQuit());
    ASSERT_EQ(2, GetSongTrackCount());
  }
  // A click at the local point of the window, handled as the content click hands it over.
  void ClickControl(AppWindow* w, ControlRef control, Point local, std::vector<MouseScript::Step> moves = {}) {
    SetPortWindowPort(w->window);
    ui_test::PostMouse(kEventMouseDown, Global(w->window, local));
    FlushEventQueue(GetMainEventQueue());
    if (moves.empty()) moves.push_back({kEventMouseUp, local});
    MouseScript script(w->window, moves);
    EventRecord event{};
    event.what = mouseDown;
    event.where = Global(w->window, local);
    ControlRef found = nullptr;
    ControlPartCode part = FindControl(local, w->window, &found);
    ASSERT_EQ(found, control);
    HandleWindowControlClick(w, part, control, local, &event);
  }
};

// What an idle task saw each time the live tracking ran it: the bar's value and whether the
// top row of the track list held a track's ink.
struct Seen {
  int32_t value;
  bool topRowInked;
};
std::vector<Seen> gSeen;

void RecordTopRow() {
  AppWindow* w = GetWindowForKind(kTrackWindowKind);
  LoadAppWindowContentRect(w);
  Rect band{int16_t(gScratchRect.top + kTrackListTop), gScratchRect.left,
            int16_t(gScratchRect.top + kTrackListTop + gTrackRowHeight), gTrackColumnWidth};
  const uint32_t background = ui_test::PortPixel(w->window, Point{int16_t(gScratchRect.bottom - 1), gScratchRect.left});
  gSeen.push_back({GetControlValue(gTrackVScroll), ui_test::CountInk(w->window, band, background) > 0});
}

TEST_F(WindowControlsTest, DraggingTheThumbRedrawsTheRowsAtEveryValueItPasses) {
  StartWithSong();
  AppWindow* w = GetWindowForKind(kTrackWindowKind);
  SetControlMaximum(gTrackVScroll, 2);
  SetControlValue(gTrackVScroll, 0);
  Rect bar;
  GetControlBounds(gTrackVScroll, &bar);
  int16_t h = int16_t((bar.left + bar.right) / 2);
  Point thumb{int16_t(bar.top + 16 + 8), h};
  // Down to the bottom end (value 2: past both tracks, the list is blank), back to the top.
  std::vector<MouseScript::Step> moves;
  for (int16_t v = thumb.v; v < bar.bottom - 16; v = int16_t(v + 4)) moves.push_back({kEventMouseDragged, {v, h}});
  for (int16_t v = int16_t(bar.bottom - 16); v >= thumb.v; v = int16_t(v - 4)) moves.push_back({kEventMouseDragged, {v, h}});
  moves.push_back({kEventMouseUp, thumb});
  gSeen.clear();
  PushIdleTask(RecordTopRow);
  ClickControl(w, gTrackVScroll, thumb, moves);
  PopIdleTask();
  EXPECT_EQ(GetControlValue(gTrackVScroll), 0);
  bool blankAtTwo = false, inkedAtOneOnTheWayBack = false, sawTwo = false;
  for (const Seen& s : gSeen) {
    if (s.value == 2) sawTwo = true, blankAtTwo |= !s.topRowInked;
    if (s.value == 1 && sawTwo) inkedAtOneOnTheWayBack |= s.topRowInked;
  }
  ASSERT_TRUE(sawTwo) << "the thumb reached the end";
  EXPECT_TRUE(blankAtTwo) << "the rows were drawn again while the thumb stood at 2";
  EXPECT_TRUE(inkedAtOneOnTheWayBack) << "and again at 1 on the way back";
  QuitApplication(0);
}

TEST_F(WindowControlsTest, EachBarHasItsCodeAndAThumbOnAControlWithoutOneOnlyBeeps) {
  StartWithSong();
  ControlRef loose = nullptr;
  Rect bounds{10, 10, 110, 26};
  ASSERT_EQ(noErr, CreateScrollBarControl(gTrackWindowRecord.window, &bounds, 0, 0, 10, 0, true, nullptr, &loose));
  struct Case {
    ControlRef control;
    int16_t code;
  } cases[] = {{gTrackVScroll, kControlCodeTrackVertical}, {gTrackHScroll, kControlCodeTrackHorizontal},
               {gSongListRecord.vScrollBar, kControlCodeSongList}, {gEventListRecord.vScrollBar, kControlCodeEventList},
               {gMarkerListRecord.vScrollBar, kControlCodeMarkerList}, {loose, kControlCodeNone}, {nullptr, kControlCodeNone}};
  for (const Case& c : cases) EXPECT_EQ(GetControlCommandCode(c.control), c.code) << "code " << c.code;
  ResetSysBeepCountForTesting();
  DispatchControlCommand(kControlDownButtonPart, loose, true);
  EXPECT_EQ(GetSysBeepCount(), 0u) << "only the thumb dispatches";
  DispatchControlCommand(kControlIndicatorPart, loose, true);
  EXPECT_EQ(GetSysBeepCount(), 1u);
  DispatchControlCommand(kControlIndicatorPart, gTrackVScroll, true);
  EXPECT_EQ(GetSysBeepCount(), 1u);
  DisposeControl(loose);
  QuitApplication(0);
}

TEST_F(WindowControlsTest, TheTrackWindowButtonsStepWithinTheirRanges) {
  StartWithSong();
  struct Case {
    int16_t index;
    bool option;
    int16_t height, shift;
    int16_t heightAfter, shiftAfter;
  } cases[] = {
      {0, false, 40, 3, 32, 3},  {1, false, 40, 3, 48, 3},  {1, true, 40, 3, 41, 3},   {0, true, 40, 3, 39, 3},
      {0, false, 11, 3, 11, 3},  {1, false, 146, 3, 146, 3}, {0, false, 19, 3, 11, 3},
      {3, false, 40, 1, 40, 1},  {3, false, 40, 5, 40, 4},  {2, false, 40, 1, 40, 2},  {2, false, 40, 10, 40, 10},
  };
  for (const Case& c : cases) {
    SetTrackRowHeight(c.height);
    gOverviewZoomShift = c.shift;
    gLastEvent.modifiers = c.option ? EventModifiers(optionKey) : EventModifiers(0);
    gSongModified = 0;
    StepTrackViewButton(c.index, kControlButtonPart);
    EXPECT_EQ(gTrackRowHeight, c.heightAfter) << "button " << c.index << " from " << c.height;
    EXPECT_EQ(gOverviewZoomShift, c.shiftAfter) << "button " << c.index << " from " << c.shift;
    EXPECT_NE(gSongModified, 0) << "button " << c.index;
  }
  gLastEvent.modifiers = 0;
  QuitApplication(0);
}

// The pitch at the bottom row of the main editor's first pane at its scroll value.
int16_t BottomPitchOfFirstPane() {
  SelectEditorPaneIndex(0);
  UpdatePaneViewOrigin();
  Rect pane;
  GetPaneContentRect(0, &pane);
  return GetPitchAtY(int16_t(pane.bottom - 1 - gPaneViewOrigin));
}

// An opened MIDI file's first pane, its bar set again from its rows, scrolls over every pitch:
// its bar reaches the lowest row,
// the thumb is shorter than the bar, the down arrow steps a row, and the thumb dragged keeps
// the value it was dropped at.
TEST_F(WindowControlsTest, AnOpenedSongsPitchViewScrollsByItsArrowAndItsThumb) {
  StartWithSong();
  AppWindow* w = &gMainEditorRecord;
  ShowWindow(w->window);
  SelectWindow(w->window);
  ControlRef bar = gEditorPanes[0].scrollBar;
  ASSERT_NE(bar, nullptr);
  ActivateControl(bar);
  UpdateAllPaneScrollers();  // as a new song, a view change or a zoom lays the panes out again
  int16_t maximum = GetControlMaximum(bar);
  ASSERT_GT(maximum, 12) << "the bar's range is more than the thumb";
  SetControlValue(bar, maximum);
  EXPECT_EQ(BottomPitchOfFirstPane(), 0) << "the lowest row comes into view";

  SetControlValue(bar, 10);
  Rect r;
  GetControlBounds(bar, &r);
  int16_t h = int16_t((r.left + r.right) / 2);
  ClickControl(w, bar, Point{int16_t(r.bottom - 6), h});
  EXPECT_GT(GetControlValue(bar), 10) << "the down arrow (a row, again while held)";

  // The thumb from near the top of its track to three fifths down the bar.
  SetControlValue(bar, 0);
  Point thumb{int16_t(r.top + 16 + 4), h}, lower{int16_t(r.top + (r.bottom - r.top) * 3 / 5), h};
  ClickControl(w, bar, thumb, {{kEventMouseDragged, lower}, {kEventMouseUp, lower}});
  int16_t dropped = GetControlValue(bar);
  EXPECT_GT(dropped, maximum * 3 / 5) << "the thumb moved the rows and stayed where it was let go";
  EXPECT_LT(dropped, maximum);
  QuitApplication(0);
}

// The main editor made narrower and shorter, twice: its pane's scroll bar follows the window's
// new right and bottom edges, and its thumb shrinks with the rows the pane shows.
TEST_F(WindowControlsTest, TheEditorsPaneFollowsTheWindowsNewSize) {
  StartWithSong();
  AppWindow* w = &gMainEditorRecord;
  ShowWindow(w->window);
  Rect port;
  GetWindowPortBounds(w->window, &port);
  int16_t width = int16_t(port.right - port.left), height = int16_t(port.bottom - port.top);
  ControlRef bar = gEditorPanes[0].scrollBar;
  ASSERT_NE(bar, nullptr);
  int32_t shown = 1000;
  for (int16_t less : {40, 80}) {
    SCOPED_TRACE(less);
    SetAppWindowSize(w, int16_t(width - less), int16_t(height - less));
    GetWindowPortBounds(w->window, &port);
    ASSERT_EQ(port.bottom - port.top, height - less);
    Rect r;
    GetControlBounds(bar, &r);
    EXPECT_LT(r.left, port.right);
    EXPECT_GE(r.right, port.right);
    EXPECT_LE(std::abs(r.bottom - (port.bottom - 15)), 3) << r.bottom << " in a port to " << port.bottom;
    EXPECT_LT(GetControlViewSize(bar), shown);
    shown = GetControlViewSize(bar);
  }
  QuitApplication(0);
}

// Makes n child sequences of the current track, named as given.
void AddChildren(const std::vector<std::string>& names) {
  ASSERT_EQ(0, SetChildCount(int32_t(names.size())));
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(noErr, PushSongContext());
    GetChildSequence(int32_t(i));
    ASSERT_EQ(noErr, AddChildSequence(false, SongBlockSize(0)));
    uint8_t* name = gCurrentSong + kSongName;
    name[0] = uint8_t(names[i].size());
    std::memcpy(name + 1, names[i].data(), names[i].size());
    PopSongContext();
  }
}

TEST_F(WindowControlsTest, TheChildSequenceButtonListsTheChildrenAndItsFaceChoosesNothing) {
  StartWithSong();
  ControlRef button = gEditorChildSequenceButton;
  ASSERT_NE(button, nullptr) << "made at start-up in the main editor";
  ASSERT_FALSE(IsControlVisible(button)) << "no child sequences yet";
  AddChildren({"Verse", "Chorus"});
  ASSERT_EQ(2, CountChildSequences());
  ShowWindow(gMainEditorRecord.window);
  ShowOrHideChildSequenceButton(true);
  ASSERT_TRUE(IsControlVisible(button));

  BuildChildSequenceMenu(button);
  MenuRef menu = nullptr;
  ASSERT_EQ(noErr, GetBevelButtonMenuHandle(button, &menu));
  ASSERT_EQ(2, CountMenuItems(menu));
  Str255 text;
  GetMenuItemText(menu, 1, text);
  EXPECT_EQ("Verse", ui_test::FromPString(text));
  GetMenuItemText(menu, 2, text);
  EXPECT_EQ("Chorus", ui_test::FromPString(text));
  BuildChildSequenceMenu(button);
  EXPECT_EQ(2, CountMenuItems(menu)) << "built again, not appended to";

  Rect r;
  GetControlBounds(button, &r);
  Point face{int16_t((r.top + r.bottom) / 2), int16_t(r.left + 6)};
  SetPortWindowPort(gMainEditorRecord.window);
  ui_test::PostMouse(kEventMouseUp, Global(gMainEditorRecord.window, face));
  int16_t pane = -7;
  EXPECT_TRUE(TrackChildSequenceButton(button, face, &pane));
  EXPECT_EQ(pane, -7) << "the face chose nothing";
  EXPECT_FALSE(TrackChildSequenceButton(gTrackVScroll, face, &pane)) << "other controls are not the buttons'";
  QuitApplication(0);
}

// The track window's title.
std::string TrackWindowTitle() {
  Str255 t;
  GetWTitle(GetAppWindowRef(GetWindowForKind(kTrackWindowKind)), t);
  return ui_test::FromPString(t);
}

// A child chosen from the button's menu is opened for editing: it becomes the current song and
// the track window is named after it; choosing the song's slot again brings the song back, and
// the step for a track without children (-1) changes nothing.
TEST_F(WindowControlsTest, AChildChosenFromTheButtonsMenuIsOpenedForEditing) {
  StartWithSong();
  AddChildren({"Verse", "Chorus"});
  const Handle parent = gCurrentSongHandle;
  auto title = TrackWindowTitle;
  const std::string songTitle = title();
  struct Case {
    int16_t item;
    int32_t childIndex;
    const char* title;  // "" for the song's own
  } const cases[] = {{1, 1, "Sequence 2: Chorus"}, {0, 0, "Sequence 1: Verse"}, {-1, -1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    ASSERT_EQ(noErr, ActivateSongSlot(0));
    ASSERT_EQ(parent, gCurrentSongHandle);
    ASSERT_EQ(songTitle, title());
    RunTrackPopUpItem(c.item, kTrackPopUpFromChildButton, 0);
    EXPECT_EQ(c.childIndex, gCurrentChildIndex);
    EXPECT_EQ(c.childIndex < 0, gCurrentSongHandle == parent);
    EXPECT_EQ(*c.title ? std::string(c.title) : songTitle, title());
  }
  ASSERT_EQ(noErr, ActivateSongSlot(0));
  QuitApplication(0);
}

// The offset of the current track's first sequence event in its list; -1 when it has none.
int32_t FirstSequenceEventOffset() {
  Handle list = GetCurrentTrackEventList();
  if (!list) return -1;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(HandleData(list));
  const int32_t size = GetHandleSize(list);
  for (int32_t at = 0; at < size;) {
    uint32_t length = SeqEventLengthWithin(bytes + at, uint32_t(size - at));
    if (length == 0) return -1;
    if (SeqEventKind(bytes + at) == kKindSequenceRef) return at;
    at += int32_t(length);
  }
  return -1;
}

// The sequence event dialog, opened as a press on a sequence block opens it: Open makes the
// block's child the song being edited (the track window is named after it) and leaves the
// block as it was; Cancel changes nothing.
TEST_F(WindowControlsTest, OpenInTheSequenceEventDialogOpensTheBlocksChildForEditing) {
  StartWithSong();
  AddChildren({"Verse", "Chorus"});
  ASSERT_EQ(noErr, BeginTrackEdit());
  ASSERT_EQ(noErr, InsertSequenceReference(1, 480, 480 + 960));
  EndTrackEdit();
  const Handle parent = gCurrentSongHandle;
  const int32_t offset = FirstSequenceEventOffset();
  ASSERT_GE(offset, 0);
  ASSERT_NE(nullptr, gSelectionHooks.openSequenceEventDialog) << "installed at start-up";
  auto title = TrackWindowTitle;
  const std::string songTitle = title();
  struct Case {
    int32_t button;
    int32_t childIndex;
    const char* title;  // "" for the song's own
  } const cases[] = {{nib_steps::kCancel, -1, ""}, {17, 1, "Sequence 2: Chorus"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ASSERT_EQ(noErr, ActivateSongSlot(0));
    ASSERT_EQ(parent, gCurrentSongHandle);
    nib_steps::RunWithSteps({nib_steps::Switch(c.button)}, [&] { gSelectionHooks.openSequenceEventDialog(offset); });
    EXPECT_EQ(nullptr, gCurrentNibDialog) << "the dialog is closed";
    EXPECT_EQ(c.childIndex, gCurrentChildIndex);
    EXPECT_EQ(c.childIndex < 0, gCurrentSongHandle == parent);
    EXPECT_EQ(*c.title ? std::string(c.title) : songTitle, title());
  }
  ASSERT_EQ(noErr, ActivateSongSlot(0));
  const int32_t after = FirstSequenceEventOffset();
  ASSERT_EQ(offset, after) << "the block is where it was";
  const uint8_t* event = reinterpret_cast<const uint8_t*>(HandleData(GetCurrentTrackEventList())) + after;
  EXPECT_EQ(480u, SeqEventTime(event));
  EXPECT_EQ(960u, GetEventLongDuration(event));
  QuitApplication(0);
}

// The sequence events of the current track: (time, length, child reference).
std::vector<std::tuple<uint32_t, uint32_t, uint16_t>> SequenceEvents() {
  std::vector<std::tuple<uint32_t, uint32_t, uint16_t>> found;
  Handle list = GetCurrentTrackEventList();
  if (!list) return found;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(HandleData(list));
  const int32_t size = GetHandleSize(list);
  for (int32_t at = 0; at < size;) {
    uint32_t length = SeqEventLengthWithin(bytes + at, uint32_t(size - at));
    if (length == 0 || SeqEventTime(bytes + at) == 0) break;
    if (SeqEventKind(bytes + at) == kKindSequenceRef)
      found.emplace_back(SeqEventTime(bytes + at), GetEventLongDuration(bytes + at), ReadU16BE(bytes + at + kEventChildIndex));
    at += int32_t(length);
  }
  return found;
}

// OK with a new start, length and name rewrites the block and renames its child; Add puts a
// second block of the same child at the dialog's place and keeps the first; Delete removes
// the block pressed.
TEST_F(WindowControlsTest, OkAddAndDeleteInTheSequenceEventDialogChangeTheBlocks) {
  using namespace nib_steps;
  StartWithSong();
  AddChildren({"Verse", "Chorus"});
  ASSERT_EQ(noErr, BeginTrackEdit());
  ASSERT_EQ(noErr, InsertSequenceReference(1, 480, 480 + 960));
  EndTrackEdit();
  GetConductorStateAt(1);
  const uint32_t bar = uint32_t(gConductorState.ticksPerBar);
  const uint32_t moved = uint32_t(BarBeatTickToTick(2, 1, 5));
  const auto open = [](std::vector<Step> steps) {
    const int32_t offset = FirstSequenceEventOffset();
    ASSERT_GE(offset, 0);
    RunWithSteps(std::move(steps), [&] { gSelectionHooks.openSequenceEventDialog(offset); });
    EXPECT_EQ(nullptr, gCurrentNibDialog) << "the dialog is closed";
  };
  using Events = std::vector<std::tuple<uint32_t, uint32_t, uint16_t>>;
  open({Type(kSequenceBarField, 3), Type(kSequenceBeatField, 2), Type(kSequenceTickField, 5),
        Type(kSequenceBarsField, 1), Type(kSequenceBeatsField, 0), Type(kSequenceTicksField, 7),
        Type(kSequenceNameField, "Bridge"), Switch(kOk)});
  EXPECT_EQ((Events{{moved, bar + 7, 4}}), SequenceEvents());
  Str255 name;
  GetChildDisplayName(4, name);
  EXPECT_EQ("Bridge", std::string(reinterpret_cast<const char*>(name + 1), name[0]));

  open({Type(kSequenceBarField, 1), Type(kSequenceBeatField, 1), Type(kSequenceTickField, 0),
        Type(kSequenceBarsField, 0), Type(kSequenceBeatsField, 1), Type(kSequenceTicksField, 0), Switch(kSequenceAddCommand)});
  const uint32_t first = uint32_t(std::max(BarBeatTickToTick(0, 0, 0), 1));
  EXPECT_EQ((Events{{first, uint32_t(gConductorState.ticksPerBeat), 4}, {moved, bar + 7, 4}}), SequenceEvents());

  open({Switch(kSequenceDeleteCommand)});
  EXPECT_EQ((Events{{moved, bar + 7, 4}}), SequenceEvents()) << "the first block went";
  QuitApplication(0);
}

// The appearance style makes the track window's two child-sequence buttons once: applying
// another style keeps them. The track window shows them, right of the song field and under the
// list, only while the current track has child sequences, and their menus list those.
TEST_F(WindowControlsTest, TheTrackWindowsChildSequenceButtonsComeWithTheStyle) {
  StartWithSong();
  ControlRef upper = gTrackChildSequenceButtons[0], lower = gTrackChildSequenceButtons[1];
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(lower, nullptr);
  ASSERT_EQ(noErr, ApplyAppearanceStyle(139, false));
  EXPECT_EQ(upper, gTrackChildSequenceButtons[0]) << "made again by another style";
  EXPECT_EQ(lower, gTrackChildSequenceButtons[1]);
  ShowWindow(gTrackWindowRecord.window);
  DrawTrackWindow();
  EXPECT_FALSE(IsControlVisible(upper)) << "no child sequences yet";
  EXPECT_FALSE(IsControlVisible(lower));

  AddChildren({"Intro", "Bridge", "Coda"});
  DrawTrackWindow();
  Rect port, r;
  GetWindowPortBounds(gTrackWindowRecord.window, &port);
  const TrackListColumns columns = ReadTrackListColumns();
  struct Case {
    ControlRef button;
    int16_t left, top, bottom;
  } const cases[] = {
      {upper, int16_t(port.left + columns.right[0] + 4), kTrackSequenceButtonTop,
       int16_t(kTrackSequenceButtonTop + kTrackSequenceButtonHeight)},
      {lower, port.left, int16_t(port.bottom - 16), port.bottom},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(IsControlVisible(c.button));
    EXPECT_TRUE(IsChildSequenceButton(c.button));
    GetControlBounds(c.button, &r);
    EXPECT_EQ(c.left, r.left);
    EXPECT_EQ(c.top, r.top);
    EXPECT_EQ(c.bottom, r.bottom);
    EXPECT_GT(r.right, r.left);
    BuildChildSequenceMenu(c.button);
    MenuRef menu = nullptr;
    ASSERT_EQ(noErr, GetBevelButtonMenuHandle(c.button, &menu));
    ASSERT_EQ(3, CountMenuItems(menu));
    Str255 text;
    GetMenuItemText(menu, 3, text);
    EXPECT_EQ("Coda", ui_test::FromPString(text));
  }
  QuitApplication(0);
}

// Clicks on a control's down arrow: moved for the track window's own bar, not for a bar of
// the jukebox or of a plug-in editor window.
TEST_F(WindowControlsTest, JukeboxAndPluginWindowControlsAreLeftAlone) {
  StartWithSong();
  AppWindow* plugin = &gMixerRecord;
  ASSERT_GE(RegisterPluginEditorWindow(plugin->window), 0);
  struct Case {
    AppWindow* w;
    bool moves;
  } cases[] = {{&gJukeboxRecord, false}, {plugin, false}, {&gTrackWindowRecord, true}};
  for (const Case& c : cases) {
    ASSERT_NE(c.w->window, nullptr);
    ShowWindow(c.w->window);
    SelectWindow(c.w->window);
    ControlRef bar = c.w == &gTrackWindowRecord ? gTrackVScroll : nullptr;
    if (!bar) {
      Rect bounds{10, 10, 110, 26};
      ASSERT_EQ(noErr, CreateScrollBarControl(c.w->window, &bounds, 0, 0, 10, 0, true, nullptr, &bar));
    }
    SetControlMaximum(bar, 10);
    SetControlValue(bar, 0);
    Rect r;
    GetControlBounds(bar, &r);
    ClickControl(c.w, bar, Point{int16_t(r.bottom - 6), int16_t((r.left + r.right) / 2)});
    EXPECT_EQ(GetControlValue(bar) > 0, c.moves) << "window kind " << c.w->kind;
  }
  QuitApplication(0);
}

}  // namespace
}  // namespace app_test
