/*
 * Reads chord symbols into a chord code and a bass value, finds chord-type presets by name or id
 * in the preferences resource file, and finds or writes chord markers at ticks. ParseChordSymbol
 * spells the root through SpellPitchClass, then looks up the type text with FindChordTypeNamed.
 * The resource lookups select the preferences file and always restore the previously current
 * resource file. SpellChordRoot, GetChordTypeText and RootNameFromKeyCode each change shared
 * globals (spelling flags, typed accidental, scale pointer, conductor key) for one call and put
 * them back.
 */
#include "editing/chords/chord_symbols.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/app_strings.h"
#include "base/resource_files.h"
#include "performance/scales/scale_presets.h"
#include "performance/scales/scale_walker.h"
#include "platform/menus/menus.h"
#include "platform/resources/resources.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/model/key_codes.h"
#include "toolkit/dialogs/note_names.h"

uint16_t gDefaultChordLength = 1536;

namespace {

// The part of text from position from (1-based) to before position to.
void Slice(ConstStr255Param text, int32_t from, int32_t to, StringPtr out) {
  out[0] = 0;
  // Stops at to or at the text's end, whichever comes first; "F#m7" with from 3 and to 5 gives
  // "m7", and from >= to gives an empty string.
  for (int32_t i = from; i < to && i <= text[0]; ++i) out[++out[0]] = text[i];
}

}  // namespace

int32_t FindChordTypeNamed(ConstStr255Param name) {
  // Saved so that the line before the return can reselect it on every path.
  SInt16 previous = CurResFile();
  int32_t id = -1;
  // A failed UsePrefsResFile or a closed preferences file (-1) leaves the result at -1.
  if (UsePrefsResFile() == noErr && gPrefsResFile != -1) {
    if (Handle h = GetNamedResource(kChordPresetType, name)) {
      SInt16 resId = 0;
      ResType type = 0;
      // Only the id is needed, so no name buffer is passed.
      GetResInfo(h, &resId, &type, nullptr);
      id = resId;
    }
  }
  UseResFile(previous);
  return id;
}

uint8_t SpellChordRoot(int32_t pitch) {
  uint16_t flags = gKeySpellingFlags;
  uint8_t typed = gTypedAccidental;
  gKeySpellingFlags &= uint16_t(~kKeySpellingMinor);
  gTypedAccidental = 0;
  uint8_t code = SpellPitchClass(pitch);
  gKeySpellingFlags = flags;
  gTypedAccidental = typed;
  return code;
}

Handle LoadChordResource(int16_t id) {
  SInt16 previous = CurResFile();
  Handle h = nullptr;
  if (UsePrefsResFile() == noErr && gPrefsResFile != -1) h = Get1Resource(kChordPresetType, id);
  // Get1Resource searches only the current (preferences) file; detaching makes the handle the
  // caller's to dispose.
  if (h) DetachResource(h);
  UseResFile(previous);
  return h;
}

int32_t ParseChordSymbol(ConstStr255Param symbol, uint32_t* bass, uint16_t* code) {
  // Unlike SpellChordRoot, these two are left cleared after parsing.
  gTypedAccidental = 0;
  gKeySpellingFlags &= uint16_t(~kKeySpellingMinor);
  int32_t rest = 0, kind = 0;
  int32_t root = ParseNoteName(symbol, &rest, &kind);
  *code = uint16_t(SpellPitchClass(root) << 8);
  // The minor bit comes from the scale preset in use, not from the symbol's text.
  if (gScale.currentPreset == kMinorKeyPreset) *code |= kChordMinorPresetBit;
  *bass = 0;
  // An empty symbol still returns the root part of the code that was already filled, with bass 0.
  if (symbol[0] == 0) return 1;
  int32_t letter = std::toupper(symbol[1]);
  if (letter < 'A' || letter > 'G') return 1;
  int32_t from = 2;
  // Skips one b or # so the type text starts at 3. Example: "Bbmaj7/D" gives from 3, slash 7, type
  // "maj7" and bass text "D".
  if (symbol[0] >= 2 && (symbol[2] == 'b' || symbol[2] == '#')) from = 3;
  int32_t slash = from;
  while (slash <= symbol[0] && symbol[slash] != '/') ++slash;
  Str255 type;
  Slice(symbol, from, slash, type);
  if (type[0] > 0) {
    int32_t id = FindChordTypeNamed(type);
    // An unknown type name leaves low byte 1 and reports no chord.
    if (id < 0) {
      *code |= 1;
      return 1;
    }
    *code = uint16_t((*code & 0xff00) | (id & 0xff));
  } else {
    *code |= kChordTypeNone;
  }
  // A bass is read only when at least one character follows the slash; a trailing "/" or a missing
  // slash leaves bass 0.
  if (slash < symbol[0]) {
    Str255 bassText;
    Slice(symbol, slash + 1, symbol[0] + 1, bassText);
    int32_t bassRest = 0, bassKind = 0;
    *bass = kChordBassFlag | uint32_t(ParseNoteName(bassText, &bassRest, &bassKind) % 12);
  }
  return 0;
}

void GetChordTypeText(uint16_t type, StringPtr text) {
  text[0] = 0;
  const Scale& chords = gChordScale;
  if (type == kChordTypeNone || !chords.presetMenu) return;
  // The menu's last item is never searched.
  int32_t items = chords.itemCount > 0 ? chords.itemCount - 1 : 0;
  for (int32_t i = 0; i < items; ++i) {
    if (chords.itemIds[i] != type) continue;
    // SetScalePresetAndGetName works through gScalePtr, so that pointer is aimed at the chord
    // scale for the call and then put back; the name is read from gStringBuffer, length byte
    // included.
    Scale* saved = gScalePtr;
    gScalePtr = &gChordScale;
    SetScalePresetAndGetName(type);
    gScalePtr = saved;
    std::memcpy(text, gStringBuffer, size_t(gStringBuffer[0]) + 1);
    return;
  }
}

int32_t RootNameFromKeyCode(uint8_t keyCode, StringPtr name) {
  uint8_t key = gConductorState.key;
  // Bit 7 is masked off, and the key is swapped in only so that GetKeyTonic reads it.
  gConductorState.key = uint8_t(keyCode & 0x7f);
  int32_t pc = GetKeyTonic();
  gConductorState.key = key;
  StringPtr text = PitchName(pc);
  name[0] = uint8_t(std::min<int32_t>(text[0], 31));
  std::memcpy(name + 1, text + 1, name[0]);
  return pc;
}

int32_t FindChordMarkerAt(uint32_t tick) {
  int32_t n = CountMarkers();
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* m = GetMarkerAt(i);
    uint32_t start = MarkerTick(m), length = MarkerLength(m);
    // tick - start < length cannot overflow as start + length could; a zero-length marker never
    // matches. Start 1536 and length 1536 cover ticks 1536..3071.
    if (length > 0 && tick >= start && tick - start < length) return i;
  }
  return -1;
}

OSErr StoreChordMarkerAt(ConstStr255Param symbol, uint32_t tick, uint16_t code, uint16_t length) {
  int32_t n = CountMarkers();
  for (int32_t i = 0; i < n; ++i) {
    uint8_t* m = GetMarkerAt(i);
    // Plain markers and markers with value 0 at the tick are passed over; the first other marker
    // there is rewritten, keeping its kind and flags.
    if (MarkerTick(m) != tick || MarkerKind(m) == kMarkerKindPlain || MarkerValue(m) == 0) continue;
    return StoreMarker(symbol, tick, MarkerKind(m), MarkerFlags(m), 0, code, m, length);
  }
  return StoreMarker(symbol, tick, 1, 0, 0, code, nullptr, length);
}
