// What Undo and Redo settle before they exchange a step, and closing the songs before they
// go: a pattern the Vezaze Zodaruzi shows in place of a track's events is kept or discarded
// first, so that the step's tracks are exchanged with the track's own events and no list of
// a closed song stays with the explorer. Filled by InstallZodaruziHooks
// (performance/zodaruzi); not installed, nothing is settled. Before the song is copied for a
// step, the editor's live panes go into its window table (InstallPaneTableHooks,
// toolkit/windows/pane_table). Main thread only.
#pragma once

struct UndoSettleHooks {
  void (*settlePendingChange)();
  void (*saveWindowTable)();
};
extern UndoSettleHooks gUndoSettleHooks;

void SettlePendingTrackChange();
void SaveWindowTableForUndo();
