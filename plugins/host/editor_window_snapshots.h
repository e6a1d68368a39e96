// The shown state of the plug-in editor windows as an undo step keeps it: a block of 20-byte
// big-endian entries, one per window: the instance id (u32), the visible byte, three zero
// bytes, and the instance's three format words. Main thread only.
//
// SnapshotEditorWindows, RestoreEditorWindows and KeepPluginWindowStates, reached by the undo
// steps through gUndoWindowStateHooks; CloseEditorViewsForRescan by the chooser's rescan.
#pragma once

#include "platform/memory/mac_types.h"

constexpr int32_t kEditorVisibilityBytes = 20;

// A new block of the windows' states, or 0 without windows (or memory).
Handle SnapshotEditorWindows();
// Shows or hides each window of the block whose instance is still open (found by its id
// and format words), opening its view again when it was closed.
void RestoreEditorWindows(Handle snapshot);
// Before the plug-ins are looked for again: the windows' states are taken (as
// SnapshotEditorWindows does), then every editor's view is closed (a plug-in's own editor goes
// away), its frame and page kept, and its window hidden where it stands. RestoreEditorWindows with
// the block opens the views again in the same windows and shows those that were shown.
Handle CloseEditorViewsForRescan();
// An empty cell takes a snapshot (it stays empty without windows); a filled one is applied
// and then holds the states the windows had before, so that Undo and Redo exchange them.
void KeepPluginWindowStates(Handle* cell);
