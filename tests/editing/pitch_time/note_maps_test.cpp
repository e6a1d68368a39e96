// The note maps by themselves: each way of building one, with the cases where a note leaves
// the MIDI range and is folded back, and the fields that read a time or a length.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "editing/transforms/event_dialog_fields.h"
#include "editing/transforms/note_map_list.h"
#include "editing/transforms/note_maps.h"
#include "platform/system/sys_beep.h"
#include "song/model/track_drum_map.h"
#include "tests/platform/quickdraw/qd_test_support.h"

namespace {

// One row of the table: a builder that writes into a 128-entry map, the note looked up afterwards,
// and the entry that note must hold.
struct MapCase {
  const char* name;
  // The builder gets a map already set to the identity, so any entry it leaves alone still maps a
  // note to itself.
  void (*build)(uint8_t* map);
  int32_t note;
  int32_t expected;
};
// Lets gtest print a failing parameter by its case name instead of its raw bytes.
void PrintTo(const MapCase& c, std::ostream* out) { *out << c.name; }

// Major and Minor wrap LoadScaleSteps with a fixed scale index and an optional key, which defaults
// to 0.
ScaleSteps Major(int32_t key = 0) { return LoadScaleSteps(3, key); }
ScaleSteps Minor(int32_t key = 0) { return LoadScaleSteps(2, key); }

// Results that leave 0..127 are folded by octaves; for example, the inversion 2*60-127 = -7
// becomes -7+12 = 5, and the shift 127+1 = 128 becomes 128-12 = 116.
const MapCase kMapCases[] = {
    {"one note: every note becomes middle C", [](uint8_t* m) { BuildNoteMap(m, kNoteMapOneNote, 60, 60, Major(), Major()); }, 17, 60},
    {"one note: also the highest", [](uint8_t* m) { BuildNoteMap(m, kNoteMapOneNote, 60, 60, Major(), Major()); }, 127, 60},
    {"chromatic inversion around 60: 64 to 56", [](uint8_t* m) { BuildInversionMap(m, 60, true, Major()); }, 64, 56},
    {"chromatic inversion around 60: 127 to -7, folded up to 5", [](uint8_t* m) { BuildInversionMap(m, 60, true, Major()); }, 127, 5},
    {"scale inversion around C: E (two steps up) to A (two steps down)", [](uint8_t* m) { BuildInversionMap(m, 60, false, Major()); }, 64, 57},
    {"up a semitone (argument -1): 127 to 128, folded down to 116", [](uint8_t* m) { BuildSemitoneShiftMap(m, -1); }, 127, 116},
    {"down a semitone: 0 to -1, folded up to 11", [](uint8_t* m) { BuildSemitoneShiftMap(m, 1); }, 0, 11},
    {"scale steps C to E in C major: D becomes F", [](uint8_t* m) { BuildNoteMap(m, kNoteMapScaleSteps, 60, 64, Major(), Major()); }, 62, 65},
    {"scale steps C to E in C major: B becomes D an octave up", [](uint8_t* m) { BuildNoteMap(m, kNoteMapScaleSteps, 60, 64, Major(), Major()); }, 71, 74},
    {"scale steps keep an off-scale note off the scale", [](uint8_t* m) { BuildNoteMap(m, kNoteMapScaleSteps, 60, 62, Major(), Major()); }, 61, 63},
    {"snapped scale steps: C# lies as near C as D and goes down to C, then a step up", [](uint8_t* m) { BuildNoteMap(m, kNoteMapScaleSteps, 60, 62, Major(), Major(), true); }, 61, 62},
    {"snapped scale steps: F# is nearer G in C pentatonic, then two steps up", [](uint8_t* m) { BuildNoteMap(m, kNoteMapScaleSteps, 60, 64, LoadScaleSteps(10, 0), LoadScaleSteps(10, 0), true); }, 66, 72},
    {"scale steps in D major (key 2): D to F#", [](uint8_t* m) { BuildNoteMap(m, kNoteMapScaleSteps, 62, 66, Major(2), Major(2)); }, 62, 66},
    {"scale to scale, major onto minor: E becomes Eb", [](uint8_t* m) { BuildScaleToScaleMap(m, Major(), Minor()); }, 64, 63},
    {"scale to scale, major onto minor: A becomes Ab", [](uint8_t* m) { BuildScaleToScaleMap(m, Major(), Minor()); }, 69, 68},
    {"scale to scale: an off-scale note takes the entry below", [](uint8_t* m) { BuildScaleToScaleMap(m, Major(), Minor()); }, 66, 65},
    {"scale to scale: keys 7 apart stay as they are (C to G above)", [](uint8_t* m) { BuildScaleToScaleMap(m, Major(0), Major(7)); }, 60, 67},
    {"scale to scale: keys 9 apart are taken as the nearer pair (C to A below)", [](uint8_t* m) { BuildScaleToScaleMap(m, Major(0), Major(9)); }, 60, 57},
    {"scale to scale, five steps onto seven: the nearest target note", [](uint8_t* m) { BuildScaleToScaleMap(m, LoadScaleSteps(9, 0), Minor()); }, 64, 63},
};

class NoteMapTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(NoteMapTest, MapsTheNote) {
  uint8_t map[kNoteMapSize];
  // Starting from the identity makes the range check below meaningful for builders that touch only
  // some entries.
  for (int32_t k = 0; k < kNoteMapSize; ++k) map[k] = uint8_t(k);
  GetParam().build(map);
  EXPECT_EQ(GetParam().expected, map[GetParam().note]);
  // Every entry must stay in MIDI range after folding, not just the one looked up.
  for (int32_t k = 0; k < kNoteMapSize; ++k) EXPECT_LE(map[k], 127) << k;
}

INSTANTIATE_TEST_SUITE_P(Cases, NoteMapTest, ::testing::ValuesIn(kMapCases));

// The note map list of the transpose dialog: the row under a point (the highest note at the
// top), a dragged target held to the notes, and the rows drawn from the top note down with the
// current one highlighted.
TEST(NoteMapList, RowsGoDownFromTheTopNoteAndTargetsFollowTheDrag) {
  // The Rect fields are top, left, bottom, right; the view is four rows high plus 5 pixels, and
  // that partial row does not count.
  const Rect view{10, 0, 10 + 4 * kNoteMapRowHeight + 5, 200};  // four whole rows
  EXPECT_EQ(4, CountVisibleMapRows(view));
  // Rows run downward from the top note, so y=10 is note 72 and three rows lower is 72-3 = 69.
  EXPECT_EQ(72, NoteMapRowNote(view, 72, 10));
  EXPECT_EQ(69, NoteMapRowNote(view, 72, short(10 + 3 * kNoteMapRowHeight)));
  EXPECT_EQ(-1, NoteMapRowNote(view, 72, short(10 + 4 * kNoteMapRowHeight))) << "below the last whole row";
  // With top note 1, the third row would be note -1, so the point names no row.
  EXPECT_EQ(-1, NoteMapRowNote(view, 1, short(10 + 2 * kNoteMapRowHeight))) << "below note 0";
  EXPECT_EQ(-1, NoteMapRowNote(view, 72, 9));
  // The first two arguments are the note and y where the drag began; each kNoteMapDragPixels
  // upward raises the target by one note.
  EXPECT_EQ(60 + 3, DraggedMapTarget(60, 100, short(100 - 3 * kNoteMapDragPixels))) << "up raises";
  EXPECT_EQ(59, DraggedMapTarget(60, 100, short(100 + kNoteMapDragPixels)));
  // Large drags are clamped to the MIDI range, so 127 is the upper limit here and 0 the lower
  // limit on the next line.
  EXPECT_EQ(127, DraggedMapTarget(120, 100, -400));
  EXPECT_EQ(0, DraggedMapTarget(5, 0, 400));

  qd_test::ScopedGWorld world(view);
  ClipRect(&view);
  BackColor(whiteColor);
  ForeColor(blackColor);
  uint8_t map[kNoteMapSize];
  for (int32_t k = 0; k < kNoteMapSize; ++k) map[k] = uint8_t(k);
  // Counts the pixels in r that are not white after drawing.
  auto dark = [](const Rect& r) { return qd_test::CountPixels(r, [](uint32_t p) { return p != qd_test::kWhite; }); };
  // This is the second row (note 71), inset by one pixel on every side so that row borders are not
  // counted.
  const Rect second{short(11 + kNoteMapRowHeight), 1, short(9 + 2 * kNoteMapRowHeight), 199};
  DrawNoteMapRows(view, map, 72, -1);
  const size_t plain = dark(second);
  EXPECT_GT(plain, 0u) << "the row's texts";
  // Passing 71 as the current note fills the second row, which should multiply its dark pixels.
  DrawNoteMapRows(view, map, 72, 71);
  const size_t highlighted = dark(second);
  EXPECT_GT(highlighted, plain * 3) << "the current row highlighted";
  // A Pascal string: the length byte 1, followed by the digit.
  const unsigned char typed[] = "\x01" "1";
  DrawNoteMapRows(view, map, 72, 71, typed);
  EXPECT_NE(dark(second), highlighted) << "the typed text in place of the target's name";
}

// A target typed into the list, key by key: what the text keeps and the note it names (-1: the
// row's entry stays as it was). The middle-C preference is off: C3 is 60.
TEST(NoteMapList, ATypedTargetNamesANoteBelow128OrNothing) {
  struct Case {
    const char* keys;  // \b: backspace
    const char* text;
    int32_t note;
  } const cases[] = {
      {"67", "67", 67},        {"127", "127", 127},   {"128", "128", -1},  {"200", "200", -1},
      {"e3", "e3", 64},        {"F#2", "F#2", 54},    {"c-2", "c-2", 0},   {"12345", "1234", -1},
      {"7x!", "7", 7},         {"64\b\b5", "5", 5},  {"\b", "", -1},     {"", "", -1},
  };
  for (const Case& c : cases) {
    // A Pascal string with a zero length byte, empty before any keys arrive.
    unsigned char text[kTypedTargetLength + 1] = {0};
    for (const char* k = c.keys; *k; ++k) AddTypedTargetChar(text, uint8_t(*k));
    // Compares only the text[0] characters that the text has kept.
    EXPECT_EQ(std::string(c.text), std::string(reinterpret_cast<const char*>(text + 1), text[0])) << c.keys;
    EXPECT_EQ(c.note, TypedTargetNote(text)) << c.keys;
  }
}

TEST(NoteMapKeep, ModeThreeLeavesTheMapAsItIs) {
  uint8_t map[kNoteMapSize];
  // Filling every entry with 42 makes any write by the keep mode visible.
  std::memset(map, 42, sizeof map);
  BuildNoteMap(map, kNoteMapKeep, 60, 72, Major(), Major());
  for (uint8_t v : map) EXPECT_EQ(42, v);
}

// Rows 1..3 hold notes 36, 38 and 42; the shift wraps within the three rows.
TEST(DrumRowShift, RowsWrapWithinTheMap) {
  // A zero row entry means the note has no drum row.
  uint8_t drumMap[kDrumMapMinimumSize] = {};
  drumMap[kDrumMapRowOfNote + 36] = 1;
  drumMap[kDrumMapRowOfNote + 38] = 2;
  drumMap[kDrumMapRowOfNote + 42] = 3;
  uint8_t map[kNoteMapSize];
  // A shift of 1 sends each note to the note one row lower: 36 (row 1) goes to 38 (row 2), and 42
  // (row 3) wraps back to row 1, giving 36.
  BuildDrumRowShiftMap(map, drumMap, 1);
  EXPECT_EQ(38, map[36]);
  EXPECT_EQ(36, map[42]) << "above the last row counts from the first";
  EXPECT_EQ(50, map[50]) << "a note without a row stays";
  // With -1, note 36 on row 1 wraps to row 3, giving 42.
  BuildDrumRowShiftMap(map, drumMap, -1);
  EXPECT_EQ(42, map[36]) << "below the first row counts from the last";
}

TEST(LengthFields, ALengthAboveTheLimitIsStoredAs65535) {
  // The other cases bear out 480 ticks per beat and 1920 per bar, with four beats to a bar.
  EventMeter meter{4, 480, 1920};
  // Resetting first makes the beep counts below absolute.
  ResetSysBeepCountForTesting();
  // 40.5 bars is 77760 ticks, above 65535, so the result is clamped and one beep sounds.
  EXPECT_EQ(65535, ReadDurationTexts({"40.5", "", ""}, meter));
  EXPECT_EQ(1, GetSysBeepCount());
  // 65535 / 1920 truncates to 34, so 34 * 1920 = 65280.
  EXPECT_EQ(34 * 1920, ReadDurationTexts({"40", "0", "0"}, meter)) << "the bar field is held at 65535 / 1920";
  EXPECT_EQ(2, GetSysBeepCount());
  // 0.625 bar is 2.5 beats: 1920 + 960 + 240 = 3120 ticks.
  EXPECT_EQ(1920 + 2 * 480 + 240, ReadDurationTexts({"1.625", "", ""}, meter));
  EXPECT_EQ(480 + 48, ReadDurationTexts({"0", "1.1", ""}, meter)) << "the fraction of a beat is truncated";
}

}  // namespace
