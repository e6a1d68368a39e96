/*
 * Forwards each jukebox request to the matching function pointer in gJukeboxWindowHooks. Every
 * wrapper checks its pointer before calling it, so callers never test for an installed window. The
 * pointers are read again on each call, so a hook may be installed or cleared at any time and the
 * next call follows it.
 */
#include "media/jukebox/jukebox_hooks.h"

// Every pointer starts null through the struct's member initializers, so each wrapper below takes
// its neutral branch until the window installs its entries.
JukeboxWindowHooks gJukeboxWindowHooks;

// The && stops at a null pointer, which gives false without a call; the same pattern answers
// shuffle, sort direction and the shift key.
bool IsJukeboxWindowOpen() { return gJukeboxWindowHooks.isWindowOpen && gJukeboxWindowHooks.isWindowOpen(); }
bool JukeboxShuffleOn() { return gJukeboxWindowHooks.shuffleOn && gJukeboxWindowHooks.shuffleOn(); }
bool JukeboxSortDescending() { return gJukeboxWindowHooks.sortDescending && gJukeboxWindowHooks.sortDescending(); }

void ShowJukeboxSortColumn(int32_t column) {
  if (gJukeboxWindowHooks.showSortColumn) gJukeboxWindowHooks.showSortColumn(column);
}

void JukeboxListChanged() {
  if (gJukeboxWindowHooks.listChanged) gJukeboxWindowHooks.listChanged();
}

void JukeboxCurrentRowChanged() {
  if (gJukeboxWindowHooks.currentRowChanged) gJukeboxWindowHooks.currentRowChanged();
}

void RedrawJukeboxList() {
  if (gJukeboxWindowHooks.redrawList) gJukeboxWindowHooks.redrawList();
}

void ShowJukeboxTotalSeconds(uint32_t seconds) {
  if (gJukeboxWindowHooks.showTotalSeconds) gJukeboxWindowHooks.showTotalSeconds(seconds);
}

// appended is passed through unchanged; the wrappers never adjust the row.
void ScrollToJukeboxRow(int32_t row, bool appended) {
  if (gJukeboxWindowHooks.scrollToRow) gJukeboxWindowHooks.scrollToRow(row, appended);
}

void ClosePlayersOfRemovedEntry() {
  if (gJukeboxWindowHooks.closePlayers) gJukeboxWindowHooks.closePlayers();
}

void RefreshJukeboxControls() {
  if (gJukeboxWindowHooks.updateControls) gJukeboxWindowHooks.updateControls();
}

void UpdateJukeboxTime() {
  if (gJukeboxWindowHooks.updateTimeDisplay) gJukeboxWindowHooks.updateTimeDisplay();
}

void RunJukeboxItem(int32_t item, int32_t argument) {
  if (gJukeboxWindowHooks.runItem) gJukeboxWindowHooks.runItem(item, argument);
}

bool JukeboxShiftKeyHeld() { return gJukeboxWindowHooks.shiftKeyHeld && gJukeboxWindowHooks.shiftKeyHeld(); }

// With no hook the options word reads as 0, meaning no option bits are set.
uint16_t JukeboxOptions() { return gJukeboxWindowHooks.options ? gJukeboxWindowHooks.options() : 0; }

void SetJukeboxOptions(uint16_t options) {
  if (gJukeboxWindowHooks.setOptions) gJukeboxWindowHooks.setOptions(options);
}

void JukeboxListFontChanged(int16_t font, int16_t size) {
  if (gJukeboxWindowHooks.listFontChanged) gJukeboxWindowHooks.listFontChanged(font, size);
}

// Without the hook this returns false and leaves font, size and face as the caller had them, so
// callers must keep their own defaults.
bool GetJukeboxListFont(int16_t* font, int16_t* size, int16_t* face) {
  return gJukeboxWindowHooks.listFont && gJukeboxWindowHooks.listFont(font, size, face);
}

void RefreshJukeboxBusStrips() {
  if (gJukeboxWindowHooks.refreshBusStrips) gJukeboxWindowHooks.refreshBusStrips();
}
