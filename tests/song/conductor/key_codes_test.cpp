// Key codes: spelling pitches as keys and naming them.
#include <string>

#include "conductor_fixture.h"
#include "toolkit/dialogs/note_names.h"
#include "song/model/key_codes.h"

namespace {

// Both set-up and tear-down clear the spelling globals, so flags set in one test do not reach the
// next.
class KeyTest : public ConductorTest {
 protected:
  void SetUp() override {
    ConductorTest::SetUp();
    gKeySpellingFlags = 0;
    gTypedAccidental = 0;
  }
  void TearDown() override {
    gKeySpellingFlags = 0;
    gTypedAccidental = 0;
  }
  // Reads a length-prefixed string: byte 0 is the length and the characters follow it.
  static std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
};

// Per pitch class: the major key's code, the minor key's code, and the tonic's name.
struct KeyCase {
  int32_t pitch;
  uint8_t major;
  uint8_t minor;
  const char* name;
};

const KeyCase kKeys[] = {
    {0, 0x00, 0xC9, "C"},  {1, 0x07, 0x84, "C#"}, {2, 0x02, 0xCB, "D"},  {3, 0x49, 0x86, "Eb"},
    {4, 0x04, 0x81, "E"},  {5, 0x4B, 0xC8, "F"},  {6, 0x06, 0x83, "F#"}, {7, 0x01, 0xCA, "G"},
    {8, 0x48, 0x85, "Ab"}, {9, 0x03, 0x80, "A"},  {10, 0x4A, 0x87, "Bb"}, {11, 0x05, 0x82, "B"},
};

// The pitch minus 24 must spell the same, so pitch classes are also taken from negative pitches.
// In minor mode the name is still the major tonic's, and the flag stays set.
TEST_F(KeyTest, SpellingTable) {
  for (const KeyCase& k : kKeys) {
    gKeySpellingFlags = 0;
    EXPECT_EQ(k.major, SpellPitchClass(k.pitch)) << k.pitch;
    EXPECT_EQ(k.major, SpellPitchClass(k.pitch - 24)) << k.pitch;
    EXPECT_EQ(k.name, Text(PitchName(k.pitch))) << k.pitch;
    gKeySpellingFlags = kKeySpellingMinor;
    EXPECT_EQ(k.minor, SpellPitchClass(k.pitch)) << k.pitch;
    EXPECT_EQ(k.name, Text(PitchName(k.pitch))) << "named as a major tonic " << k.pitch;
    EXPECT_EQ(kKeySpellingMinor, gKeySpellingFlags);
  }
}

// A typed flat or sharp overrides the table's spelling for pitches 6 and 10. With both typed the
// sharp is used, so 8 gives 0x08 rather than the table's 0x48.
TEST_F(KeyTest, TypedAccidentalsChooseTheSpelling) {
  gTypedAccidental = kTypedFlat;
  EXPECT_EQ(0x46, SpellPitchClass(6));
  EXPECT_EQ("Gb", Text(PitchName(6)));
  gTypedAccidental = kTypedSharp;
  EXPECT_EQ(0x0A, SpellPitchClass(10));
  EXPECT_EQ("A#", Text(PitchName(10)));
  gTypedAccidental = kTypedFlat | kTypedSharp;  // the sharp wins
  EXPECT_EQ(0x08, SpellPitchClass(8));
}

TEST_F(KeyTest, AccidentalCountsAndTheMinorFlag) {
  // KeyAccidentals turns codes into signed counts, with 0x3F giving 0. KeyCodeFromAccidentals goes
  // the other way, and a count of 9 gives 0x00.
  const int32_t counts[][2] = {{0x00, 0}, {0x07, 7}, {0x48, -4}, {0x4B, -1}, {0x89, -3}, {0x3F, 0}};
  for (const auto& c : counts) EXPECT_EQ(c[1], KeyAccidentals(uint8_t(c[0]))) << c[0];
  EXPECT_EQ(0x49, KeyCodeFromAccidentals(-3, false));
  EXPECT_EQ(0x82, KeyCodeFromAccidentals(2, true));
  EXPECT_EQ(0x00, KeyCodeFromAccidentals(9, false));
  // SetMinorFlagFromKey sets or clears kKeySpellingMinor from the key held in gConductorState.
  gConductorState.key = 0x80;
  SetMinorFlagFromKey();
  EXPECT_EQ(kKeySpellingMinor, gKeySpellingFlags);
  gConductorState.key = 0x03;
  SetMinorFlagFromKey();
  EXPECT_EQ(0, gKeySpellingFlags);
}

TEST_F(KeyTest, NoteLettersInEveryStyle) {
  Str255 b;
  const struct {
    int32_t note, style;
    uint8_t key;
    const char* text;
  } cases[] = {{60, 0, 0, "C"},  {61, 0, 0, "C#"}, {61, 0, 0x49, "Db"}, {71, 0, 0x45, "Cb"},
               {60, 1, 0, "B#"}, {71, 2, 0, "Cb"}, {61, 4, 0, "B##"}, {63, 5, 0, "Fbb"},
               {64, 9, 0, "E"}};
  // Style 0 follows the state's key, so 61 reads Db under 0x49 and 71 reads Cb under 0x45. With
  // key 0, styles 1, 2, 4, 5 and 9 give the spellings listed.
  for (const auto& c : cases) {
    gConductorState.key = c.key;
    // The length byte is cleared before each call so the letters are appended to an empty string.
    b[0] = 0;
    EXPECT_EQ(c.text, Text(AppendNoteLetters(b, c.note, c.style))) << c.note << " " << c.style;
  }
}

}  // namespace
