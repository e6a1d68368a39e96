#include "media/jukebox/jukebox_hooks.h"

JukeboxWindowHooks gJukeboxWindowHooks;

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

void ScrollToJukeboxRow(int32_t row, bool appended) {
  if (gJukeboxWindowHooks.scrollToRow) gJukeboxWindowHooks.scrollToRow(row, appended);
}

void CloseJukeboxPlayers() {
  if (gJukeboxWindowHooks.closePlayers) gJukeboxWindowHooks.closePlayers();
}
