#include "plugins/host/own_editor_views.h"

#include "platform/quickdraw/screen.h"
#include "platform/windows/native_child_windows.h"
#include "platform/windows/windows.h"
#include "plugins/host/plugin_editor_calls.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_window_records.h"

namespace {

void* HostWindow() { return ScreenHasHostWindow() ? GetScreenHostWindow() : nullptr; }

NativePlace PlaceOf(const Rect& r) {
  NativePlace place;
  place.host = HostWindow();
  place.top = r.top;
  place.left = r.left;
  place.bottom = r.bottom;
  place.right = r.right;
  GDHandle device = GetMainDevice();
  if (device) {
    place.screenWidth = (**device).gdRect.right - (**device).gdRect.left;
    place.screenHeight = (**device).gdRect.bottom - (**device).gdRect.top;
  }
  return place;
}

bool ContentBounds(WindowRef window, Rect* content) {
  return IsValidWindowPtr(window) && GetWindowBounds(window, kWindowContentRgn, content) == noErr;
}

bool UsableSize(int32_t width, int32_t height) { return width > 1 && height > 1 && width < 8000 && height < 8000; }

// The editor's size: what it reports, else what its window asks for.
bool EditorSize(PluginWindowRecord* record, PluginInstance* instance, int16_t* width, int16_t* height) {
  Rect editor;
  if (GetVstEditorRect(instance, &editor) && UsableSize(editor.right - editor.left, editor.bottom - editor.top)) {
    *width = int16_t(editor.right - editor.left);
    *height = int16_t(editor.bottom - editor.top);
    return true;
  }
  return GetNativeChildContentSize(HostWindow(), record->nativeChild, width, height) && UsableSize(*width, *height);
}

void TakeEditorSize(PluginWindowRecord* record, PluginInstance* instance) {
  int16_t width = 0, height = 0;
  if (!EditorSize(record, instance, &width, &height)) return;
  record->bounds = Rect{0, 0, height, width};
  record->defaultSize = 0;
  SizeWindow(record->window, width, height, true);
}

}  // namespace

bool WantsOwnEditorView(const PluginInstance* instance) {
  return instance && instance->effect && (instance->effect->flags & kEffFlagsHasEditor) && CanMakeNativeChildWindows(HostWindow());
}

bool OpenOwnEditorView(PluginWindowRecord* record, PluginInstance* instance) {
  Rect content;
  if (!record || !WantsOwnEditorView(instance) || !ContentBounds(record->window, &content)) return false;
  NativeChildWindow child = CreateNativeChildWindow(PlaceOf(content));
  if (!child) return false;
  record->nativeChild = child;
  if (OpenVstEditor(instance, record->window, reinterpret_cast<void*>(child)) != 0) {
    DisposeNativeChildWindow(HostWindow(), child);
    record->nativeChild = 0;
    return false;
  }
  TakeEditorSize(record, instance);
  record->nativeShown = 0;
  FollowOwnEditorView(record);
  return true;
}

void FollowOwnEditorView(PluginWindowRecord* record) {
  Rect content;
  if (!record || !record->nativeChild || !ContentBounds(record->window, &content)) return;
  bool shown = IsWindowVisible(record->window) && record->viewOpen;
  if (shown == (record->nativeShown != 0) && content == record->nativeBounds) return;
  PlaceNativeChildWindow(record->nativeChild, PlaceOf(content), shown);
  record->nativeShown = shown ? 1 : 0;
  record->nativeBounds = content;
}

void CloseOwnEditorView(PluginWindowRecord* record, PluginInstance* instance) {
  if (instance) CloseVstEditor(instance);
  if (!record || !record->nativeChild) return;
  DisposeNativeChildWindow(HostWindow(), record->nativeChild);
  record->nativeChild = 0;
  record->nativeShown = 0;
}
