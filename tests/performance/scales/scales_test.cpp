// Scales and chord presets: the walker over the scale record (snapping, wrapping octaves,
// scales shorter than an octave, blocks that cannot be walked), the first start's copy of the
// factory presets into the preferences file and the later starts that keep the user's, saving
// and deleting presets, the naming of held notes as chords through the chord table, and the
// scale presets popped up when the pencil is chosen with Command.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/event_records.h"
#include "base/resource_files.h"
#include "editors/note_entry/editor_clicks.h"
#include "performance/scales/scale_popups.h"
#include "platform/events/carbon_events.h"
#include "platform/events/classic_events.h"
#include "platform/events/host_input.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/windows.h"
#include "tests/platform/windows/windows_test_support.h"
#include "toolkit/windows/editor_panes.h"
#include "performance/scales/chord_naming.h"
#include "performance/scales/scale_presets.h"
#include "performance/scales/scale_walker.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/resources/resources.h"
#include "song/conductor/conductor_map.h"
#include "song/model/key_codes.h"
#include "tests/performance/scales/scales_fixture.h"

namespace scales_test {
namespace {

class ScalesTest : public ScalesWorld {
 protected:
  std::vector<std::string> MenuTexts(const Scale& s) {
    std::vector<std::string> out;
    for (int32_t i = 1; s.presetMenu && i <= CountMenuItems(s.presetMenu); ++i) {
      Str255 t;
      GetMenuItemText(s.presetMenu, MenuItemIndex(i), t);
      out.push_back(Text(t));
    }
    return out;
  }
  void UseScale(const std::vector<uint8_t>& steps) {
    std::memset(gScale.block, 0, sizeof gScale.block);
    gScale.block[0] = uint8_t(steps.size());
    if (!steps.empty()) std::memcpy(gScale.block + 1, steps.data(), steps.size());
  }
  std::string Named(const std::vector<int>& notes) {
    uint8_t held[128] = {0};
    for (int n : notes) held[n] = 1;
    return Text(NameHeldChord(held));
  }
};

// A press at the point, a move to the centre of the scale menu's item popped up with the
// current preset under the press, and the release there; the press is taken from the queue,
// as the click that opened the menu would be.
void ChooseFromScalePopUp(Point press, MenuItemIndex item) {
  Scale* record = gScalePtr;
  gScalePtr = &gScale;
  const SInt16 current = SInt16(GetScalePresetItem());
  gScalePtr = record;
  Point topLeft = GetPopUpMenuTopLeft(gScale.presetMenu, press.v, press.h, current);
  Rect r;
  GetMenuItemBoundsAt(gScale.presetMenu, topLeft, item, &r);
  const Point at{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
  ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseDown, press, 1, 0));
  ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseMoved, at, 0, 0));
  windows_test::PostSpacer();
  ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseUp, at, 1, 0));
  EventRecord down;
  ASSERT_TRUE(GetNextEvent(mDownMask, &down));
}

// The pencil chosen with Command pops the scale presets up at the mouse: the preset chosen
// becomes the scale's (the record the walker works on stays as it was); chosen without
// Command, nothing pops up.
TEST_F(ScalesTest, ThePencilChosenWithCommandChoosesTheScaleFromAPopUp) {
  ASSERT_GE(CountMenuItems(gScale.presetMenu), 3);
  windows_test::ResetEvents();
  InitWindows();
  GrafPtr port = nullptr;
  GetPort(&port);
  SetPort(nullptr);
  Point origin{0, 0};
  LocalToGlobal(&origin);
  const Point press{60, 200};  // high enough for the whole menu to open below it
  gLastMousePoint = Point{SInt16(press.v - origin.v), SInt16(press.h - origin.h)};
  const int16_t view = gCurrentViewMode;
  gCurrentViewMode = 0;
  gScale.currentPreset = gScale.itemIds[0];
  for (MenuItemIndex item : {MenuItemIndex(3), MenuItemIndex(2)}) {
    SCOPED_TRACE(item);
    gScalePtr = &gChordScale;
    gLastEvent.modifiers = cmdKey;
    ChooseFromScalePopUp(press, item);
    SelectEditTool(kPencilTool);
    EXPECT_EQ(gScale.itemIds[item - 1], gScale.currentPreset);
    EXPECT_EQ(&gChordScale, gScalePtr) << "the record under the pointer is put back";
  }
  const uint32_t chosen = gScale.currentPreset;
  gLastEvent.modifiers = 0;
  SelectEditTool(kPencilTool);
  EXPECT_EQ(chosen, gScale.currentPreset);
  gScalePtr = &gScale;
  gLastEvent.modifiers = cmdKey;
  SelectEditTool(kArrowTool);
  EXPECT_EQ(chosen, gScale.currentPreset) << "another tool pops nothing up";
  gLastEvent.modifiers = 0;
  gCurrentViewMode = view;
  SetPort(port);
  windows_test::ResetEvents();
}

// The walker in C major at key place 0: the Part's own cases, with and without snapping.
TEST_F(ScalesTest, StepsThroughCMajorWithAndWithoutSnapping) {
  SetMajorScale();
  struct Case {
    bool snap;
    int32_t note, steps, expected;
  };
  const Case cases[] = {
      {true, 61, 0, 60},   // C# lies between C and D: a tie goes down
      {true, 63, 0, 62},   // D# likewise to D
      {true, 66, 1, 67},   // F# to F, then up to G
      {false, 61, 1, 63},  // off the scale it keeps its distance below D
      {false, 61, -1, 59},
      {false, 71, 1, 72},  // B up wraps into the next octave
      {false, 60, -1, 59},
      {false, 60, 7, 72},
      {false, 60, -8, 47},
  };
  for (const Case& c : cases) {
    gEditPrefFlags = c.snap ? kEditPrefSnapToScale : 0;
    EXPECT_EQ(c.expected, TransposeByScaleSteps(c.note, c.steps)) << c.note << " by " << c.steps << " snap " << c.snap;
  }
  gEditPrefFlags = 0;
  TransposeByScaleSteps(71, 1);
  EXPECT_EQ(6, gScaleOctave) << "the walk from B5 rose into the next octave";
}

// The key moves the tonic: in G (place 1) F# is in the scale, F is not; a minor key's tonic is
// its own, and a flat key asks for flat spellings.
TEST_F(ScalesTest, TheKeyAnchorsTheWalk) {
  SetMajorScale();
  gConductorState.key = 1;  // G major
  int32_t steps = 0, offset = 0;
  LocateNoteInScale(66, &steps, &offset);
  EXPECT_EQ(0, offset);
  LocateNoteInScale(65, &steps, &offset);
  EXPECT_EQ(1, offset);
  EXPECT_EQ(69, TransposeByScaleSteps(67, 1));
  gConductorState.key = uint8_t(0 | kKeyMinor);
  EXPECT_EQ(9, GetKeyTonic()) << "A minor";
  EXPECT_EQ(2, gKeySpellingStyle);
  gConductorState.key = uint8_t(11 | kKeyFlats);
  EXPECT_EQ(5, GetKeyTonic()) << "F major";
  EXPECT_EQ(1, gKeySpellingStyle);
  gConductorState.key = 0;
}

// Scales shorter than an octave repeat at their own distance; the chromatic default moves by
// semitones; a block that cannot be walked is read as chromatic instead of looping.
TEST_F(ScalesTest, ShortScalesChromaticAndBrokenBlocks) {
  UseScale({3, 4});  // from each octave's tonic: 0 3 7 10 14 ...
  int32_t steps = 0, offset = 0;
  LocateNoteInScale(70, &steps, &offset);
  EXPECT_EQ(3, steps);
  EXPECT_EQ(0, offset);
  LocateNoteInScale(62, &steps, &offset);
  EXPECT_EQ(1, offset) << "D lies below the first step, E flat";
  EXPECT_EQ(74, TransposeByScaleSteps(70, 1)) << "the pattern goes on past the octave";
  SetChromaticBlock(gScale.block);
  for (int32_t n : {-5, 0, 3, 13}) EXPECT_EQ(60 + n, TransposeByScaleSteps(60, n));
  for (const std::vector<uint8_t>& broken : {std::vector<uint8_t>{}, std::vector<uint8_t>{0, 0, 0}}) {
    UseScale(broken);
    EXPECT_FALSE(IsWalkablePresetBlock(gScale.block));
    EXPECT_EQ(65, TransposeByScaleSteps(60, 5));
    EXPECT_EQ(55, TransposeByScaleSteps(60, -5));
  }
  gScale.block[0] = 16;
  EXPECT_EQ(62, TransposeByScaleSteps(60, 2)) << "a step count past 15 is not walked";
}

// The first start copies every factory preset under its own id and leaves the two markers;
// the menus list the names and each item its id; the chord menu feeds the chord table.
TEST_F(ScalesTest, TheFirstStartCopiesTheFactoryPresets) {
  EXPECT_EQ(16, CountPrefs(kScalePresetType));
  EXPECT_EQ(17, CountPrefs(kChordPresetType));
  SInt16 previous = CurResFile();
  ASSERT_EQ(noErr, UsePrefsResFile());
  EXPECT_TRUE(Get1Resource(kPresetMarkerType, 76));
  EXPECT_TRUE(Get1Resource(kPresetMarkerType, 68));
  Handle major = Get1NamedResource(kScalePresetType, P("Major"));
  ASSERT_TRUE(major);
  SInt16 id = 0;
  ResType type = 0;
  GetResInfo(major, &id, &type, nullptr);
  EXPECT_EQ(1, id);
  const uint8_t majorBlock[8] = {7, 2, 2, 1, 2, 2, 2, 1};
  EXPECT_EQ(0, std::memcmp(*major, majorBlock, sizeof majorBlock));
  UseResFile(previous);
  std::vector<std::string> chords = MenuTexts(gChordScale);
  ASSERT_EQ(17u, chords.size());
  EXPECT_EQ(18, gChordScale.itemCount);
  for (size_t i = 0; i < chords.size(); ++i) {
    if (chords[i] == "m7") {
      EXPECT_EQ(5, gChordScale.itemIds[i]);
    }
    if (chords[i] == "Triad") {
      EXPECT_EQ(1, gChordScale.itemIds[i]);
    }
  }
  EXPECT_EQ(17u, gChordTable.size());
  EXPECT_EQ(7, PresetStepCount(gScale.block)) << "the major scale is loaded";
}

// A later start keeps the user's presets as they are. Without the marker the copy runs again:
// a user preset with a factory name is replaced (renumbered among the user's), unless it is
// one of the key-following presets 1 and 2, which stay the user's.
TEST_F(ScalesTest, LaterStartsKeepTheUsersPresets) {
  const uint8_t mine[kPresetBlockSize] = {5, 2, 2, 3, 2, 3};
  AddPrefsPreset(kScalePresetType, 40, "Mine", mine);
  Restart();
  EXPECT_EQ(17, CountPrefs(kScalePresetType));
  SInt16 previous = CurResFile();
  ASSERT_EQ(noErr, UsePrefsResFile());
  Handle marker = Get1Resource(kPresetMarkerType, 76);
  RemoveResource(marker);
  DisposeHandle(marker);
  const uint8_t odd[kPresetBlockSize] = {2, 6, 6};
  Handle major = Get1NamedResource(kScalePresetType, P("Major"));
  std::memcpy(*major, odd, kPresetBlockSize);
  ChangedResource(major);
  Handle dorian = Get1NamedResource(kScalePresetType, P("Dorian"));
  std::memcpy(*dorian, odd, kPresetBlockSize);
  ChangedResource(dorian);
  UpdateResFile(gPrefsResFile);
  UseResFile(previous);
  Restart();
  ASSERT_EQ(noErr, UsePrefsResFile());
  EXPECT_EQ(0, std::memcmp(*Get1NamedResource(kScalePresetType, P("Major")), odd, 3)) << "preset 1 stays the user's";
  Handle copied = Get1NamedResource(kScalePresetType, P("Dorian"));
  ASSERT_TRUE(copied);
  EXPECT_EQ(0, std::memcmp(*copied, "\x07\x02\x01\x02\x02\x02\x01\x02", 8)) << "the factory Dorian again";
  EXPECT_TRUE(Get1NamedResource(kScalePresetType, P("Mine")));
  EXPECT_TRUE(Get1Resource(kPresetMarkerType, 76));
  EXPECT_EQ(17, Count1Resources(kScalePresetType));
  UseResFile(previous);
}

// Save takes the lowest free id, replaces a preset of the same name, refuses a name that
// begins with "-"; Delete refuses the protected presets and removes the user's.
TEST_F(ScalesTest, SavingAndDeletingPresets) {
  const uint8_t pent[kPresetBlockSize] = {5, 2, 2, 3, 2, 3};
  EXPECT_EQ(kPresetNameRefused, SaveScalePresetBlock(P("-Pent"), pent));
  ASSERT_EQ(noErr, SaveScalePresetBlock(P("Pent"), pent));
  EXPECT_EQ(17u, gScale.currentPreset);
  ASSERT_EQ(noErr, SaveScalePresetBlock(P("Pent"), pent));
  EXPECT_EQ(18u, gScale.currentPreset) << "saved again under its name: replaced under a new id";
  EXPECT_EQ(17, CountPrefs(kScalePresetType));
  LoadScalePreset();
  EXPECT_EQ(0, std::memcmp(gScale.block, pent, 6));
  gScale.currentPreset = 4;
  EXPECT_FALSE(DeleteCurrentScalePreset()) << "scales 1..8 stay";
  gScale.currentPreset = 1;
  EXPECT_FALSE(DeleteCurrentScalePreset());
  gScale.currentPreset = 17;
  EXPECT_FALSE(DeleteCurrentScalePreset()) << "no item has the id any more: nothing else is deleted";
  EXPECT_EQ(17, CountPrefs(kScalePresetType));
  gScale.currentPreset = 18;
  EXPECT_TRUE(DeleteCurrentScalePreset());
  EXPECT_EQ(16, CountPrefs(kScalePresetType));
  EXPECT_EQ(1u, gScale.currentPreset);
  gScalePtr = &gChordScale;
  gChordScale.currentPreset = 3;
  EXPECT_FALSE(DeleteCurrentScalePreset()) << "chord 3 stays";
  gScalePtr = &gScale;
}

// A preset from the file whose steps cannot be walked loads as the chromatic scale.
TEST_F(ScalesTest, ABrokenPresetLoadsAsChromatic) {
  const uint8_t broken[kPresetBlockSize] = {0};
  AddPrefsPreset(kScalePresetType, 30, "Broken", broken);
  ListScalePresets(true);
  gScale.currentPreset = 30;
  LoadScalePreset();
  EXPECT_EQ(12, PresetStepCount(gScale.block));
  EXPECT_EQ(65, TransposeByScaleSteps(60, 5));
}

// Held notes named by the chord table: triads, sevenths, inversions and incomplete chords,
// the root found by rotation; the two skipped rotations; one note; nothing.
TEST_F(ScalesTest, HeldNotesAreNamedAsChords) {
  struct Case {
    std::vector<int> notes;
    std::string name;
  };
  const std::vector<Case> cases = {
      {{60, 64, 67}, "C"},            // "Triad" is not written
      {{60, 63, 67}, "Cm"},
      {{64, 67, 72}, "C"},            // first inversion: E G C
      {{55, 60, 64}, "C"},            // second inversion: G C E
      {{57, 60, 64, 67}, "Am7"},
      {{60, 64, 67, 70}, "C7"},
      {{67, 71, 74, 77}, "G7"},
      {{65, 69, 72, 76}, "Fmaj7"},
      {{59, 62, 65}, "Bdim"},
      {{60, 64, 67, 69}, "C6"},       // not Am7 over C: the sixth is found first
      {{60, 64, 69}, "C6"},           // A minor over C is skipped (rotation 9 onto the minor triad)
      {{62, 67, 69}, "Dsus4"},
      {{60, 67}, "C"},                // incomplete: root and fifth
      {{61}, "C#"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.name, Named(c.notes)) << c.notes.size() << " notes from " << (c.notes.empty() ? 0 : c.notes[0]);
  uint8_t held[128] = {0};
  for (int n = 40; n < 57; ++n) held[n] = 1;
  EXPECT_EQ("", Text(NameHeldChord(held))) << "more than 15 intervals";
  uint8_t intervals[3] = {2, 4, 3};
  Str255 text;
  EXPECT_EQ(1, NameChord(60, intervals, text, 1));
  EXPECT_EQ(60, text[0]) << "mode 1 answers the root's number";
}

// Chord tones of a chord code (root key place in the high byte, chord preset in the low):
// the answer by the preset's shape from the root, and the user's scale, walker and key as they
// were, so that the editors go on stepping through the user's scale.
TEST_F(ScalesTest, ChordTonesAreFoundWithoutTouchingTheUsersScale) {
  struct Case {
    uint16_t code;
    int32_t note, inChord;
  };
  // Key places round the circle of fifths: 0 C, 1 G, 3 A.
  const Case cases[] = {
      {0x0001, 60, 1}, {0x0001, 64, 1}, {0x0001, 67, 1}, {0x0001, 62, 0}, {0x0001, 63, 0},  // C triad
      {0x0102, 67, 1}, {0x0102, 70, 1}, {0x0102, 74, 1}, {0x0102, 71, 0},                   // G minor
      {0x0303, 57, 1}, {0x0303, 61, 1}, {0x0303, 64, 1}, {0x0303, 67, 1}, {0x0303, 66, 0},  // A7
      {0x0040, 60, 0},  // no chord preset 64
  };
  SetMajorScale();
  gScale.walkIndex = 3;
  gScaleOctave = 7;
  gConductorState.key = 0x42;
  uint8_t before[kPresetBlockSize];
  std::memcpy(before, gScale.block, sizeof before);
  for (const Case& c : cases) {
    EXPECT_EQ(c.inChord, IsNoteInChord(c.code, c.note)) << std::hex << c.code << std::dec << " note " << c.note;
    EXPECT_EQ(0, std::memcmp(before, gScale.block, sizeof before)) << "the user's scale is kept";
    EXPECT_EQ(3, gScale.walkIndex);
    EXPECT_EQ(7, gScaleOctave);
    EXPECT_EQ(0x42, gConductorState.key);
  }
  gConductorState.key = 0;
  EXPECT_EQ(62, TransposeByScaleSteps(60, 1)) << "the editors still walk the major scale";
}

TEST_F(ScalesTest, PitchMasksAndTheirRotation) {
  const uint8_t triad[] = {3, 4, 3, 5};
  EXPECT_EQ(145, PitchClassMask(triad));
  const uint8_t none[] = {0};
  EXPECT_EQ(1, PitchClassMask(none));
  EXPECT_EQ(0x800 | 72, RotatePitchMask(145));
}

}  // namespace
}  // namespace scales_test
