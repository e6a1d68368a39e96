/*
 * Builds a table of chord entries from the chord record's presets and names sets of notes against
 * it. BuildChordTable reads each menu item's preset while gScalePtr points at the chord record,
 * turns its steps into a pitch-class mask, and sorts the entries. NameChord first looks for an
 * exact match at the given root, then for other roots and incomplete chords. NameHeldChord turns
 * the held notes into intervals for NameChord and keeps the last name.
 */
#include "performance/scales/chord_naming.h"

#include <algorithm>
#include <cstring>

#include "base/app_strings.h"
#include "base/sort_array.h"
#include "performance/scales/scale_presets.h"
#include "performance/scales/scale_walker.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/resources/resources.h"
#include "song/model/key_codes.h"

std::vector<ChordEntry> gChordTable;

namespace {

constexpr uint16_t kMinorTriadMask = 137;  // 0, 3, 7
constexpr uint16_t kSixthMask = 657;       // 0, 4, 7, 9
constexpr int32_t kMaxEntryName = 15;

// Orders entries by step count. Among entries with three or more steps, one whose first step is 4
// goes ahead, as does one whose first two steps sum to 7. Entries with fewer than three steps
// compare equal.
int32_t CompareEntries(void* base, int32_t i, int32_t j) {
  const auto* t = static_cast<const ChordEntry*>(base);
  const uint8_t* a = t[i].steps;
  const uint8_t* b = t[j].steps;
  if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
  if (a[0] < 3) return 0;
  if (a[1] == 4 && b[1] != 4) return -1;
  if (a[1] + a[2] == 7 && b[1] + b[2] != 7) return -1;
  if (b[1] == 4 && a[1] != 4) return 1;
  return 0;
}

void SwapEntries(void* base, int32_t i, int32_t j) {
  auto* t = static_cast<ChordEntry*>(base);
  std::swap(t[i], t[j]);
}

// The rotation (0..11) at which m is the entry's mask (or, with inversions, inside it); -1.
int32_t MatchRotation(uint16_t m, uint16_t mask, bool inversions) {
  // Each inner turn moves m down a semitone until bit 0 is a held tone again, so k is the distance
  // from the given root to the tried root. The subset test lets an incomplete chord match an
  // entry.
  for (int32_t k = 0; k <= 11;) {
    if (m == mask) return k;
    if (!inversions) return -1;
    if ((m & ~mask) == 0) return k;
    do {
      m = RotatePitchMask(m);
      ++k;
    } while (!(m & 1) && k <= 11);
  }
  return -1;
}

void AppendName(StringPtr text, ConstStr255Param name) {
  int32_t n = std::min<int32_t>(name[0], 255 - text[0]);
  std::memcpy(text + 1 + text[0], name + 1, size_t(n));
  text[0] = uint8_t(text[0] + n);
}

}  // namespace

uint16_t PitchClassMask(const uint8_t* intervals) {
  uint16_t mask = 1;
  int32_t sum = 0;
  for (int32_t i = 1; i <= intervals[0]; ++i) {
    sum = (sum + intervals[i]) % 12;
    mask = uint16_t(mask | (1u << sum));
  }
  return mask;
}

uint16_t RotatePitchMask(uint16_t m) {
  return uint16_t(((m >> 1) | ((m & 1) << 11)) & 0xfff);
}

OSErr BuildChordTable() {
  Scale& chords = gChordScale;
  int32_t items = chords.presetMenu ? CountMenuItems(chords.presetMenu) : 0;
  std::vector<ChordEntry> table;
  table.reserve(size_t(items));
  Scale* saved = gScalePtr;
  gScalePtr = &chords;
  for (int32_t item = 1; item <= items; ++item) {
    Handle h = GetScalePresetForItem(item);
    // A missing or short preset ends the build with gScalePtr restored.
    if (!h || GetHandleSize(h) < kPresetBlockSize) {
      gScalePtr = saved;
      return paramErr;
    }
    ChordEntry e;
    std::memcpy(e.steps, *h, sizeof e.steps);
    e.steps[0] = uint8_t(std::min<int32_t>(e.steps[0], kMaxPresetSteps));
    e.mask = PitchClassMask(e.steps);
    // The name is taken from gStringBuffer after the item is fetched and is cut to 15 characters.
    int32_t n = std::min<int32_t>(gStringBuffer[0], kMaxEntryName);
    e.name[0] = uint8_t(n);
    std::memcpy(e.name + 1, gStringBuffer + 1, size_t(n));
    table.push_back(e);
  }
  gScalePtr = saved;
  if (!table.empty()) SortArray(table.data(), int32_t(table.size()), CompareEntries, SwapEntries);
  // The new table replaces the old one only after every item was read, so a failed build keeps the
  // previous table.
  gChordTable.swap(table);
  return noErr;
}

int32_t NameChord(int32_t root, const uint8_t* intervals, StringPtr text, int32_t mode) {
  text[0] = 0;
  if (intervals[0] == 0 || gChordTable.empty()) return 0;
  uint16_t m0 = PitchClassMask(intervals);
  // Pass 1 accepts only an exact mask at the given root, so an exact entry anywhere in the table
  // wins over any inversion.
  for (int32_t pass = 1; pass <= 2; ++pass) {
    for (const ChordEntry& e : gChordTable) {
      int32_t k = MatchRotation(m0, e.mask, pass == 2);
      // Skips two rotations that read the same tones from another root. For example, mask 657 (0,
      // 4, 7, 9) turned by 9 is 0, 3, 7, 10, which holds 137.
      if (k < 0 || (k == 9 && e.mask == kMinorTriadMask) || (k == 3 && e.mask == kSixthMask)) continue;
      int32_t found = root + k;
      if (mode != 0) {
        text[0] = uint8_t(found);
        return 1;
      }
      AppendNoteLetters(text, found, kSpellByKey);
      // A five-character name starting with "Tr" adds nothing, which leaves only the root's
      // letters.
      bool triadName = e.name[0] == 5 && e.name[1] == 'T' && e.name[2] == 'r';
      if (!triadName) AppendName(text, e.name);
      return 1;
    }
  }
  return 0;
}

ConstStringPtr NameHeldChord(const uint8_t* held) {
  static Str255 result = {0};
  uint8_t intervals[17] = {0};
  int32_t root = -1, previous = -1;
  // The lowest held note is the root, and each later note adds its distance from the note below
  // it. For example, notes 60, 64 and 67 give root 60 and intervals 4, 3.
  for (int32_t note = 0; note < 128; ++note) {
    if (!held[note]) continue;
    if (root < 0) {
      root = previous = note;
      continue;
    }
    if (intervals[0] >= 15) {
      result[0] = 0;
      return result;
    }
    intervals[++intervals[0]] = uint8_t(note - previous);
    previous = note;
  }
  Str255 text = {0};
  if (root >= 0 && intervals[0] == 0) AppendNoteLetters(text, root, kSpellByKey);
  else if (root >= 0) NameChord(root, intervals, text, 0);
  // The static text is rewritten only when the name differs.
  if (std::memcmp(text, result, size_t(text[0]) + 1) != 0) std::memcpy(result, text, size_t(text[0]) + 1);
  return result;
}
