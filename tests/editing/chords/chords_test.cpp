// Chord symbols: the parser's chord codes and basses, the symbols written back from codes,
// chord markers transposed with the notes (prefix, type and bass kept), a progression written
// as markers, the pitch helpers and the voicing of a chord against the previous one (worked
// through by hand below), and chord symbols applied to a track as one undoable step. The
// chord types are the factory chord presets, copied into a preferences file of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/resource_files.h"
#include "editing/chords/chord_markers.h"
#include "editing/chords/chord_symbols.h"
#include "editing/chords/chord_voicing.h"
#include "editing/marker_list/marker_chords.h"
#include "editing/marker_list/marker_dialog.h"
#include "editors/note_entry/note_painting.h"
#include "editors/note_entry/spray_stroke.h"
#include "performance/scales/scale_walker.h"
#include "performance/spray_settings.h"
#include "platform/memory/byte_order.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/events/time_selection.h"
#include "song/model/track_edit_brackets.h"
#include "song/undo/undo_ring.h"
#include "song_dialogs/marker_dialog_fields.h"
#include "tests/editing/event_list/event_list_fixture.h"
#include "tests/performance/scales/scales_fixture.h"

namespace chords_test {
namespace {

using value_test::Ev;

std::string Text(ConstStr255Param p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

class ChordsTest : public event_list_test::EventListTest {
 protected:
  void SetUp() override {
    EventListTest::SetUp();
    savedApp_ = gAppResFile;
    files_.Open(texts_);
    gChordVoicingMode = 2;
    gChordNoteCount = 4;
    std::memset(gPreviousChord, 0, sizeof gPreviousChord);
    MakeOneTrackSong(480, 4, 4);
  }
  void TearDown() override {
    files_.Close();
    gAppResFile = savedApp_;
    EventListTest::TearDown();
  }
  // The marker dialog ends with a new marker "Gm7" at 961 whose pop-ups chose G and the m7
  // chord (preset 5).
  static void AddGm7MarkerAt961(MarkerDialogEnd* end) {
    end->command = kMarkerDialogOk;
    std::memcpy(end->name, scales_test::P("Gm7"), 4);
    end->tick = 961;
    end->chord = int32_t(ChordRootFromItem(ChordRootItem(0x0105)) << 8 | 5);
    ASSERT_EQ(1, ApplyMarkerDialogEnd(-1, *end));
  }
  // name@tick/value/length for every marker.
  static std::vector<std::string> Markers() {
    std::vector<std::string> out;
    for (int32_t n = 0; n < CountMarkers(); ++n) {
      uint8_t* r = GetMarkerAt(n);
      char value[8];
      std::snprintf(value, sizeof value, "%04X", MarkerValue(r));
      out.push_back(Text(GetMarkerName(r)) + "@" + std::to_string(MarkerTick(r)) + "/" + value + "/" +
                    std::to_string(MarkerLength(r)));
    }
    return out;
  }
  void Chord(const std::string& symbol, uint32_t tick, uint16_t length) {
    uint32_t bass = 0;
    uint16_t code = 0;
    ASSERT_EQ(0, ParseChordSymbol(scales_test::P(symbol), &bass, &code)) << symbol;
    ASSERT_EQ(noErr, StoreChordMarkerAt(scales_test::P(symbol), tick, code, length));
  }
  std::vector<int> NotesAt(uint32_t tick) {
    std::vector<int> out;
    for (const Ev& e : Events())
      if (e.tick == tick && (e.status & 0xF0) == 0x90) out.push_back(e.d1);
    std::sort(out.begin(), out.end());
    return out;
  }
  scales_test::PresetFiles files_;
  SInt16 savedApp_ = -1;
};

TEST_F(ChordsTest, SymbolsParseIntoChordCodesAndBasses) {
  struct Case {
    std::string symbol;
    int32_t result;
    uint16_t code;
    uint32_t bass;
  };
  const Case cases[] = {
      {"C", 0, 0x0001, 0},
      {"F/A", 0, 0x4B01, 0x80000009},          // F is place 11, spelled with flats
      {"Am7", 0, 0x0305, 0},                   // m7 is chord preset 5
      {"Bbmaj7/D", 0, 0x4A04, 0x80000002},
      {"F#m", 0, 0x0602, 0},
      {"ebdim", 0, 0x4906, 0},                 // a lower-case letter names the root too
      {"Dxyz", 1, 0x0201, 0},                  // no preset of that name: the low bit set
      {"H7", 1, 0x0000, 0},                    // no chord letter
      {"", 1, 0x0000, 0},
  };
  for (const Case& c : cases) {
    uint32_t bass = 7;
    uint16_t code = 0xffff;
    EXPECT_EQ(c.result, ParseChordSymbol(scales_test::P(c.symbol), &bass, &code)) << c.symbol;
    EXPECT_EQ(c.code, code) << c.symbol;
    EXPECT_EQ(c.bass, bass) << c.symbol;
  }
  gScale.currentPreset = kMinorKeyPreset;
  uint32_t bass = 0;
  uint16_t code = 0;
  ParseChordSymbol(scales_test::P("C"), &bass, &code);
  EXPECT_EQ(0x8001, code) << "the minor-key scale preset sets bit 15";
  gScale.currentPreset = kMajorKeyPreset;
  Str255 text;
  EXPECT_EQ(5, RootNameFromKeyCode(0x4B, text));
  EXPECT_EQ("F", Text(text));
  EXPECT_EQ(9, RootNameFromKeyCode(0x83, text)) << "bit 7 is not read";
  EXPECT_EQ("A", Text(text));
  GetChordTypeText(5, text);
  EXPECT_EQ("m7", Text(text));
  GetChordTypeText(kChordTypeNone, text);
  EXPECT_EQ("", Text(text)) << "the plain triad is written without a type";
  GetChordTypeText(60, text);
  EXPECT_EQ("", Text(text)) << "no preset has the type";
}

// Transposing by two semitones moves each chord marker's root, keeps what stands before the
// symbol and the type, moves the bass, and leaves plain markers and names that do not hold
// their chord's symbol; the time selection's end stops the walk.
TEST_F(ChordsTest, ChordMarkersMoveWithTheNotes) {
  Chord("Am7", 481, 480);
  uint32_t bass = 0;
  uint16_t code = 0;
  ParseChordSymbol(scales_test::P("F/A"), &bass, &code);
  ASSERT_EQ(noErr, StoreChordMarkerAt(scales_test::P("Intro F/A"), 961, code, 480));
  ASSERT_EQ(noErr, StoreMarker(scales_test::P("Verse"), 1441, 1, 0, 0, 0, nullptr, 0));
  ASSERT_EQ(noErr, StoreChordMarkerAt(scales_test::P("Renamed"), 1500, 0x0305, 480));
  Select(1, 1900);
  EXPECT_EQ(2, TransposeChordMarkers(false, 2));
  EXPECT_EQ((std::vector<std::string>{"Bm7@481/0505/480", "Intro G/B@961/0101/480", "Verse@1441/0000/0",
                                      "Renamed@1500/0305/480"}),
            Markers());
  Select(1, 800);
  EXPECT_EQ(1, TransposeChordMarkers(false, -1)) << "only the first lies before the selection's end";
  EXPECT_EQ("Bbm7@481/4A05/480", Markers()[0]);
  Select(1, 4000);
  EXPECT_EQ(0, TransposeChordMarkers(true, 3)) << "with all only selected markers move";
}

// A progression of C (a bar), Am7 and F/A (half a bar each) up two semitones from tick 1.
TEST_F(ChordsTest, AProgressionIsWrittenAsChordMarkers) {
  uint8_t entries[3 * kProgressionEntrySize] = {0};
  auto entry = [&](int i, uint32_t root, const char* type, float bars, uint8_t bass) {
    uint8_t* e = entries + i * kProgressionEntrySize;
    WriteU32BE(e, root);
    e[4] = uint8_t(std::strlen(type));
    std::memcpy(e + 5, type, e[4]);
    WriteF32BE(e + 12, bars);
    e[16] = bass;
  };
  entry(0, 60, "", 1.0f, 0);
  entry(1, 57, "m7", 0.5f, 0);
  entry(2, 65, "", 0.5f, 69);
  EXPECT_EQ(1, InsertChordProgression(entries, 3, 2, 1, 0));
  EXPECT_EQ((std::vector<std::string>{"D@1/0201/1920", "Bm7@1921/0505/960", "G/B@2881/0101/960"}), Markers());
  EXPECT_EQ(1u, gTimeSelection.start.tick);
  EXPECT_EQ(3841u, gTimeSelection.end.tick);
  for (int32_t n = CountMarkers(); n > 0; --n) DeleteMarker(GetMarkerAt(0));
  EXPECT_EQ(1, InsertChordProgression(entries, 3, 0, 1, 5761));
  EXPECT_EQ(4, CountMarkers()) << "repeated until the end: C Am7 F/A C";
  EXPECT_EQ("C@3841/0001/1920", Markers()[3]);
  entry(1, 57, "xyz", 0.5f, 0);
  for (int32_t n = CountMarkers(); n > 0; --n) DeleteMarker(GetMarkerAt(0));
  InsertChordProgression(entries, 3, 0, 1, 0);
  EXPECT_EQ(1, CountMarkers()) << "a type no preset has ends the walk";
}

TEST_F(ChordsTest, PitchHelpers) {
  EXPECT_EQ(62, NearestOctave(2, 60));
  EXPECT_EQ(55, NearestOctave(67, 60));
  EXPECT_EQ(73, NearestOctave(1, 70));
  uint8_t notes[] = {4, 30, 100, 64, 127};
  FoldIntoRange(notes, 4, 48, 72);
  EXPECT_EQ((std::vector<int>{54, 64, 64, 67}), std::vector<int>(notes + 1, notes + 5));
  uint8_t narrow[] = {1, 70};
  FoldIntoRange(narrow, 1, 60, 62);
  EXPECT_EQ(58, narrow[1]) << "no octave fits: it stays below";
  uint8_t list[] = {4, 60, 64, 67, 72};
  int32_t index = 0, below = 0;
  EXPECT_TRUE(FindNoteSplit(list, 4, 64, &index, &below));
  EXPECT_EQ(3, index);
  EXPECT_EQ(2, below);
  EXPECT_FALSE(FindNoteSplit(list, 4, 80, &index, &below));
  for (int k = 0; k < 50; ++k) {
    uint8_t n = 120;
    RandomizeNoteOffset(&n);
    EXPECT_TRUE(n <= 127 && n % 12 == 0) << int(n);
  }
}

// The triad preset from F: the run of 8 notes, then F voiced after C E G. By hand: the
// candidates are every F, A and C from F0 up. Voice 1 aims at G (67): A (69) costs 2 - 3 (a
// third above the first note weighs 3) against F's 2, so A; its interval's weight becomes -2.
// Voice 2 aims at E (64): F (65) costs 1 - 0 against C's 4 - 0, so F. Voice 3 aims at C (60):
// C costs 0 against F's 5 + 2. The first three notes, C F A, are entered: the nearest voicing.
TEST_F(ChordsTest, ChordsAreVoicedAgainstThePreviousChord) {
  const uint8_t triad[kPresetBlockSize] = {3, 4, 3, 5};
  uint8_t notes[kMaxChordNotes + 1] = {0};
  BuildScaleRun(triad, notes, 65);
  EXPECT_EQ((std::vector<int>{65, 69, 72, 77, 81, 84, 89, 93}), std::vector<int>(notes + 1, notes + 9));
  ASSERT_EQ(noErr, BeginTrackEdit());
  gChordVoicingMode = 0;
  EXPECT_EQ(1, BuildChordNotes(1, notes, false, 240, 0, 0));
  EXPECT_EQ((std::vector<int>{65, 69, 72}), NotesAt(1)) << "as built";
  EXPECT_EQ(3, gPreviousChord[0]);
  gChordVoicingMode = 2;
  const int8_t cMajor[4] = {3, 60, 64, 67};
  std::memcpy(gPreviousChord, cMajor, sizeof cMajor);
  BuildScaleRun(triad, notes, 65);
  EXPECT_EQ(1, BuildChordNotes(481, notes, false, 240, 0, 0));
  EXPECT_EQ((std::vector<int>{60, 65, 69}), NotesAt(481));
  EXPECT_EQ(69, gPreviousChord[1]) << "the voices as chosen, top voice first";
  EXPECT_EQ(65, gPreviousChord[2]);
  EXPECT_EQ(60, gPreviousChord[3]);
  gChordNoteCount = 2;
  gChordVoicingMode = 0;
  EXPECT_EQ(1, BuildChordNotes(961, notes, false, 240, 0, 0));
  EXPECT_EQ(2u, NotesAt(961).size()) << "two notes asked for";
  EndTrackEdit();
}

// Chord markers applied to the track from the song's start to the selection's end: each
// chord's notes last until the next chord, the last until the selection's end; Undo takes all
// of it back.
TEST_F(ChordsTest, ChordMarkersAppliedToTheTrackAsOneStep) {
  Chord("C", 1, 960);
  Chord("F", 961, 960);
  Select(1, 1921);
  gChordVoicingMode = 0;
  const std::string before = SavedDocument();
  EXPECT_EQ(2, ApplyChordSymbols(true));
  EXPECT_EQ((std::vector<int>{48, 52, 55}), NotesAt(1)) << "C from the key's tonic in octave 4";
  EXPECT_EQ((std::vector<int>{53, 57, 60}), NotesAt(961)) << "F nearest the previous chord";
  for (const edit_test::Event& e : TrackEvents()) {
    if ((e.status & 0xF0) == 0x90) { EXPECT_EQ(960, e.duration) << "each chord lasts until the next"; }
  }
  EXPECT_EQ(960, gDefaultChordLength);
  ExpectUndoRestores(before);
}

// The marker dialog's end with a chord from its pop-ups: a new chord marker spans the default
// length, an existing marker keeps its length, no root (-1 from the pop-ups' "-") makes it
// plain again; the chord in force at a position is the last marker with a chord at or before it.
TEST_F(ChordsTest, TheMarkerDialogStoresTheChordOfItsPopups) {
  gDefaultChordLength = 720;
  MarkerDialogEnd end;
  ASSERT_NO_FATAL_FAILURE(AddGm7MarkerAt961(&end));
  std::memcpy(end.name, scales_test::P("Verse"), 6);
  end.tick = 1921;
  end.chord = 0;
  ASSERT_EQ(1, ApplyMarkerDialogEnd(-1, end));
  EXPECT_EQ((std::vector<std::string>{"Gm7@961/0105/720", "Verse@1921/0000/0"}), Markers());
  EXPECT_EQ(kChordRootNone, ChordRootItem(0));
  EXPECT_EQ(-1, ChordRootFromItem(kChordRootNone));
  EXPECT_EQ(0x4B, ChordRootFromItem(ChordRootItem(0x4B01))) << "F keeps its flat spelling";

  EXPECT_EQ(kNoChordAtPosition, FindChordAtPosition(900, false));
  gScalePtr = &gChordScale;
  EXPECT_EQ(kChordAtPosition, FindChordAtPosition(5000, false)) << "the plain marker after it has no chord";
  EXPECT_EQ(1, gConductorState.key) << "the root G";
  EXPECT_EQ(0, std::memcmp(gChordScale.block, "\x04\x03\x04\x03\x02", 5)) << "the m7 preset";
  EXPECT_EQ(kChordAtPositionTwelveSteps, FindChordAtPosition(961, true));
  EXPECT_EQ(12, gChordScale.block[0]);
  gScalePtr = &gScale;
  gConductorState.key = 0;

  end.tick = 961;
  end.chord = -1;
  std::memcpy(end.name, scales_test::P("Gm7 again"), 10);
  ASSERT_EQ(1, ApplyMarkerDialogEnd(0, end));
  EXPECT_EQ("Gm7 again@961/0105/720", Markers()[0]) << "-1 keeps the marker's chord";
}


// The scale a spray stroke walks: without the settings' own root and scale, the key and chord
// of the chord marker in force at the click (the key's scale before any); with them, their
// root. Afterwards the key byte is as it was and the scale record holds the major steps.
TEST_F(ChordsTest, ASprayStrokeWalksTheChordInForceOrItsOwnScale) {
  MarkerDialogEnd end;
  ASSERT_NO_FATAL_FAILURE(AddGm7MarkerAt961(&end));
  NotePaintSettings settings = gNotePaintSettings;
  gConductorState.key = 0;
  gScalePtr = &gScale;
  struct Case {
    bool ownScale;
    int32_t tick;
    uint8_t key;
    const char* steps;  // the first steps of the walked scale
  } cases[] = {{false, 1000, 1, "\x04\x03\x04\x03\x02"}, {true, 1000, 3, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ownScale);
    gNotePaintSettings.flags = uint8_t(c.ownScale ? (settings.flags | kSprayOwnScale) : (settings.flags & ~kSprayOwnScale));
    gNotePaintSettings.conductorByte = 3;
    SprayStrokeScale saved = EnterSprayStrokeScale(c.tick);
    EXPECT_EQ(c.key, gConductorState.key);
    if (c.steps) { EXPECT_EQ(0, std::memcmp(gScalePtr->block, c.steps, 5)) << "the m7 chord"; }
    EXPECT_TRUE(gEditPrefFlags & kEditPrefSnapToScale);
    LeaveSprayStrokeScale(saved);
    EXPECT_EQ(0, gConductorState.key);
    EXPECT_EQ(&gScale, gScalePtr);
    EXPECT_EQ(7, gScale.block[kPresetStepCountOffset]) << "major again";
  }
  gNotePaintSettings = settings;
}

}  // namespace
}  // namespace chords_test
