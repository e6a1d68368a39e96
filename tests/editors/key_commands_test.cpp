// The key commands of the main windows: which key reaches which command in which window, the
// keys that are not used, and the keys that drive the transport.
#include "editors/key_commands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "editors/editor_key_routes.h"
#include "editors/follow/step_input.h"
#include "editors/key_command_hooks.h"
#include "editors/transport_keys.h"
#include "platform/events/key_codes.h"
#include "platform/windows/windows.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/transport/transport_engine.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/songs.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "tests/editors/pane_fixture.h"
#include "editors/editor_hooks.h"
#include "sequencer/transport/transport_requests.h"
#include "editors/note_entry/editor_clicks.h"
#include "editors/note_entry/note_values.h"
#include "base/arithmetic.h"
#include "song/conductor/timebase.h"

namespace editors_test {
namespace {

// Each hook the tests install appends a short text naming the command and its arguments. Tests
// clear the log before a key, so comparing it shows exactly which commands that one key reached,
// and in what order.
std::vector<std::string> gCalls;

void Record(const std::string& s) { gCalls.push_back(s); }

// Resets every hook to its default, then replaces the listed ones with recorders. The text carries
// the arguments so a case can tell variants apart: setNoteValue(4, true) records "add note 4", and
// toggleTuplet(3, true) records "grid tuplet 3".
void InstallRecordingHooks() {
  KeyCommandHooks& h = gKeyCommandHooks;
  h = KeyCommandHooks();
  // Besides recording, this moves the locate point, so tests that read gLocatePoint after a key
  // see where it went.
  h.locateToPosition = [](uint32_t t) { SetLocatePoint(t); Record("locate " + std::to_string(t)); };
  h.showContextHelp = [] { Record("help"); };
  h.selectViewMode = [](int16_t m) { Record("view " + std::to_string(m)); };
  h.selectEditTool = [](int16_t t) { Record("tool " + std::to_string(t)); };
  h.setNoteValue = [](int16_t v, bool keep) { Record(std::string(keep ? "add " : "") + "note " + std::to_string(v)); };
  h.toggleTuplet = [](int16_t v, bool grid) { Record(std::string(grid ? "grid " : "") + "tuplet " + std::to_string(v)); };
  h.toggleDotted = [](bool grid) { Record(grid ? "grid dotted" : "dotted"); };
  h.scrollEditor = [](int16_t p) { Record("scroll " + std::to_string(p)); };
  h.scrollEventList = [](int16_t p) { Record("list scroll " + std::to_string(p)); };
  h.doEditMenuItem = [](int16_t i) { Record("edit " + std::to_string(i)); };
  h.doTransformShortcut = [](int16_t i, int16_t d) { Record("transform " + std::to_string(i) + " " + std::to_string(d)); };
  h.changeSelectedDurations = [](int16_t d) { Record("durations " + std::to_string(d)); };
  h.changeSelectedVelocities = [](int16_t d) { Record("velocities " + std::to_string(d)); };
  h.openMarkerDialog = [](uint32_t, bool) { Record("marker dialog"); };
  h.goToAdjacentMarker = [](bool back) { Record(back ? "marker back" : "marker next"); };
  h.resetEventTemplate = [] { Record("template"); };
  h.cancelPaneAction = [] { Record("cancel"); };
  // The column is recorded as its character, so 'S' with shift gives "column S shift".
  h.trackColumnKey = [](uint8_t c, bool s) { Record(std::string("column ") + char(c) + (s ? " shift" : "")); };
  h.showCounterAtLocateBar = [] { Record("counter"); };
}

// Each test starts with one empty track and a pane, the main editor window shown and in front, the
// recording hooks installed and an empty log.
class KeyCommandTest : public PaneDrawingTest {
 protected:
  void SetUp() override {
    PaneDrawingTest::SetUp();
    AddTrack(1, NoteRecords({}));
    AddPane(1, 48);
    ShowWindow(gMainEditorRecord.window);
    SelectWindow(gMainEditorRecord.window);
    InstallRecordingHooks();
    gCalls.clear();
    gTimeSelection = TimeSelection();
    // Start and end are the same tick, so the time selection is empty. The Delete test widens it
    // to make a real selection.
    gTimeSelection.start.tick = gTimeSelection.end.tick = 1;
  }
  // Restores the default hooks and view mode 0, so neither the recording lambdas nor a mode set by
  // a case carries into later tests.
  void TearDown() override {
    gKeyCommandHooks = KeyCommandHooks();
    gCurrentViewMode = 0;
    PaneDrawingTest::TearDown();
  }
  // Builds a keyDown event whose message has the character in its low byte and the key code in the
  // next byte. The keypad '.' can then be told from the main-row '.' by key code alone. Returns
  // whatever HandleKeyCommand reports.
  OSStatus Key(uint8_t ch, uint16_t modifiers = 0, uint8_t keyCode = 0) {
    EventRecord e;
    e.what = keyDown;
    e.message = uint32_t(ch) | (uint32_t(keyCode) << 8);
    e.modifiers = modifiers;
    return HandleKeyCommand(ch, &e);
  }
  // Makes a placeholder window of the given kind in record and brings it to the front. The slot it
  // fills is not used afterwards.
  void Front(AppWindow* record, int16_t kind) {
    AppWindow* slot = nullptr;
    CreatePlaceholderAppWindow(&slot, record, kind, "Front", Rect{80, 40, 300, 400});
    ShowWindow(record->window);
    SelectWindow(record->window);
  }
};

// Each case sets the view mode, presses the key, and expects exactly its one call, or none when
// the call is empty. The mode changes what a key does: '8' records "note 8" in mode 9 but nothing
// in mode 5, and command-down gives "transform 12 1" in mode 0 but "velocities -3" in mode 5.
TEST_F(KeyCommandTest, EachKeyOfTheMainEditorReachesItsCommand) {
  struct Case { uint8_t ch; uint16_t modifiers; uint8_t keyCode; int16_t viewMode; const char* call; };
  const Case cases[] = {
      {'a', 0, 0, 0, "view 5"}, {'A', 0, 0, 0, "view 5"}, {'n', 0, 0, 0, "view 0"},
      {'g', 0, 0, 0, "view 6"}, {'t', 0, 0, 0, "view 8"}, {'K', 0, 0, 0, "view 3"},
      {'e', 0, 0, 0, "tool 4"}, {'q', 0, 0, 0, "tool 0"}, {'w', 0, 0, 0, "tool 1"},
      {'1', 0, 0, 0, "note 1"}, {'2', 0, 0, 1, "note 2"}, {'4', 0, 0, 16, "note 4"},
      {'8', 0, 0, 9, "note 8"}, {'6', 0, 0, 0, "note 16"}, {'3', 0, 0, 0, "tuplet 3"},
      {'5', 0, 0, 0, "tuplet 5"}, {'7', 0, 0, 0, "tuplet 7"}, {'8', 0, 0, 5, ""},
      {'.', 0, 0, 0, "dotted"}, {'.', 0, kKeypadDecimalKeyCode, 0, "counter"},
      {'3', cmdKey, 0, 0, "grid tuplet 3"}, {'7', cmdKey, 0, 16, "grid tuplet 7"}, {'.', cmdKey, 0, 0, "grid dotted"},
      {'4', shiftKey, 0, 0, "add note 4"}, {'6', shiftKey, 0, 16, "add note 16"},
      {11, 0, 0, 0, "scroll 22"}, {11, shiftKey, 0, 0, "scroll 20"}, {'<', 0, 0, 0, "scroll 20"},
      {12, 0, 0, 0, "scroll 23"}, {12, shiftKey, 0, 0, "scroll 21"}, {'>', 0, 0, 0, "scroll 21"},
      {30, 0, 0, 0, "velocities 3"}, {31, 0, 0, 0, "velocities -3"},
      {31, cmdKey, 0, 0, "transform 12 1"}, {31, cmdKey, 0, 5, "velocities -3"},
      {28, 0, 0, 0, "transform 0 -1"}, {29, cmdKey, 0, 0, "durations 1"}, {28, cmdKey, 0, 0, "durations -1"},
      {'m', 0, 0, 0, "marker dialog"}, {'r', 0, 0, 0, "template"}, {27, 0, 0, 0, "cancel"},
      {9, 0, 0, 0, "marker next"}, {9, shiftKey, 0, 0, "marker back"},
      {5, 0, 0, 0, "help"}, {'/', cmdKey | shiftKey, 0, 0, "help"}, {'/', 0, 0, 0, ""},
      {0xB6, 0, 0, 0, "edit 6"}, {0xC3, 0, 0, 0, "edit 7"}, {0xC5, 0, 0, 0, "edit 4"},
      {0xA7, 0, 0, 0, "column S"}, {0xEA, shiftKey, 0, 0, "column S shift"}, {0xB5, 0, 0, 0, "column M"},
      {0xBD, 0, 0, 0, "locate 1"}, {13, 0, 0, 0, "locate 1"}, {1, 0, 0, 0, "locate 1"},
  };
  for (const Case& c : cases) {
    gCalls.clear();
    gCurrentViewMode = c.viewMode;
    EXPECT_EQ(noErr, Key(c.ch, c.modifiers, c.keyCode)) << int(c.ch);
    std::vector<std::string> expected;
    // An empty call means the key must return noErr yet reach no hook at all.
    if (*c.call) expected.push_back(c.call);
    EXPECT_EQ(expected, gCalls) << "key " << int(c.ch) << " modifiers " << c.modifiers << " view " << c.viewMode;
  }
}

// A key typed while a number field is open is the field's alone: End, a Backspace, a letter it
// refuses, Space, Return: none reaches a command of the window behind the field.
TEST_F(KeyCommandTest, KeysTypedIntoAnOpenFieldReachNoCommand) {
  // Every key goes to a freshly opened field, and the commit at the end of the loop closes it
  // before the next key.
  for (uint8_t key : {uint8_t(kEndCharCode), uint8_t(kBackspaceCharCode), uint8_t('x'), uint8_t(' '), uint8_t(kReturnCharCode)}) {
    gCalls.clear();
    // The field takes at most 4 characters and values from 1 to 9999, and opens showing 12.
    gValueField.maxTextLength = 4;
    gValueField.limitCheck = 1;
    SetScratchRect(20, 20, 60, 20);
    ActivateValueField([](int32_t) {}, 1, 9999, 12, nullptr);
    EXPECT_EQ(noErr, Key(key)) << int(key);
    EXPECT_TRUE(gCalls.empty()) << "key " << int(key) << " reached " << gCalls.front();
    CommitValueFieldEdit();
  }
}

// A field left open on the value it went to with nothing typed yet (the event list's bar field
// after Return): Space asks for play and End locates, the field closing as it is; digits and a
// Backspace stay the field's, and once typed into it takes Space again.
TEST_F(KeyCommandTest, AFieldLeftOpenUntypedLetsTheKeysItDoesNotTypeGoOn) {
  // A key that passes closes the field and goes on to the window; one that doesn't stays the
  // field's and leaves it open.
  const struct {
    uint8_t key;
    bool passes;
    const char* call;
  } cases[] = {{' ', true, ""}, {kEndCharCode, true, "locate"}, {'5', false, ""}, {kBackspaceCharCode, false, ""}};
  for (const auto& c : cases) {
    gCalls.clear();
    ClearTransportRequestBits(kRequestRunning);
    gValueField.maxTextLength = 4;
    gValueField.limitCheck = 1;
    SetScratchRect(20, 20, 60, 20);
    ActivateValueField([](int32_t) {}, 1, 9999, 12, nullptr);
    // This marks the field as opened with nothing typed, the one state in which it lets keys
    // through.
    gValueField.untouchedPassesKeys = true;
    EXPECT_EQ(noErr, Key(c.key)) << int(c.key);
    EXPECT_EQ(!c.passes, IsValueFieldActive()) << int(c.key);
    EXPECT_EQ(c.key == ' ', (GetTransportRequestByte() & kRequestRunning) != 0) << int(c.key);
    // rfind with position 0 is a starts-with test, needed because the locate call also records its
    // tick.
    EXPECT_EQ(*c.call != 0, !gCalls.empty() && gCalls.front().rfind(c.call, 0) == 0) << int(c.key);
    // For '5' and Backspace the field has now been typed into. Space must then close it without
    // asking for play.
    if (c.passes) continue;
    EXPECT_EQ(noErr, Key(' '));
    EXPECT_FALSE(IsValueFieldActive()) << "Space did not close the typed-into field";
    EXPECT_EQ(0, GetTransportRequestByte() & kRequestRunning) << "Space got past a field typed into";
  }
  // Leaves no play request behind for the tests that follow.
  ClearTransportRequestBits(kRequestRunning);
}

// With the editors' entries installed the keys choose the tool and the note value.
TEST_F(KeyCommandTest, TheToolAndNoteValueKeysReachTheEditor) {
  // From here on, each key's effect is read from the editor's tool and note value rather than from
  // the log.
  InstallEditorKeyRoutes();
  ResetNoteValues();
  const struct {
    uint8_t key;
    int16_t tool;
  } tools[] = {{'w', 1}, {'e', 4}, {'q', 0}};
  for (const auto& t : tools) {
    EXPECT_EQ(0, Key(t.key)) << t.key;
    EXPECT_EQ(t.tool, gNoteTool) << t.key;
  }
  // Each key acts on the value the one before left behind. '6' gives a sixteenth, and '3' makes it
  // a triplet (2/3). '8' keeps the triplet, giving 2/3 of an eighth. A second '3' turns the
  // triplet off, leaving a plain eighth. '.' dots it (3/2), and '1' keeps the dot on a whole note.
  const struct {
    uint8_t key;
    int32_t ticks;
  } values[] = {{'6', gSixteenthNoteTicks},      {'3', MulDivRound(gSixteenthNoteTicks, 2, 3)},
                {'8', gEighthNoteTicks * 2 / 3}, {'3', gEighthNoteTicks},
                {'.', gEighthNoteTicks * 3 / 2}, {'1', gWholeNoteTicks * 3 / 2}};
  for (const auto& v : values) {
    EXPECT_EQ(0, Key(v.key)) << v.key;
    EXPECT_EQ(v.ticks, GetNoteValue()) << v.key;
  }
  // Puts back the note values and tool 0 so later tests start from the defaults.
  ResetNoteValues();
  SelectEditTool(0);
}

// Scans every character but 0xFF with mask -1. For each one HandleEditorKey uses (a nonzero
// return), it must not be the one that selects view mode 7.
TEST_F(KeyCommandTest, ModeSevenHasNoLetterAndUnknownKeysAreNotUsed) {
  for (uint8_t ch = 0; ch < 255; ++ch) {
    gCalls.clear();
    if (HandleEditorKey(ch, 0, -1, nullptr) == 0) continue;
    EXPECT_TRUE(gCalls.empty() || gCalls[0] != "view 7") << int(ch);
  }
  EXPECT_EQ(0, HandleEditorKey('z', 0, -1, nullptr));
  EXPECT_EQ(0, HandleEditorKey(0xFF, 0, -1, nullptr));
  // With no program window in front a key nobody takes goes back to the system.
  HideWindow(gMainEditorRecord.window);
  EXPECT_EQ(kKeyNotUsed, Key('z'));
}

// The mask is the value each window kind hands HandleEditorKey, and it decides whether Delete and
// Tab are used.
TEST_F(KeyCommandTest, DeleteAndTabFollowTheWindowsMask) {
  // The conductor list (mask -3): Delete clears, Tab is not used.
  Front(&gConductorListRecord, kConductorListKind);
  EXPECT_EQ(noErr, Key(8));
  EXPECT_EQ(std::vector<std::string>{"edit 8"}, gCalls);
  EXPECT_EQ(0, HandleEditorKey(9, 0, -3, nullptr));
  // The counter window (mask -2): Delete is not used, Tab is.
  Front(&gInfoPanelRecord, kInfoPanelWindowKind);
  EXPECT_EQ(0, HandleEditorKey(8, 0, -2, nullptr));
  gCalls.clear();
  EXPECT_EQ(noErr, Key(9));
  EXPECT_EQ(std::vector<std::string>{"marker next"}, gCalls);
  // The keypad '.' acts as in the main editor in any window; the main-row '.' does not.
  gCalls.clear();
  // Only the keypad key code makes '.' show the counter outside the main editor.
  Key('.', 0, kKeypadDecimalKeyCode);
  EXPECT_EQ(std::vector<std::string>{"counter"}, gCalls);
}

// An end of 500 with a start of 1 makes a selection, so Delete goes to the edit command. With the
// selection empty again, no recorded hook is reached.
TEST_F(KeyCommandTest, DeleteInTheEditorClearsASelectionElseTakesBackTheLastStep) {
  gTimeSelection.end.tick = 500;
  Key(8);
  EXPECT_EQ(std::vector<std::string>{"edit 8"}, gCalls);
  gCalls.clear();
  gTimeSelection.end.tick = 1;
  Key(8);
  EXPECT_TRUE(gCalls.empty());
}

// '[' and ']' walk the current track's notes (other events are passed over), selecting each
// alone, or adding to the selection with shift, and locating to it.
TEST_F(KeyCommandTest, BracketsStepFromNoteToNote) {
  // Three notes at ticks 97, 960 and 2000. The controller inserted after the first long record
  // puts an 8-byte event between the first two notes, which the bracket keys must step over.
  std::vector<uint8_t> list = NoteRecords({{97, 60, 10}, {960, 62, 10, 0, 64, true}, {2000, 64, 10}});
  // A controller between the first two notes (an 8-byte record).
  std::vector<uint8_t> controller(kShortEventSize);
  FillShortEvent(controller.data(), 500, 0xB0, 7, 100);
  list.insert(list.begin() + kLongEventSize, controller.begin(), controller.end());
  AddTrack(1, list);
  // With no current event, the first ']' starts from the list's beginning.
  gCurrentEvent = nullptr;
  // Walks the record list by each event's own length and stops at the first time of 0, which ends
  // the list here. It collects the ticks of the events flagged as selected.
  auto selected = [] {
    std::vector<uint32_t> ticks;
    Handle h = GetCurrentTrackEventList();
    uint8_t* e = reinterpret_cast<uint8_t*>(*h);
    for (uint32_t at = 0; SeqEventTime(e + at) != 0; at += GetSeqEventLength(e + at))
      if (e[at + kEventFlags] & kEventSelected) ticks.push_back(SeqEventTime(e + at));
    return ticks;
  };
  struct Step { uint8_t key; uint16_t modifiers; std::vector<uint32_t> selected; uint32_t located; };
  // ']' picks 97, then 960 alone. Shift-'}' adds 2000. A plain ']' on the last note finds no next
  // note, so the selection and locate point stay as they were. '[' then picks 960 alone, and
  // shift-'{' adds 97.
  const Step steps[] = {{']', 0, {97}, 97},        {']', 0, {960}, 960},       {'}', shiftKey, {960, 2000}, 2000},
                        {']', 0, {960, 2000}, 2000}, {'[', 0, {960}, 960},     {'{', shiftKey, {97, 960}, 97}};
  for (const Step& s : steps) {
    gCalls.clear();
    Key(s.key, s.modifiers);
    EXPECT_EQ(s.selected, selected()) << s.key;
    EXPECT_EQ(s.located, gLocatePoint.tick) << s.key;
  }
  // Backward with no current event starts from the list's end.
  gCurrentEvent = nullptr;
  Key('[');
  EXPECT_EQ(std::vector<uint32_t>{2000}, selected());
}

// Option-up and option-down (and up and down in the track window) move the current track, never
// past the first or the last.
TEST_F(KeyCommandTest, OptionArrowsMoveTheCurrentTrack) {
  AddTrack(2, NoteRecords({}));
  AddTrack(3, NoteRecords({}));
  int32_t last = GetSongTrackCount() - 1;
  ASSERT_GE(last, 2);
  SetCurrentTrackIndex(0);
  // Presses once more than there are steps to the last track, so the final press shows the index
  // stopping at the last. The upward loop likewise goes one press past index 0.
  for (int32_t i = 1; i <= last + 1; ++i) {
    Key(31, optionKey);
    EXPECT_EQ(std::min(i, last), GetCurrentTrackIndex());
  }
  for (int32_t i = last - 1; i >= -1; --i) {
    Key(30, optionKey);
    EXPECT_EQ(std::max(i, 0), GetCurrentTrackIndex());
  }
  // The option modifier must keep up and down from reaching the velocity command.
  EXPECT_TRUE(gCalls.empty()) << "velocities are not changed with option";
}

TEST_F(KeyCommandTest, ArrowsInTheTrackWindowMoveTheSelectionAndWrap) {
  AddTrack(2, NoteRecords({}));
  AddTrack(3, NoteRecords({}));
  // The lowest track number among the song's entries is where downward movement wraps to.
  int32_t lowest = 255;
  for (int32_t i = 0; i < GetSongTrackCount(); ++i) lowest = std::min<int32_t>(lowest, GetTrackEntryAt(i)[kTrackNumber]);
  Front(&gTrackWindowRecord, kTrackWindowKind);
  // Track 3 is taken as the last one, so the next down arrow wraps.
  SelectTrackNumber(3);
  Key(31);
  EXPECT_EQ(lowest, gCurrentTrack[kTrackNumber]) << "down from the last track wraps to the first";
  EXPECT_TRUE(IsTrackSlotSelected(lowest));
  EXPECT_FALSE(IsTrackSlotSelected(3));
  // With shift, down adds the following track to the selection while the current track stays where
  // it was.
  Key(31, shiftKey);
  EXPECT_TRUE(IsTrackSlotSelected(lowest));
  EXPECT_TRUE(IsTrackSlotSelected(lowest + 1)) << "shift grows the selection at its end";
  EXPECT_EQ(lowest, gCurrentTrack[kTrackNumber]);
  // The first up arrow wraps from the lowest track to track 3, and the second moves on to track 2.
  Key(30);
  Key(30);
  EXPECT_EQ(2, gCurrentTrack[kTrackNumber]) << "up from the first wraps to the last, then on";
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(KeyCommandTest, PlusAndMinusLocateToBarLinesIn44And68) {
  struct Case { int32_t beats, ticksPerBar; };
  // 4/4 has four quarter notes per bar; 6/8 has six eighths, which is three quarters per bar.
  for (Case meter : {Case{4, 4 * gTicksPerQuarter}, Case{6, 3 * gTicksPerQuarter}}) {
    // A distant song end makes sure the bar lines after tick 1 exist to locate to.
    SongHeaderView(gCurrentSong).SetEndTick(1000000);
    gConductorState.beatsPerBar = meter.beats;
    gConductorState.ticksPerBar = meter.ticksPerBar;
    ASSERT_EQ(noErr, StoreMeterAt(1));
    // bar2 and bar3 are where the two bars following the one holding tick 1 begin.
    int32_t bar2 = BarToTick(TickToBar(1) + 1), bar3 = BarToTick(TickToBar(1) + 2);
    ASSERT_EQ(meter.ticksPerBar, bar3 - bar2) << meter.beats;
    // Five ticks past bar2, '+' must go to bar3 and '-' back to bar2.
    SetLocatePoint(uint32_t(bar2 + 5));
    gCalls.clear();
    Key('+');
    EXPECT_EQ(std::vector<std::string>{"locate " + std::to_string(bar3)}, gCalls);
    gCalls.clear();
    Key('-');
    EXPECT_EQ(std::vector<std::string>{"locate " + std::to_string(bar2)}, gCalls);
    SetLocatePoint(uint32_t(bar2));  // on the bar line: the bar before
    gCalls.clear();
    Key('-');
    EXPECT_EQ(std::vector<std::string>{"locate " + std::to_string(BarToTick(TickToBar(1)))}, gCalls);
  }
  // Returns the locate point to tick 1, where the fixture's time selection sits.
  SetLocatePoint(1);
}

}  // namespace
}  // namespace editors_test
