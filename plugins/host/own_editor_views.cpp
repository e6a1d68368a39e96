/*
 * Attaches a plug-in's own editor to its editor window through a native child window.
 * OpenOwnEditorView makes the child over the window's content, opens a VST editor or a component's
 * X11 view into it, and sizes the window to the editor. FollowOwnEditorView then keeps the child's
 * place and visibility matched to the window; it caches the last placed bounds and shown state in
 * the record, so a call with nothing changed does no native work. IdleOwnEditorView runs a
 * component view's idle and follows its size requests, and CloseOwnEditorView shuts the editor
 * before it disposes of the child.
 */
#include "plugins/host/own_editor_views.h"

#include "platform/audiounit/audio_unit_views.h"
#include "platform/quickdraw/screen.h"
#include "platform/windows/native_child_windows.h"
#include "platform/windows/windows.h"
#include "plugins/host/plugin_editor_calls.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_parameters.h"
#include "plugins/host/plugin_window_records.h"
#include "plugins/host/vst_host_callback.h"
#include "plugins/library/plugin_table.h"

namespace {

// The screen's host window is the parent passed to every native child call; it is nullptr when the
// screen has none.
void* HostWindow() { return ScreenHasHostWindow() ? GetScreenHostWindow() : nullptr; }

// When there is no main device, the screen size fields keep the defaults of NativePlace.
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

// Rejects sizes of 1 pixel or less and sizes of 8000 or more on either axis. A 0 x 0 rect or one
// 9000 pixels wide from the editor therefore falls through to the next size source.
bool UsableSize(int32_t width, int32_t height) { return width > 1 && height > 1 && width < 8000 && height < 8000; }

// An instance counts as a component only with a unit and no VST effect; an instance with both is
// handled as VST.
bool IsComponent(const PluginInstance* instance) { return instance && !instance->effect && instance->unit; }

constexpr int16_t kSmallestKeptSize = 21;
constexpr int16_t kNoHeightViewSize = 500;

// The plug-in's window keeps its size whatever its editor asks (plug-in flag 0x20).
bool FixedWindow(const PluginInstance* instance) {
  const PluginInfo* info = instance ? PluginInfoAt(int32_t(instance->tableIndex)) : nullptr;
  return info && (info->pluginFlags & kPluginFlagNoResize);
}

// A control moved in a component's own editor: the plug-in takes the value, the mixer's strip
// is redrawn and the value goes into the rack's automation as RecordEditorParameterChange says.
void WriteFromComponentView(void* refCon, AudioUnitParameterID parameter, float value) {
  auto* instance = static_cast<PluginInstance*>(refCon);
  if (!IsLivePluginInstance(instance)) return;
  // Maps the component's parameter id to an index. Without an id table the index is the id itself,
  // so parameter 3 is index 3. An id that matches no index is ignored.
  for (uint32_t index = 0; index < instance->parameterCount; ++index) {
    AudioUnitParameterID id = instance->parameterIds ? instance->parameterIds[index] : AudioUnitParameterID(index);
    if (id != parameter) continue;
    SetPluginParameterChecked(instance, int32_t(index), value, kSetParameterUnits);
    instance->changeFlags |= 1;
    LatchEditorParameterError(RecordEditorParameterChange(MapParameterToLinear(instance, int32_t(index), value),
                                                          instance, int32_t(index)));
    return;
  }
}

// The editor's size: what it reports, else what its window asks for.
bool EditorSize(PluginWindowRecord* record, PluginInstance* instance, int16_t* width, int16_t* height) {
  // Size sources are tried in order: the component view's reported size, then a usable VST editor
  // rect, then the native child's current content size.
  if (IsComponent(instance) && GetAudioUnitX11ViewSize(instance->unit, width, height)) return true;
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
  // The record's bounds keep the editor's own size even when a component's window then takes a
  // kept size. defaultSize is cleared because a real size is now known.
  record->bounds = Rect{0, 0, height, width};
  record->defaultSize = 0;
  if (IsComponent(instance)) {
    Point size = ComponentEditorWindowSize(record->savedSize, Point{height, width}, FixedWindow(instance));
    width = size.h;
    height = size.v;
  }
  SizeWindow(record->window, width, height, true);
}

// A component's interface that asks for another size later gets it, unless the window is fixed.
void FollowComponentViewSize(PluginWindowRecord* record, PluginInstance* instance) {
  int16_t width = 0, height = 0;
  // Nothing happens when the view reports no positive size or the plug-in's window is fixed.
  if (!GetAudioUnitX11ViewSize(instance->unit, &width, &height) || width <= 0 || height <= 0 || FixedWindow(instance))
    return;
  // This comparison with the stored bounds keeps repeated idle passes from resizing the window to
  // a size it already has.
  if (width == record->bounds.right - record->bounds.left && height == record->bounds.bottom - record->bounds.top) return;
  record->bounds = Rect{0, 0, height, width};
  SizeWindow(record->window, width, height, true);
}

}  // namespace

bool WantsOwnEditorView(const PluginInstance* instance) {
  bool has = instance && ((instance->effect && (instance->effect->flags & kEffFlagsHasEditor)) ||
                          (IsComponent(instance) && AudioUnitHasX11View(instance->unit)));
  // Even a plug-in with an editor gets no child when the host window cannot have native children;
  // it then keeps the generic view.
  return has && CanMakeNativeChildWindows(HostWindow());
}

bool OpenOwnEditorView(PluginWindowRecord* record, PluginInstance* instance) {
  Rect content;
  if (!record || !WantsOwnEditorView(instance) || !ContentBounds(record->window, &content)) return false;
  NativeChildWindow child = CreateNativeChildWindow(PlaceOf(content));
  if (!child) return false;
  // If the editor fails to open, the child is disposed of and nativeChild reset to 0, so a failed
  // open leaves the record without a child.
  record->nativeChild = child;
  bool opened = IsComponent(instance)
                    ? OpenAudioUnitX11View(instance->unit, child, WriteFromComponentView, instance, nullptr, nullptr) == noErr
                    : OpenVstEditor(instance, record->window, reinterpret_cast<void*>(child)) == 0;
  if (!opened) {
    DisposeNativeChildWindow(HostWindow(), child);
    record->nativeChild = 0;
    return false;
  }
  TakeEditorSize(record, instance);
  // Clearing nativeShown makes the next FollowOwnEditorView place the child. It skips only when
  // the window is hidden and the cached bounds already match.
  record->nativeShown = 0;
  FollowOwnEditorView(record);
  return true;
}

void FollowOwnEditorView(PluginWindowRecord* record) {
  Rect content;
  if (!record || !record->nativeChild || !ContentBounds(record->window, &content)) return;
  // The child is shown only while the window is visible and its view is open, so a view closed
  // with its window kept hides the child.
  bool shown = IsWindowVisible(record->window) && record->viewOpen;
  // The native call is skipped when both the shown state and the content bounds equal what was
  // last placed.
  if (shown == (record->nativeShown != 0) && content == record->nativeBounds) return;
  PlaceNativeChildWindow(record->nativeChild, PlaceOf(content), shown);
  record->nativeShown = shown ? 1 : 0;
  record->nativeBounds = content;
}

void IdleOwnEditorView(PluginWindowRecord* record, PluginInstance* instance) {
  if (!record || !record->nativeChild || !IsComponent(instance)) return;
  IdleAudioUnitX11View(instance->unit);
  FollowComponentViewSize(record, instance);
}

Point ComponentEditorWindowSize(Point saved, Point view, bool fixedWindow) {
  // Example: a saved size of {300, 400} with a resizable window is returned as it is. A saved size
  // of {10, 400} is under 21 high, so the view's size is used. A view of height 0 then gives 500 x
  // 500.
  if (saved.v >= kSmallestKeptSize && saved.h >= kSmallestKeptSize && !fixedWindow) return saved;
  if (view.v <= 0) return Point{kNoHeightViewSize, kNoHeightViewSize};
  return view;
}

void CloseOwnEditorView(PluginWindowRecord* record, PluginInstance* instance) {
  // The plug-in's editor is closed first, before the child window that is its parent is disposed
  // of.
  if (IsComponent(instance)) CloseAudioUnitX11View(instance->unit);
  else if (instance) CloseVstEditor(instance);
  if (!record || !record->nativeChild) return;
  DisposeNativeChildWindow(HostWindow(), record->nativeChild);
  record->nativeChild = 0;
  record->nativeShown = 0;
}
