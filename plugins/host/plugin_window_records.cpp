/*
 * Keeps the plug-in editor windows in a fixed array of 64 records packed at the front, with a
 * count. Removing a record shifts the later ones down, so indexes and record ids (index + 1)
 * change after any removal. Most lookups first drop records whose window is no longer a valid
 * window.
 */
#include "plugins/host/plugin_window_records.h"

#include <algorithm>

namespace {

PluginWindowRecord gPluginWindowRecords[kMaxPluginEditorWindows];
int32_t gPluginWindowCount = 0;

// Shifts the later records down one place and resets the vacated last slot to defaults.
void RemoveAt(int32_t index) {
  std::copy(gPluginWindowRecords + index + 1, gPluginWindowRecords + gPluginWindowCount,
            gPluginWindowRecords + index);
  gPluginWindowRecords[--gPluginWindowCount] = PluginWindowRecord();
}

void DropDisposedWindows() {
  // Walks backwards so the shifting done by a removal cannot skip the next record.
  for (int32_t i = gPluginWindowCount - 1; i >= 0; --i)
    if (!IsValidWindowPtr(gPluginWindowRecords[i].window)) RemoveAt(i);
}

}  // namespace

int16_t AddPluginWindowRecord(WindowRef window, uint32_t instance) {
  if (!window) return -1;
  // A window already listed returns its existing index; the instance passed in is not stored for
  // it.
  int16_t known = GetPluginEditorWindowIndex(window);
  if (known >= 0) return known;
  if (gPluginWindowCount >= kMaxPluginEditorWindows) return -1;
  PluginWindowRecord& record = gPluginWindowRecords[gPluginWindowCount];
  record = PluginWindowRecord();
  record.window = window;
  record.instance = instance;
  return int16_t(gPluginWindowCount++);
}

void ForgetPluginEditorWindow(WindowRef window) {
  for (int32_t i = 0; i < gPluginWindowCount; ++i)
    if (gPluginWindowRecords[i].window == window) {
      RemoveAt(i);
      return;
    }
}

int32_t CountPluginEditorWindows() {
  DropDisposedWindows();
  return gPluginWindowCount;
}

WindowRef GetPluginEditorWindow(int16_t index) {
  DropDisposedWindows();
  return (index >= 0 && index < gPluginWindowCount) ? gPluginWindowRecords[index].window : nullptr;
}

int16_t GetPluginEditorWindowIndex(WindowRef window) {
  if (!window) return -1;
  DropDisposedWindows();
  for (int32_t i = 0; i < gPluginWindowCount; ++i)
    if (gPluginWindowRecords[i].window == window) return int16_t(i);
  return -1;
}

uint32_t FindPluginWindowRecord(WindowRef window) {
  int16_t index = GetPluginEditorWindowIndex(window);
  return index < 0 ? 0 : uint32_t(index) + 1;
}

PluginWindowRecord* GetPluginWindowRecord(uint32_t record) {
  // Does not drop disposed windows first, so an id keeps pointing at the same slot until a pruning
  // lookup shifts the records.
  if (record == 0 || int32_t(record) > gPluginWindowCount) return nullptr;
  return &gPluginWindowRecords[record - 1];
}

uint32_t FindPluginWindowOfInstance(uint32_t instance) {
  if (instance == 0) return 0;
  DropDisposedWindows();
  for (int32_t i = 0; i < gPluginWindowCount; ++i)
    if (gPluginWindowRecords[i].instance == instance) return uint32_t(i) + 1;
  return 0;
}

bool SetPluginWindowViewActive(uint32_t record, bool active) {
  PluginWindowRecord* r = GetPluginWindowRecord(record);
  if (!r) return false;
  r->viewActive = active ? 1 : 0;
  return true;
}
