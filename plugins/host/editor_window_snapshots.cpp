/*
 * Saves and restores which plug-in editor windows are shown, as a block of fixed-size entries.
 * Each entry is matched back to an open instance by id and all three format words, so a reused id
 * with another format is skipped. Restoring copies each entry out of the block before acting on
 * it. KeepPluginWindowStates swaps a stored block with the live state, so that Undo and Redo
 * exchange the two.
 */
#include "plugins/host/editor_window_snapshots.h"

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "plugins/host/own_editor_views.h"
#include "plugins/host/plugin_editor_windows.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_window_records.h"

namespace {

// Byte offsets inside an entry: id at 0, visible byte at 4, format words at 8, 12 and 16.
enum : int32_t { kEntryInstance = 0, kEntryVisible = 4, kEntryFormat = 8 };

// Entry n starts n × 20 bytes into the block; the pointer is only good until something moves the
// block.
uint8_t* Entry(Handle snapshot, int32_t n) {
  return reinterpret_cast<uint8_t*>(*snapshot) + n * kEditorVisibilityBytes;
}

// The open instance an entry names: the same id with the same format words.
PluginInstance* EntryInstance(const uint8_t* entry) {
  PluginInstance* instance = GetPluginInstance(ReadU32BE(entry + kEntryInstance));
  if (!instance) return nullptr;
  for (int32_t i = 0; i < 3; ++i)
    if (instance->formatWords[i] != ReadU32BE(entry + kEntryFormat + 4 * i)) return nullptr;
  return instance;
}

void ApplyEntry(const uint8_t* entry) {
  PluginInstance* instance = EntryInstance(entry);
  // An instance that no longer has a window gives id 0, and the entry is skipped.
  uint32_t id = instance ? FindPluginWindowOfInstance(instance->id) : 0;
  if (id == 0) return;
  if (entry[kEntryVisible]) OpenPluginEditorWindow(instance);
  else HideWindow(GetPluginWindowRecord(id)->window);
}

}  // namespace

Handle SnapshotEditorWindows() {
  int32_t count = CountPluginEditorWindows();
  if (count == 0) return Handle();
  // Cleared, so the padding bytes and the format words of a window without an instance stay zero.
  Handle snapshot = NewHandleClear(Size(count) * kEditorVisibilityBytes);
  if (!snapshot) return snapshot;
  for (int32_t n = 0; n < count; ++n) {
    // Window records are numbered from 1.
    const PluginWindowRecord* record = GetPluginWindowRecord(uint32_t(n) + 1);
    PluginInstance* instance = GetPluginInstance(record->instance);
    uint8_t* entry = Entry(snapshot, n);
    WriteU32BE(entry + kEntryInstance, record->instance);
    // An entry counts as visible only when the window is visible and its view is open.
    entry[kEntryVisible] = IsWindowVisible(record->window) && record->viewOpen ? 1 : 0;
    for (int32_t i = 0; instance && i < 3; ++i) WriteU32BE(entry + kEntryFormat + 4 * i, instance->formatWords[i]);
  }
  return snapshot;
}

void RestoreEditorWindows(Handle snapshot) {
  if (!snapshot || !IsValidHandle(snapshot)) return;
  // The count comes from the block's size, with any partial entry at the end dropped.
  int32_t count = int32_t(GetHandleSize(snapshot) / kEditorVisibilityBytes);
  for (int32_t n = 0; n < count; ++n) {
    uint8_t entry[kEditorVisibilityBytes];
    BlockMoveData(Entry(snapshot, n), entry, kEditorVisibilityBytes);  // opening may move blocks
    ApplyEntry(entry);
  }
}

Handle CloseEditorViewsForRescan() {
  Handle shown = SnapshotEditorWindows();
  for (uint32_t id = 1; id <= uint32_t(CountPluginEditorWindows()); ++id) {
    PluginWindowRecord* record = GetPluginWindowRecord(id);
    if (!record || !record->viewOpen) continue;
    WindowRef window = record->window;
    // A plug-in's own editor view is closed before the record, while the record still names its
    // instance.
    if (record->nativeChild) CloseOwnEditorView(record, GetPluginInstance(record->instance));
    ClosePluginWindowRecord(window, true);
    // The window is hidden, not disposed, so a later restore can reopen the view in it.
    HideWindow(window);
  }
  return shown;
}

void KeepPluginWindowStates(Handle* cell) {
  if (!cell) return;
  if (!*cell) {
    *cell = SnapshotEditorWindows();
    return;
  }
  // The live state is taken before the stored one is applied, so the cell ends up holding what was
  // on screen before.
  Handle live = SnapshotEditorWindows();
  RestoreEditorWindows(*cell);
  DisposeHandle(*cell);
  *cell = live;
}
