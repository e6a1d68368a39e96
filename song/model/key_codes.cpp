/*
 * Converts between key codes, signed counts of accidentals and tonic pitch classes, and spells
 * note names for the key in gConductorState.key. The spelling code shares global state. The minor
 * bit of gKeySpellingFlags and gTypedAccidental steer SpellPitchClass, and AppendNoteLetters reads
 * the conductor key. PitchName therefore swaps its own key and flags in around the call and puts
 * the old ones back. Text results are built in gStringBuffer, so each call overwrites the last
 * one.
 */
#include "song/model/key_codes.h"

#include "platform/text/pascal_strings.h"
#include "base/app_strings.h"
#include "song/conductor/conductor_map.h"

const uint8_t gFifthsOfPitchClass[12] = {0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5};
uint16_t gKeySpellingFlags = 0;
uint8_t gTypedAccidental = 0;

namespace {

// Letters by pitch class; 0 marks a black key.
const char kLetters[12] = {'C', 0, 'D', 0, 'E', 'F', 0, 'G', 0, 'A', 0, 'B'};
// Semitones taken off the note before its letter is looked up, one per style. Style 1 (offset 1)
// turns C into pc 11, giving "B#". Style 4 (offset 2) turns D into pc 0, giving "C#" and then a
// second '#'.
const int32_t kStyleOffset[6] = {0, 1, -1, 0, 2, -2};

}  // namespace

int32_t KeyAccidentals(uint8_t code) {
  int32_t place = KeyPlace(code);
  // Places above 7 count as flats. For example, place 9 gives 9 - 12 = -3.
  if (place <= 7) return place;
  if (place < kKeyPlaces) return place - kKeyPlaces;
  return 0;
}

uint8_t KeyCodeFromAccidentals(int32_t n, bool minor) {
  uint8_t code = 0;
  if (n > 0 && n <= 7) code = uint8_t(n);
  // For example, n = -3 gives 12 - 3 = 9, and because 9 is above 7 the code also gets the flats
  // bit.
  if (n < 0 && n >= -7) code = uint8_t(kKeyPlaces + n);
  if (code > 7) code |= kKeyFlats;
  if (minor) code |= kKeyMinor;
  return code;
}

int32_t KeyTonic(uint8_t code) {
  // Each place is a fifth (7 semitones) above the one before, so place 3 gives 21 % 12 = 9. A
  // minor key's tonic lies 9 semitones above its relative major's: place 3 minor gives (9 + 9) %
  // 12 = 6.
  int32_t tonic = (KeyPlace(code) % kKeyPlaces) * 7 % 12;
  return IsMinorKey(code) ? (tonic + 9) % 12 : tonic;
}

uint8_t SpellPitchClass(int32_t pitch) {
  int64_t p = pitch;
  // Raises a negative pitch by whole octaves into 0 and up, so -1 becomes 11.
  if (p < 0) p += ((-p + 11) / 12) * 12;
  bool minor = (gKeySpellingFlags & kKeySpellingMinor) != 0;
  // In minor the pitch is shifted three semitones up to its relative major's tonic, so A (9)
  // becomes 12, which is place 0.
  if (minor) p += 3;
  uint8_t code = gFifthsOfPitchClass[p % 12];
  if (code > 7) code |= kKeyFlats;
  if (minor) code |= kKeyMinor;
  // A typed flat forces flat spelling and a typed sharp clears it. When both bits are set the
  // sharp wins, because it is applied last.
  if (gTypedAccidental & kTypedFlat) code |= kKeyFlats;
  if (gTypedAccidental & kTypedSharp) code &= uint8_t(~kKeyFlats);
  return code;
}

StringPtr PitchName(int32_t pitch) {
  uint16_t flags = gKeySpellingFlags;
  uint8_t key = gConductorState.key;
  // The minor bit is cleared so that SpellPitchClass yields the major key whose tonic is pitch.
  // The old key and flags are restored once the letters are appended.
  gKeySpellingFlags &= uint16_t(~kKeySpellingMinor);
  gConductorState.key = SpellPitchClass(pitch);
  gStringBuffer[0] = 0;
  AppendNoteLetters(gStringBuffer, pitch & 0x3f, 0);
  gConductorState.key = key;
  gKeySpellingFlags = flags;
  return gStringBuffer;
}

void SetMinorFlagFromKey() {
  if (gConductorState.key & kKeyMinor)
    gKeySpellingFlags |= kKeySpellingMinor;
  else
    gKeySpellingFlags &= uint16_t(~kKeySpellingMinor);
}

StringPtr GetMajorMinorText(int16_t n) {
  gStringBuffer[0] = 0;
  return AppendIndString(kKeyModeStrList, int16_t(n - 1));
}

StringPtr GetKeyModeText() {
  return GetMajorMinorText((gKeySpellingFlags & kKeySpellingMinor) ? 2 : 1);
}

StringPtr AppendNoteLetters(StringPtr buffer, int32_t note, int32_t style) {
  if (style < 0 || style > 5) style = 0;
  int32_t offset = kStyleOffset[style];
  // The double modulo keeps pc in 0..11 for negative values: note 0 with offset 2 gives -2 % 12 =
  // -2, then 10.
  int32_t pc = ((note - offset) % 12 + 12) % 12;
  uint8_t key = gConductorState.key;
  bool flatKey = (key & kKeyFlats) != 0;
  int32_t keyNumber = key & kKeyPlaceMask;
  bool black = kLetters[pc] == 0;
  // With the flats bit set, B (pc 11) counts as black for key numbers up to 5, and E (pc 4) for
  // key numbers up to 4. The flat branch below then writes them as "Cb" and "Fb".
  if (flatKey && offset == 0 && ((pc == 11 && keyNumber <= 5) || (pc == 4 && keyNumber <= 4)))
    black = true;
  // A black key in a flat key takes the letter above plus 'b', so pc 10 becomes "Bb". Styles 2 and
  // 5 always go this way.
  if (offset < 0 || (offset == 0 && black && flatKey)) {
    AppendPChar(buffer, uint8_t(black ? kLetters[(pc + 1) % 12] : kLetters[pc]));
    AppendPChar(buffer, 'b');
  } else if (offset > 0 || (offset == 0 && black)) {
    AppendPChar(buffer, uint8_t(black ? kLetters[(pc + 11) % 12] : kLetters[pc]));
    AppendPChar(buffer, '#');
  } else {
    AppendPChar(buffer, uint8_t(kLetters[pc]));
  }
  // Styles 4 and 5 add a second accidental, since their offset of two has already shifted the
  // letter two semitones.
  if (style == kSpellDoubleSharp) AppendPChar(buffer, '#');
  if (style == kSpellDoubleFlat) AppendPChar(buffer, 'b');
  return buffer;
}
