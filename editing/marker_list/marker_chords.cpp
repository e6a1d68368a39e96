/*
 * Reads and sets the chord that a marker carries. FindChordAtPosition walks the markers until one
 * lies past the tick and keeps the last one with a chord. It loads that chord type's preset into
 * the scale record under gScalePtr and sets the conductor key from the root. NewChordRootMenu and
 * the two item conversions map between root key codes and the pop-up's items.
 */
#include "editing/marker_list/marker_chords.h"

#include <cstring>

#include "editing/chords/chord_symbols.h"
#include "performance/scales/scale_walker.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/model/key_codes.h"

int32_t FindChordAtPosition(uint32_t tick, bool withShift) {
  int32_t found = -1;
  for (int32_t i = 0; i < CountMarkers(); ++i) {
    const uint8_t* m = GetMarkerAt(i);
    if (MarkerTick(m) > tick) break;
    if (MarkerValue(m) != 0) found = i;
  }
  if (found < 0) return kNoChordAtPosition;
  const uint8_t* m = GetMarkerAt(found);
  uint16_t value = MarkerValue(m);
  Handle h = LoadChordResource(int16_t(value & 127));
  if (!h) return kNoChordAtPosition;
  if (GetHandleSize(h) >= kPresetBlockSize) std::memcpy(gScalePtr->block, *h, kPresetBlockSize);
  DisposeHandle(h);
  // A preset the walker cannot use falls back to the chromatic block.
  if (!IsWalkablePresetBlock(gScalePtr->block)) SetChromaticBlock(gScalePtr->block);
  gConductorState.key = uint8_t((value >> 8) & 0x7f);
  if (withShift && MarkerTick(m) == tick) {
    SetChromaticBlock(gScalePtr->block);
    return kChordAtPositionTwelveSteps;
  }
  return kChordAtPosition;
}

MenuRef NewChordRootMenu() {
  Str255 title = {0};
  MenuRef menu = NewMenu(kChordRootMenuId, title);
  if (!menu) return nullptr;
  const uint8_t none[] = {1, '-'};
  AppendMenuItemTextLiteral(menu, none);
  uint8_t key = gConductorState.key;
  for (int32_t pc = 0; pc < 12; ++pc) {
    // The key is set to each root in turn so that each root is spelled in its own key; the saved
    // key is restored afterwards.
    gConductorState.key = SpellChordRoot(pc);
    Str255 name = {0};
    AppendNoteLetters(name, pc, kSpellByKey);
    AppendMenuItemTextLiteral(menu, name);
  }
  gConductorState.key = key;
  return menu;
}

int32_t ChordRootItem(uint16_t value) {
  if (value == 0) return kChordRootNone;
  return 2 + (KeyPlace(uint8_t(value >> 8)) % kKeyPlaces) * 7 % 12;
}

int32_t ChordRootFromItem(int32_t item) {
  if (item < 2 || item > 13) return -1;
  return SpellChordRoot(item - 2);
}
