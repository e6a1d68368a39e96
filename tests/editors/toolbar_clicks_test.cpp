// Clicks on the main editor tool bar's value fields and buttons through the editor's click
// dispatch: zoom, bend and 'R', the note-value and channel pop-ups, the dragged number fields;
// and the note readout following the pointer in the idle pass.
#include "editors/toolbar/toolbar_clicks.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editors/editor_hooks.h"
#include "editors/editor_idle.h"
#include "editors/follow/play_cursor.h"
#include "editors/key_command_hooks.h"
#include "editors/lanes/lane_scale.h"
#include "editors/note_drawing/bent_notes.h"
#include "editors/note_drawing/note_boxes.h"
#include "editors/note_entry/editor_clicks.h"
#include "editors/note_entry/grid_snapping.h"
#include "editors/note_entry/note_pencil.h"
#include "editors/note_entry/note_readout.h"
#include "editors/note_entry/note_values.h"
#include "editors/panes/pane_stack.h"
#include "editors/rulers/bar_ruler.h"
#include "editors/selection/event_hit_test.h"
#include "editors/timeline/timeline_axis.h"
#include "editors/toolbar/toolbar_layout.h"
#include "editors/toolbar/track_patch_events.h"
#include "platform/coremidi/note_allocator.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "sequencer/midi/quicktime_music_output.h"
#include "song/model/utility_track_access.h"
#include "mixer/meters/instrument_meters.h"
#include "platform/events/classic_events.h"
#include "platform/events/host_input.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/windows.h"
#include "base/event_records.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/windows/editor_panes.h"
#include "tests/editors/heard_output.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/events/event_lists.h"
#include "song/events/time_selection.h"
#include "platform/memory/byte_order.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/events/seq_event.h"
#include "song/model/track_settings.h"
#include "song/instruments/driver_procs.h"
#include "song/instruments/output_kinds.h"
#include "song/model/utility_track_access.h"
#include "platform/memory/memory.h"
#include "sequencer/clock/tick_scheduler.h"
#include "editors/toolbar/track_patch_events.h"
#include "base/app_state.h"
#include "tests/test_support.h"
#include "tests/editors/toolbar_editor_fixture.h"
#include "performance/scales/scale_walker.h"

namespace editors_test {
namespace {

// The host input of one press: moved along a path (global points) and let go at its end, or,
// once a drawn pop-up is shown, let go over its item gPopUpItem.
std::vector<Point> gPath;
size_t gPathStep = 0;
int32_t gPopUpItem = -1;
// The value drag reads the mouse many times between its waits: its path steps only when it
// waits.
bool gStepOnWaitsOnly = false;

// The sound picker of a track on the built-in synth: its menu opens from the program field
// with the channel's instrument under the pointer; the press let go over another instrument.
constexpr MenuID kSoundPickerMenu = 31926;
MenuItemIndex gPickerItem = 0;
bool gPickerOutside = false;  // let go beside the menu instead of on gPickerItem
Point gPickerPress{};

// Once the picker's menu is up, the pointer goes to gPickerItem's place (the menu lies as the
// pop-up placed it: the checked item at the press, kept on the screen) and lets go; only
// when the tracking waits, so that the pop-up has taken the press point as its start.
void PickerPump(EventTime maxWait) {
  MenuRef menu = GetMenuHandle(kSoundPickerMenu);
  if (!menu || (gPickerItem == 0 && !gPickerOutside) || maxWait <= 0) return;
  MenuItemIndex current = 1;
  for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
    int16_t mark = 0;
    GetItemMark(menu, i, &mark);
    if (mark) current = i;
  }
  const Point topLeft = GetPopUpMenuTopLeft(menu, gPickerPress.v, gPickerPress.h, current);
  Rect bounds, target;
  GetMenuBoundsAt(menu, topLeft, &bounds);
  Point at;
  if (gPickerOutside) {  // beside the menu, on the side with room
    at = Point{int16_t((bounds.top + bounds.bottom) / 2),
               int16_t(bounds.left >= 20 ? bounds.left - 10 : bounds.right + 10)};
  } else {
    GetMenuItemBoundsAt(menu, topLeft, gPickerItem, &target);
    at = Point{int16_t((target.top + target.bottom) / 2), int16_t(target.left + 10)};
  }
  PostHostMouseEvent(kEventMouseMoved, at, 1, 0);
  PostHostMouseEvent(kEventMouseUp, at, 1, 0);
  gPickerItem = 0;
  gPickerOutside = false;
}

void PressPump(EventTime maxWait) {
  if (gPickerItem || gPickerOutside) {
    PickerPump(maxWait);
    return;
  }
  if (gPopUpItem >= 0 && !EmptyRect(&gPopUp.window)) {
    int16_t lh = gPopUp.lineHeight;
    Point at{int16_t(gPopUp.window.top + gPopUpItem * lh + lh / 2), int16_t(gPopUp.window.left + 5)};
    PostHostMouseEvent(kEventMouseMoved, at, 1, 0);
    PostHostMouseEvent(kEventMouseUp, at, 1, 0);
    gPopUpItem = -1;
    return;
  }
  if (gPopUpItem >= 0 || gPath.empty() || (gStepOnWaitsOnly && maxWait <= 0)) return;
  if (gPathStep < gPath.size()) PostHostMouseEvent(kEventMouseMoved, gPath[gPathStep], 1, 0);
  else if (gPathStep == gPath.size()) PostHostMouseEvent(kEventMouseUp, gPath.back(), 1, 0);
  ++gPathStep;
}

class ToolbarClickTest : public ToolbarEditorTest {
 protected:
  void SetUp() override {
    ToolbarEditorTest::SetUp();
    gPopUp.window = Rect{};
    CreatePlaceholderAppWindow(&gPopUpPortWindow, &gPopUpPortRecord, kPopUpPortKind, "", Rect{0, 0, 10, 10});
    FlushEvents(everyEvent, 0);
  }
  void TearDown() override {
    SetHostEventPump(nullptr);
    FlushEvents(everyEvent, 0);
    ResetHostInputState();
    gEditorClickRoutes = EditorClickRoutes();
    gKeyCommandHooks = KeyCommandHooks();
    gReadoutMode = 0;
    gNoteReadoutBox = Rect{};
    ToolbarEditorTest::TearDown();
  }
  Point Global(Point local) {
    QDLocalToGlobalPoint(GetWindowPort(gMainEditorRecord.window), &local);
    return local;
  }
  Point Middle(ToolbarField field) {
    Rect r = GetToolbarFieldRect(field);
    return Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
  }
  // A press at from along path (local points), released at its end; or, with item >= 0, a
  // press that lets go over that item of the pop-up it opens.
  void Press(Point from, const std::vector<Point>& path, int32_t item = -1, uint16_t modifiers = 0) {
    gPath.clear();
    for (Point p : path) gPath.push_back(Global(p));
    gPathStep = 0;
    gPopUpItem = item;
    gPopUp.window = Rect{};
    ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseDown, Global(from), 1, 0));
    SetHostEventPump(PressPump);
    EventRecord e{};
    ASSERT_TRUE(GetNextEvent(mDownMask, &e));  // taken as the event loop takes it: the button is down
    e.modifiers = modifiers;
    gLastMousePoint = from;
    HandleEditorClick(&gMainEditorRecord, from, &e);
    SetHostEventPump(nullptr);
    FlushEvents(everyEvent, 0);
    ResetHostInputState();
  }
  void ClickOn(ToolbarField field) { Press(Middle(field), {Middle(field)}); }
};

// The scale presets' menu that Command on the pencil pops up: once it is up, the pointer lets
// go where its item gScaleItem lies when it opened at gScalePress (global).
constexpr MenuID kScaleTestMenu = 31940;
MenuItemIndex gScaleItem = 0;
Point gScalePress{};

void ScalePopUpPump(EventTime maxWait) {
  MenuRef menu = GetMenuHandle(kScaleTestMenu);
  if (!menu || gScaleItem == 0 || maxWait <= 0) return;
  const Point topLeft = GetPopUpMenuTopLeft(menu, gScalePress.v, gScalePress.h, 1);
  Rect target;
  GetMenuItemBoundsAt(menu, topLeft, gScaleItem, &target);
  Point at{int16_t((target.top + target.bottom) / 2), int16_t(target.left + 10)};
  PostHostMouseEvent(kEventMouseMoved, at, 1, 0);
  PostHostMouseEvent(kEventMouseUp, at, 1, 0);
  gScaleItem = 0;
}

// Command on the pencil pops the scale presets up at the press, whatever point an earlier
// click left behind: the release on the third item where it lies under the press chooses it.
TEST_F(ToolbarClickTest, CommandOnThePencilPopsTheScalePresetsUpAtThePress) {
  Point pencil{-1, -1};
  for (int16_t v = gEditorToolbarTop; v < gEditorToolbarTop + 40 && pencil.v < 0; ++v)
    for (int16_t h = gEditorToolbarLeft; h < gEditorToolbarLeft + 200 && pencil.v < 0; ++h)
      if (ToolAtToolbarPoint(Point{v, h}) == kPencilTool) pencil = Point{int16_t(v + 2), int16_t(h + 4)};
  ASSERT_GE(pencil.v, 0) << "no pencil in the tool bar";
  const Scale saved = gScale;
  gScale.menuId = kScaleTestMenu;
  gScale.presetMenu = NewMenu(kScaleTestMenu, reinterpret_cast<const unsigned char*>("\005Scale"));
  for (const char* item : {"\005Major", "\005Minor", "\006Dorian"})
    AppendMenuItemTextLiteral(gScale.presetMenu, reinterpret_cast<const unsigned char*>(item));
  gScale.itemCount = 4;
  gScale.itemIds[0] = 1, gScale.itemIds[1] = 2, gScale.itemIds[2] = 7;
  gScale.currentPreset = 1;
  const EventRecord savedEvent = gLastEvent;
  gLastEvent.modifiers = cmdKey;
  gScalePress = Global(pencil);
  gScaleItem = 3;
  gPath.clear();
  gPathStep = 0;
  gPopUpItem = -1;
  ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseDown, gScalePress, 1, 0));
  SetHostEventPump(ScalePopUpPump);
  EventRecord e{};
  ASSERT_TRUE(GetNextEvent(mDownMask, &e));
  e.modifiers = cmdKey;
  gLastMousePoint = Point{int16_t(pencil.v + 150), int16_t(pencil.h + 300)};  // an earlier click's
  HandleEditorClick(&gMainEditorRecord, pencil, &e);
  SetHostEventPump(nullptr);
  FlushEvents(everyEvent, 0);
  ResetHostInputState();
  EXPECT_EQ(kPencilTool, gNoteTool);
  EXPECT_EQ(7, gScale.currentPreset) << "the pop-up did not open at the press";
  EXPECT_EQ(pencil.h, gLastMousePoint.h);
  gLastEvent = savedEvent;
  DisposeMenu(gScale.presetMenu);
  gScale = saved;
}

TEST_F(ToolbarClickTest, ZoomButtonsStepTheLevelWithinItsRangeOnlyWhenReleasedInside) {
  struct Case { int32_t resolution; int16_t start; ToolbarField button; bool inside; int16_t expected; };
  const Case cases[] = {
      {97, 3, kZoomInButton, true, 2},   {97, 3, kZoomOutButton, true, 4},
      {97, 0, kZoomInButton, true, 0},   // no pane allows sample zoom
      {96, 9, kZoomOutButton, true, 9},  {97, 12, kZoomOutButton, true, 12},
      {24, 7, kZoomOutButton, true, 7},  {97, 3, kZoomOutButton, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.resolution << " level " << c.start << " button " << c.button);
    gTicksPerQuarter = c.resolution;
    gZoomLevel = c.start;
    Point from = Middle(c.button);
    Point release = c.inside ? from : Point{int16_t(from.v + 200), from.h};
    Press(from, {release});
    EXPECT_EQ(gZoomLevel, c.expected);
  }
  gEditorPanes[0].viewMode = 9;  // an audio pane allows the sample levels down to -6
  gZoomLevel = -5;
  ClickOn(kZoomInButton);
  EXPECT_EQ(gZoomLevel, -6);
  ClickOn(kZoomInButton);
  EXPECT_EQ(gZoomLevel, -6);
}

TEST_F(ToolbarClickTest, ZoomingKeepsAVisibleSelectionStartNearItsPixelWithTheLeftEdgeOnABar) {
  gTicksPerQuarter = 97;
  int32_t barLength = BarToTick(2) - BarToTick(1);
  for (ToolbarField button : {kZoomInButton, kZoomOutButton}) {
    SCOPED_TRACE(testing::Message() << "level " << gZoomLevel << " button " << button);
    gZoomLevel = 4;
    gTimelineLeftTick = BarToTick(3);
    gTimeSelection.start.tick = uint32_t(BarToTick(5) + 130);
    gTimeSelection.end.tick = gTimeSelection.start.tick + 50;
    int32_t start = int32_t(gTimeSelection.start.tick);
    int32_t oldX = TimeToX(start, gTimelineLeftTick);
    ClickOn(button);
    ASSERT_NE(gZoomLevel, 4);
    EXPECT_EQ(BarToTick(TickToBar(gTimelineLeftTick)), gTimelineLeftTick) << "the left edge lies on a bar line";
    int32_t halfBarPixels = ((barLength / 2) >> gZoomLevel) + 1;
    EXPECT_LE(std::abs(TimeToX(start, gTimelineLeftTick) - oldX), halfBarPixels);
  }
  // Far outside: the view goes to the song position (the start of the song) instead.
  gTimeSelection.start.tick = gTimeSelection.end.tick = uint32_t(BarToTick(400));
  gZoomLevel = 4;
  gTimelineLeftTick = BarToTick(3);
  ClickOn(kZoomInButton);
  EXPECT_EQ(gTimelineLeftTick, int32_t(GetPanePlayPosition()));
  gTimeSelection = TimeSelection();
}

TEST_F(ToolbarClickTest, TheBendButtonTogglesTheTracksBendDisplayAndRTheTemplate) {
  ASSERT_FALSE(IsBendDisplayOn());
  ClickOn(kBendButton);
  EXPECT_TRUE(IsBendDisplayOn());
  Press(Middle(kBendButton), {Point{300, 300}});  // let go outside: nothing
  EXPECT_TRUE(IsBendDisplayOn());
  ClickOn(kBendButton);
  EXPECT_FALSE(IsBendDisplayOn());
  // The view's tools are applied again: the velocity tool shows the velocities.
  gNoteTool = kVelocityTool;
  gShowVelocity = 0;
  ClickOn(kBendButton);
  EXPECT_TRUE(IsBendDisplayOn());
  EXPECT_NE(gShowVelocity, 0);
  gNoteTool = kArrowTool;

  static int resets = 0;
  resets = 0;
  gKeyCommandHooks.resetEventTemplate = [] { ++resets; };
  ClickOn(kResetTemplateButton);
  EXPECT_EQ(resets, 1);
}

TEST_F(ToolbarClickTest, TheNoteValuePopUpSetsTheNoteValueOrWithCommandTheGrid) {
  Press(Middle(kNoteValuePopUpField), {}, 3);  // eighth
  EXPECT_EQ(GetNoteValue(), NoteValueOfMask(1u << 3));
  EXPECT_EQ(gNoteValueState.gridValue, 0);
  EXPECT_EQ(gNoteValueState.noteIndex, 3);
  Press(Middle(kNoteValuePopUpField), {}, 4, cmdKey);  // a sixteenth grid, the note value kept
  EXPECT_EQ(GetNoteValue(), NoteValueOfMask(1u << 3));
  EXPECT_EQ(gNoteValueState.gridValue, NoteValueOfMask(1u << 4));
  EXPECT_EQ(GetSnapGrid(), NoteValueOfMask(1u << 4));
  Press(Middle(kNoteValuePopUpField), {}, 3, cmdKey);  // the grid equal to the note value: none
  EXPECT_EQ(gNoteValueState.gridValue, 0);
  Press(Middle(kNoteValuePopUpField), {Point{350, 300}});  // no choice: nothing changes
  EXPECT_EQ(GetNoteValue(), NoteValueOfMask(1u << 3));
}

// The note-value pop-up takes shift from its click, whatever the keyboard holds by the time
// the choice is taken: a shift-click's sixteenth joins the eighth chosen before (a dotted
// eighth's length), a plain choice stands alone.
TEST_F(ToolbarClickTest, TheNoteValuePopUpTakesShiftFromItsClick) {
  ASSERT_EQ(0u, GetCurrentKeyModifiers() & shiftKey);
  Press(Middle(kNoteValuePopUpField), {}, 3);  // eighth
  Press(Middle(kNoteValuePopUpField), {}, 4, shiftKey);
  EXPECT_EQ(NoteValueOfMask((1u << 3) | (1u << 4)), GetNoteValue()) << "the sixteenth joins the eighth";
  Press(Middle(kNoteValuePopUpField), {}, 4);
  EXPECT_EQ(NoteValueOfMask(1u << 4), GetNoteValue());
}

// A tuplet button takes command from its click, whatever the keyboard holds by the time the
// click is taken: the command-click puts the triplet on the grid, the plain click on the note
// value (an eighth at first: the triplet gives two thirds of it).
TEST_F(ToolbarClickTest, ATupletButtonTakesCommandFromItsClick) {
  NoteValueKey(3);
  const int32_t eighth = GetNoteValue();
  const Rect triplet = GetTupletButtonRect(kTupletTriplet);
  const Point middle{int16_t((triplet.top + triplet.bottom) / 2), int16_t((triplet.left + triplet.right) / 2)};
  ASSERT_EQ(0u, GetCurrentKeyModifiers() & cmdKey);
  Press(middle, {middle}, -1, cmdKey);
  EXPECT_EQ(eighth, GetNoteValue()) << "the note value stays";
  EXPECT_EQ(NoteValueOfMask((1u << 3) | kTripletBit), GetSnapGrid()) << "the grid is an eighth triplet";
  Press(middle, {middle}, -1, 0);
  EXPECT_EQ(NoteValueOfMask((1u << 3) | kTripletBit), GetNoteValue());
}

// The pop-up opens with its current row over the field, not where the pop-up window last was.
TEST_F(ToolbarClickTest, TheNoteValuePopUpOpensOverItsFieldEveryTime) {
  Rect field = GetToolbarFieldRect(kNoteValuePopUpField);
  Point corner = Global(Point{field.top, field.left});
  Press(Middle(kNoteValuePopUpField), {}, 0);  // the first value current: its row on top
  for (int round = 0; round < 2; ++round) {
    Press(Middle(kNoteValuePopUpField), {}, 0);
    ASSERT_FALSE(EmptyRect(&gPopUp.window)) << "round " << round;
    EXPECT_EQ(gPopUp.window.left + gPopUp.margin, corner.h) << "round " << round;
    EXPECT_EQ(gPopUp.window.top + gPopUp.margin, corner.v) << "round " << round;
  }
}

TEST_F(ToolbarClickTest, TheChannelPopUpSetsTheTracksChannel) {
  ASSERT_EQ(noErr, SetTrackChannel(2));
  Press(Middle(kChannelField), {}, 9);  // shown 10
  EXPECT_EQ(GetTrackChannel(), 9);
  EXPECT_EQ(gNoteEntryChannel, 9) << "new notes do not take the chosen channel";
  Press(Middle(kChannelField), {}, 15);
  EXPECT_EQ(GetTrackChannel(), 15);
  EXPECT_EQ(gNoteEntryChannel, 15);
  SetCurrentChannel(0);
}

TEST_F(ToolbarClickTest, OptionOnTheChannelEditsItsColourAndAnUnplayableAudioTrackHasNoChannelChoice) {
  const RGBColor saved = gChannelColors[6];
  const uint16_t savedState = gAppState[0];
  ASSERT_EQ(noErr, SetTrackChannel(6));
  gAppState[0] |= kAppWord0ColourDrawing;
  {
    zarin_test::ScopedEnv reply("ZARIN_COLOR_REPLY", "ff8000;-");
    Press(Middle(kChannelField), {Middle(kChannelField)}, -1, optionKey);
    EXPECT_EQ(0xFFFF, gChannelColors[6].red);
    EXPECT_EQ(0x8080, gChannelColors[6].green);
    EXPECT_EQ(0, gChannelColors[6].blue);
    EXPECT_EQ(6, GetTrackChannel()) << "the colour picker changed the channel";
    Press(Middle(kChannelField), {Middle(kChannelField)}, -1, optionKey);  // cancelled
    EXPECT_EQ(0x8080, gChannelColors[6].green);
  }
  gAppState[0] &= uint16_t(~kAppWord0ColourDrawing);
  Press(Middle(kChannelField), {}, 3, optionKey);  // without colour drawing: the pop-up
  EXPECT_EQ(3, GetTrackChannel());
  gCurrentTrack[kTrackOutputKind] = kAudioTrackOutputKind;  // its audio is not ready
  Press(Middle(kChannelField), {}, 11);
  EXPECT_EQ(3, GetTrackChannel()) << "an audio track that cannot play chose a channel";
  gCurrentTrack[kTrackOutputKind] = 0;
  Press(Middle(kChannelField), {}, 11);
  EXPECT_EQ(11, GetTrackChannel());
  gChannelColors[6] = saved;
  gAppState[0] = savedState;
}

TEST_F(ToolbarClickTest, DraggingAFieldUpRaisesItsValueWithinItsRange) {
  struct Case { ToolbarField field; std::function<int32_t()> value; int32_t start; int32_t lowest, highest; };
  const Case cases[] = {
      {kSwingField, [] { return int32_t(GetSwingPercent()); }, 50, 20, 80},
      {kVelocityField, [] { return int32_t(gNoteEntryVelocity); }, 75, 0, 127},
      {kLengthPercentField, [] { return int32_t(gNoteLengthPercent); }, 100, 1, 200},
      {kNoteTicksField, [] { return GetNoteValue(); }, 97, 1, 9999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Point from = Middle(c.field);
    gStepOnWaitsOnly = true;
    std::vector<Point> up;
    for (int k = 1; k <= 12; ++k) up.push_back(Point{int16_t(from.v - 4 * k), from.h});
    int32_t before = c.value();
    EXPECT_EQ(before, c.start);
    Press(from, up);
    int32_t after = c.value();
    EXPECT_GT(after, before);
    EXPECT_LE(after, c.highest);
    std::vector<Point> down;
    for (int k = 1; k <= 40; ++k) down.push_back(Point{int16_t(from.v + 8 * k), from.h});
    Press(from, down);
    EXPECT_LT(c.value(), after);
    EXPECT_GE(c.value(), c.lowest);
    gStepOnWaitsOnly = false;
  }
}

// The strip elements the instrument window was asked to redraw, as (index, element).
std::vector<std::pair<int32_t, int16_t>> gRedrawnElements;

TEST_F(ToolbarClickTest, VolumeAndPanFieldsAreThereOnlyWhileTheTrackPlaysItsInstrument) {
  ASSERT_EQ(noErr, CreateInstrumentTable(2, 0));
  gRedrawnElements.clear();
  const InstrumentMeterPlaces keptPlaces = gInstrumentMeterPlaces;
  gInstrumentMeterPlaces.redrawElement = [](int32_t index, int16_t element) {
    gRedrawnElements.emplace_back(index, element);
  };
  WriteU16BE(gCurrentTrack + kTrackInstruments, uint16_t(1 << 8));  // instrument 1
  uint8_t* inst = GetInstrumentRecord(1);
  SetInstrumentVolume(inst, 90);
  inst[kInstPan] = 64;
  gStepOnWaitsOnly = true;
  auto dragUp = [&](ToolbarField field) {
    Point from = Middle(field);
    std::vector<Point> up;
    for (int k = 1; k <= 8; ++k) up.push_back(Point{int16_t(from.v - 4 * k), from.h});
    Press(from, up);
  };
  dragUp(kVolumeField);
  dragUp(kPanField);
  EXPECT_EQ(GetInstrumentVolume(inst), 90) << "no fields for a track that does not play its instrument";
  EXPECT_EQ(inst[kInstPan], 64);
  gCurrentTrack[kTrackFlags] |= kTrackFlagPlaysInstrument;
  dragUp(kVolumeField);
  dragUp(kPanField);
  EXPECT_GT(GetInstrumentVolume(inst), 90);
  EXPECT_LE(GetInstrumentVolume(inst), 127);
  EXPECT_GT(inst[kInstPan], 64);
  using Redrawn = std::pair<int32_t, int16_t>;
  for (Redrawn shown : {Redrawn{1, kStripVolumeValueElement}, Redrawn{1, kStripFaderElement},
                        Redrawn{1, kStripPanValueElement}, Redrawn{1, kStripKnobElement}})
    EXPECT_NE(std::find(gRedrawnElements.begin(), gRedrawnElements.end(), shown), gRedrawnElements.end())
        << "the strip shows the new value: element " << shown.second;
  gInstrumentMeterPlaces = keptPlaces;
  gStepOnWaitsOnly = false;
  DisposeInstrumentTable();
}

// The song keeps the instrument's volume and pan, the swing (in the arpeggiator slot) and the
// track's channel: a drag or choice in those fields that moves them is a change of the song,
// so that Quit asks to save it. The note-entry fields are the editor's own and change nothing
// of the song; a press that moves nothing leaves the song as it was.
TEST_F(ToolbarClickTest, FieldsThatTheSongKeepsMarkItWhenTheyMove) {
  ASSERT_EQ(noErr, CreateInstrumentTable(2, 0));
  WriteU16BE(gCurrentTrack + kTrackInstruments, uint16_t(1 << 8));  // instrument 1
  gCurrentTrack[kTrackFlags] |= kTrackFlagPlaysInstrument;
  uint8_t* inst = GetInstrumentRecord(1);
  SetInstrumentVolume(inst, 90);
  inst[kInstPan] = 64;
  ASSERT_EQ(noErr, SetTrackChannel(2));
  gStepOnWaitsOnly = true;
  auto drag = [this](ToolbarField field, int dy) {
    return [this, field, dy] {
      Point from = Middle(field);
      std::vector<Point> path;
      for (int k = 1; k <= 8; ++k) path.push_back(Point{int16_t(from.v + dy * k), from.h});
      Press(from, path);
    };
  };
  struct Case {
    const char* what;
    std::function<void()> act;
    std::function<int32_t()> value;
    bool moves, marks;
  };
  const Case cases[] = {
      {"volume dragged up", drag(kVolumeField, -4), [inst] { return int32_t(GetInstrumentVolume(inst)); }, true, true},
      {"volume dragged down", drag(kVolumeField, 4), [inst] { return int32_t(GetInstrumentVolume(inst)); }, true, true},
      {"volume pressed, not moved", drag(kVolumeField, 0), [inst] { return int32_t(GetInstrumentVolume(inst)); }, false, false},
      {"pan dragged up", drag(kPanField, -4), [inst] { return int32_t(inst[kInstPan]); }, true, true},
      {"pan dragged down", drag(kPanField, 4), [inst] { return int32_t(inst[kInstPan]); }, true, true},
      {"swing dragged up", drag(kSwingField, -4), [] { return int32_t(GetSwingPercent()); }, true, true},
      {"swing pressed, not moved", drag(kSwingField, 0), [] { return int32_t(GetSwingPercent()); }, false, false},
      {"channel chosen", [this] { Press(Middle(kChannelField), {}, 9); }, [] { return int32_t(GetTrackChannel()); }, true, true},
      {"velocity dragged", drag(kVelocityField, -4), [] { return int32_t(gNoteEntryVelocity); }, true, false},
      {"length percentage dragged", drag(kLengthPercentField, -4), [] { return int32_t(gNoteLengthPercent); }, true, false},
      {"note ticks dragged", drag(kNoteTicksField, -4), [] { return GetNoteValue(); }, true, false},
  };
  for (const Case& c : cases) {
    const int32_t before = c.value();
    gSongModified = 0;
    c.act();
    EXPECT_EQ(c.marks, gSongModified != 0) << c.what;
    EXPECT_EQ(c.moves, c.value() != before) << c.what << ": " << before << " to " << c.value();
  }
  gStepOnWaitsOnly = false;
  SetCurrentChannel(0);
  DisposeInstrumentTable();
}

// The volume and pan fields stay open for typing after their drag; a press in another pane
// makes that pane's track current, and the commit comes later (a menu command, Return). The
// number goes to the instrument of the track whose field it is, and the other pane's track
// keeps its instrument as it was and stays current. Track 1 plays instrument 1, track 2
// instrument 2, each pane showing one.
TEST_F(ToolbarClickTest, VolumeAndPanFieldsCommitToTheirOwnTracksInstrument) {
  ASSERT_EQ(noErr, CreateInstrumentTable(3, 0));
  AddTrack(2, NoteRecords({{1, 64, 10}}));
  ASSERT_EQ(noErr, CreateEditorPane(int16_t(gEditorPanes[0].top + 120), true, 2));
  const int16_t otherPane = 1;
  const Point inOtherPane{int16_t(gEditorPanes[otherPane].top + 30), int16_t(gTimelineFrame.originX + 60)};
  ASSERT_EQ(otherPane, FindEditorPaneAt(inOtherPane.v));
  for (uint8_t number : {1, 2}) {
    SelectTrackNumber(number);
    WriteU16BE(gCurrentTrack + kTrackInstruments, uint16_t(number << 8));
    gCurrentTrack[kTrackFlags] |= kTrackFlagPlaysInstrument;
  }
  uint8_t* own = GetInstrumentRecord(1);
  uint8_t* other = GetInstrumentRecord(2);
  auto volume = [](const uint8_t* inst) { return int32_t(GetInstrumentVolume(inst)); };
  auto pan = [](const uint8_t* inst) { return int32_t(inst[kInstPan]); };
  struct Case {
    const char* what;
    ToolbarField field;
    const char* typed;  // nothing: the dragged number is committed
    bool byReturn;      // else committed as a menu command commits it
    std::function<int32_t(const uint8_t*)> value;
  };
  const Case cases[] = {
      {"pan dragged, then a menu command", kPanField, "", false, pan},
      {"pan typed 20, then Return", kPanField, "20", true, pan},
      {"volume typed 100, then a menu command", kVolumeField, "100", false, volume},
      {"volume dragged, then Return", kVolumeField, "", true, volume},
  };
  gStepOnWaitsOnly = true;
  for (const Case& c : cases) {
    SetInstrumentVolume(own, 90);
    own[kInstPan] = 64;
    SetInstrumentVolume(other, 40);
    other[kInstPan] = 30;
    SelectPaneForDrawing(0);
    ASSERT_EQ(1, gCurrentTrack[kTrackNumber]) << c.what;
    Point from = Middle(c.field);
    std::vector<Point> up;
    for (int k = 1; k <= 8; ++k) up.push_back(Point{int16_t(from.v - 4 * k), from.h});
    Press(from, up);
    ASSERT_TRUE(IsValueFieldActive()) << c.what << ": the field stays open for typing";
    const int32_t dragged = c.value(own);
    ASSERT_GT(dragged, c.field == kPanField ? 64 : 90) << c.what;
    for (const char* k = c.typed; *k; ++k) HandleValueFieldKeyIfActive(uint8_t(*k));
    Press(inOtherPane, {inOtherPane});
    Draw();
    ASSERT_EQ(2, gCurrentTrack[kTrackNumber]) << c.what << ": the other pane's track is current";
    ASSERT_TRUE(IsValueFieldActive()) << c.what;
    if (c.byReturn) HandleValueFieldKeyIfActive('\r');
    else CommitValueFieldEdit();
    EXPECT_FALSE(IsValueFieldActive()) << c.what;
    EXPECT_EQ(*c.typed ? std::atoi(c.typed) : dragged, c.value(own)) << c.what;
    EXPECT_EQ(40, volume(other)) << c.what << ": the other track's instrument keeps its volume";
    EXPECT_EQ(30, pan(other)) << c.what << ": and its pan";
    EXPECT_EQ(2, gCurrentTrack[kTrackNumber]) << c.what << ": the other pane's track stays current";
  }
  gStepOnWaitsOnly = false;
  DisposeInstrumentTable();
}

// The current track's flagged program-change records: {status, program}.
std::vector<std::vector<uint8_t>> TrackProgramRecords() {
  std::vector<std::vector<uint8_t>> out;
  Handle list = GetCurrentTrackEventList();
  const uint32_t size = list ? uint32_t(GetHandleSize(list)) : 0;
  for (uint32_t at = 0; at < size;) {
    const uint8_t* e = reinterpret_cast<const uint8_t*>(*list) + at;
    const uint32_t length = SeqEventLengthWithin(e, size - at);
    if (length == 0 || SeqEventTime(e) == 0) break;
    if (e[kEventFlags] & kTrackProgramRecordFlag) out.push_back({e[kEventStatus], e[kEventData1]});
    at += length;
  }
  return out;
}

// A track that plays its own output (port 3, channel 6) in a song that has instruments: the
// numeric pop-up's choice goes to the track's output on its channel (not to an instrument),
// becomes the track's program and its one program-change record; the same program is not
// sent twice, and "--" takes the program away.
TEST_F(ToolbarClickTest, TheProgramFieldOfATrackOnItsOwnOutputChoosesByNumberAndSendsThere) {
  using heard_test::gHeard;
  using heard_test::HearMessage;
  using heard_test::kHearProc;
  ASSERT_EQ(noErr, CreateInstrumentTable(2, 0));
  SetDriverProcById(kHearProc, HearMessage);
  gCurrentTrack[kTrackFlags] &= uint8_t(~kTrackFlagPlaysInstrument);
  WriteU32BE(gCurrentTrack + kTrackDriverProc, kHearProc);  // a MIDI port's stand-in
  gCurrentTrack[kTrackType] = kDeviceKindMidiPort;
  gCurrentTrack[kTrackMidiOutput] = 3;
  ASSERT_EQ(noErr, SetTrackChannel(5));
  const uint8_t instrumentProgram = GetInstrumentRecord(0)[kInstProgram];
  struct Case {
    int32_t item;
    uint8_t trackProgram;
    std::vector<std::vector<uint8_t>> sent, records;
  };
  const Case cases[] = {
      {12, 11, {{3, 0xC5, 11}}, {{0xC5, 11}}},
      {8, 7, {{3, 0xC5, 7}}, {{0xC5, 7}}},
      {8, 7, {}, {{0xC5, 7}}},   // sent already
      {0, 0x80, {}, {}},         // "--"
      {1, 0, {{3, 0xC5, 0}}, {{0xC5, 0}}},
  };
  for (const Case& c : cases) {
    gHeard.clear();
    Press(Middle(kProgramField), {}, c.item);
    EXPECT_EQ(c.sent, gHeard) << "item " << c.item;
    EXPECT_EQ(c.trackProgram, gCurrentTrack[kTrackProgram]) << "item " << c.item;
    EXPECT_EQ(c.records, TrackProgramRecords()) << "item " << c.item;
  }
  EXPECT_EQ(instrumentProgram, GetInstrumentRecord(0)[kInstProgram]) << "the instrument is left alone";
  SetDriverProcById(kHearProc, nullptr);
  DisposeInstrumentTable();
}

TEST_F(ToolbarClickTest, TheReadoutFollowsThePointerByTheReadoutMode) {
  gNoteReadoutBox = GetReadoutBoxRect();
  SelectPaneForDrawing(0);
  int16_t y = int16_t(PitchRowY(64) + 1);
  int32_t bar = BarToTick(1);  // the pointer just after the second bar line, a quarter grid
  int16_t x = int16_t(TimeToX(bar, gTimelineLeftTick) + 1);
  SetTrackChannel(0);
  std::vector<uint8_t> saved(gEventTemplate, gEventTemplate + kLongEventSize);
  gEventTemplate[kEventData1] = 70;
  SetSeqEventTime(gEventTemplate, 1000);
  struct Case { int16_t mode; int32_t value; int32_t time; };
  const Case cases[] = {{0, 64, bar}, {1, 70, bar}, {5, 70, bar}, {2, 64, 1000}};
  int16_t dx = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    gReadoutMode = c.mode;
    ++dx;  // the pointer moved: the readout is composed afresh
    ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseMoved, Global(Point{y, int16_t(x + dx)}), 0, 0));
    EditorIdle();
    EXPECT_EQ(gReadoutLastValue, c.value);
    EXPECT_EQ(gReadoutLastTime, c.time);
  }
  gReadoutLastValue = -7;  // the pointer did not move: the last answer stands
  EXPECT_EQ(UpdateReadoutAtMouse(), -7);
  std::copy(saved.begin(), saved.end(), gEventTemplate);
}

// In the audio view the readout's last line is the sample position under the pointer: other
// numbers for other places, drawn below the note name's line.
TEST_F(ToolbarClickTest, InTheAudioViewTheReadoutShowsTheSampleUnderThePointer) {
  gNoteReadoutBox = GetReadoutBoxRect();
  const Rect& box = gNoteReadoutBox;
  ASSERT_GE(box.bottom - box.top, 33) << "the sample line fits the box";
  gEditorPanes[0].viewMode = 9;
  SelectPaneForDrawing(0);
  auto band = [&] { return EditorWindowPixels(Rect{int16_t(box.top + 23), int16_t(box.left + 4), int16_t(box.top + 33), box.right}); };
  Rect content;
  GetPaneContentRect(0, &content);
  const int16_t y = int16_t(content.top + 20);
  std::vector<std::vector<uint32_t>> seen;
  for (int16_t x : {int16_t(gTimelineFrame.originX + 3), int16_t(gTimelineFrame.originX + 301)}) {
    ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseMoved, Global(Point{y, x}), 0, 0));
    EditorIdle();
    seen.push_back(band());
  }
  gEditorPanes[0].viewMode = 0;
  SelectPaneForDrawing(0);
  size_t differing = 0;
  for (size_t i = 0; i < seen[0].size(); ++i) differing += seen[0][i] != seen[1][i];
  EXPECT_GT(differing, 0u) << "the line does not follow the pointer";
}

// Over a data lane the readout shows the lane's value at the pointer; over the note rows it
// shows none.
TEST_F(ToolbarClickTest, TheReadoutShowsTheLaneValueAtThePointer) {
  gNoteReadoutBox = GetReadoutBoxRect();
  Rect lane;
  GetPaneContentRect(0, &lane);
  lane.bottom = int16_t(lane.bottom - 1);
  int16_t x = int16_t(gTimelineFrame.originX + 40);
  gEditorPanes[0].viewMode = 3;  // the controller lane: 0..127
  struct Case { int16_t y; const char* shown; };
  // (The lane's top row lies above the pane's first row, under the divider.)
  const Case cases[] = {{int16_t((lane.top + lane.bottom - 4) / 2), "64"}, {int16_t(lane.bottom - 4), "0"}};
  int16_t dx = 0;
  for (const Case& c : cases) {
    gLaneReadoutShown.number[0] = 0;
    ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseMoved, Global(Point{c.y, int16_t(x + ++dx)}), 0, 0));
    EditorIdle();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gLaneReadoutShown.number + 1), gLaneReadoutShown.number[0]),
              c.shown) << c.y;
  }
  gEditorPanes[0].viewMode = 0;
  gLaneReadoutShown.number[0] = 0;
  ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseMoved, Global(Point{lane.top, int16_t(x + ++dx)}), 0, 0));
  EditorIdle();
  EXPECT_EQ(gLaneReadoutShown.number[0], 0) << "the note rows show no lane value";
}

// The left column of a data lane's pane holds its scale labels.
TEST_F(ToolbarClickTest, ALanePaneShowsItsScaleInTheLeftColumn) {
  gEditorPanes[0].viewMode = 3;
  Rect lane;
  GetPaneContentRect(0, &lane);
  Rect column{lane.top, 0, int16_t(lane.bottom - 1), int16_t(gTimelineFrame.originX - 2)};
  auto pixels = [&] {
    std::vector<uint32_t> all;
    for (int16_t v = column.top; v < column.bottom; ++v)
      for (int16_t h = column.left; h < column.right; ++h) all.push_back(Pixel(h, v));
    return all;
  };
  SetLaneScaleColumnProc(nullptr);
  Draw();
  std::vector<uint32_t> bare = pixels();
  InstallLaneScaleHooks();
  Draw();
  std::vector<uint32_t> labelled = pixels();
  int width = column.right - column.left, changed = 0, changedNearTop = 0;
  for (size_t i = 0; i < bare.size(); ++i) {
    if (bare[i] == labelled[i]) continue;
    ++changed;
    if (int(i) / width < 8) ++changedNearTop;  // the label of 128 at the lane's top
  }
  EXPECT_GT(changed, 40) << "five labels: 0, 32, 64, 96 and 128";
  EXPECT_GT(changedNearTop, 0);
  gEditorPanes[0].viewMode = 0;
}

// The current track's flagged patch records, as {flag, status, data1, data2}.
std::vector<std::array<int, 4>> PatchRecords() {
  std::vector<std::array<int, 4>> records;
  Handle list = GetCurrentTrackEventList();
  for (uint32_t at = 0; list && at < uint32_t(GetHandleSize(list));) {
    const uint8_t* e = reinterpret_cast<const uint8_t*>(*list) + at;
    uint32_t length = SeqEventLengthWithin(e, uint32_t(GetHandleSize(list)) - at);
    if (length == 0 || SeqEventTime(e) == 0) break;
    if (e[kEventFlags] & (kTrackBankRecordFlag | kTrackProgramRecordFlag))
      records.push_back({e[kEventFlags] & (kTrackBankRecordFlag | kTrackProgramRecordFlag), e[kEventStatus],
                         e[kEventData1], e[kEventData2]});
    at += length;
  }
  return records;
}

// Each choice of the picker is the track's program (the instrument's number - 1) with a bank
// select of 0 and 0 ahead of it, in place of the earlier choice's records; the channel's
// note channel plays the chosen instrument, its port the only one opened; a press let go
// outside the menu changes nothing.
// So for a track that plays an instrument on the built-in synth and for one that plays
// straight on a synth port of its own.
TEST_F(ToolbarClickTest, TheSoundPickerSetsTheTracksProgramAndBankOnTheBuiltInSynth) {
  struct Setup { const char* what; bool instrument; uint8_t port; };
  const Setup setups[] = {{"an instrument on the synth", true, 2}, {"the track on a synth port", false, 6}};
  for (const Setup& setup : setups) {
    ASSERT_EQ(noErr, CreateInstrumentTable(2, 0));
    if (setup.instrument) {
      gCurrentTrack[kTrackFlags] |= kTrackInstrumentTrack;  // the track plays its instrument
      WriteU16BE(gCurrentTrack + kTrackInstruments, uint16_t(1 << 8));  // instrument 1
      uint8_t* inst = GetInstrumentRecord(1);
      inst[kInstDeviceKinds] = kDeviceKindQuickTimeMusic;
      inst[kInstChannels] = setup.port;
    } else {
      gCurrentTrack[kTrackFlags] &= uint8_t(~kTrackInstrumentTrack);
      gCurrentTrack[kTrackType] = kDeviceKindQuickTimeMusic;
      WriteU32BE(gCurrentTrack + kTrackDriverProc, GetDriverProcForKind(kDeviceKindQuickTimeMusic));
      ASSERT_EQ(noErr, SetTrackChannel(setup.port));
    }
    using Record = std::array<int, 4>;
    const struct {
      MenuItemIndex item;  // 0: let go outside the menu
      int program;
    } choices[] = {{1, 0}, {41, 40}, {0, 40}, {74, 73}, {128, 127}};
    CloseAllQuickTimeMusicChannels();
    for (const auto& c : choices) {
      gPickerItem = c.item;
      gPickerOutside = c.item == 0;
      gPickerPress = Global(Middle(kProgramField));
      Press(Middle(kProgramField), {});
      gPickerItem = 0;
      EXPECT_EQ(1 << setup.port, gOpenQuickTimeMusicPorts) << setup.what << ": the picker opens its channel's port alone";
      const uint8_t status = uint8_t(0xB0 | setup.port);
      EXPECT_EQ(PatchRecords(), (std::vector<Record>{{kTrackBankRecordFlag, status, 32, 0},
                                                     {kTrackBankRecordFlag, status, 0, 0},
                                                     {kTrackProgramRecordFlag, 0xC0 | setup.port, c.program, 128}}))
          << setup.what << ", item " << c.item;
      EXPECT_EQ(gCurrentTrack[kTrackProgram], c.program) << setup.what << ", item " << c.item;
      EXPECT_EQ(gQuickTimeMusicPorts[setup.port].tone.instrumentNumber, c.program + 1)
          << setup.what << ": the channel plays the choice";
      // Played back, the records give the synth the same instrument: the bank bits are those
      // of number - 1, so the last instrument of a bank (128) is not taken for bank 1's first.
      if (c.item == 0) continue;
      gQuickTimeMusicPorts[setup.port].bank = 0x7F << 7;
      gQuickTimeMusicPorts[setup.port].tone.instrumentNumber = 0;
      for (const Record& r : PatchRecords()) {
        uint8_t message[9] = {0, 9, 0, 0, 0, 0, uint8_t(r[1]), uint8_t(r[2]), uint8_t(r[3])};
        QuickTimeMusicSend(message, setup.port);
      }
      EXPECT_EQ(gQuickTimeMusicPorts[setup.port].tone.instrumentNumber, c.program + 1)
          << setup.what << ", item " << c.item << ": the track's records play the choice again";
    }
    CloseAllQuickTimeMusicChannels();
    DisposeInstrumentTable();
  }
  gCurrentTrack[kTrackFlags] &= uint8_t(~kTrackInstrumentTrack);
}

}  // namespace
}  // namespace editors_test
