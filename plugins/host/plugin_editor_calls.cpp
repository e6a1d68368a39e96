/*
 * Wraps the VST 2 editor opcodes for the host. Every call goes through EditorCall, which keeps the
 * plug-in's own resource file current for the whole dispatch. The kPluginStateEditorOpen flag is
 * set by OpenVstEditor and cleared by CloseVstEditor; it gates the other calls, so a closed editor
 * receives no draw, mouse, key, sleep, idle or rect call. PluginIdle flushes pending parameter
 * notifications and then runs the editor's idle and the effect's idle, guarded against re-entry.
 */
#include "plugins/host/plugin_editor_calls.h"

#include <utility>

#include "platform/events/classic_events.h"
#include "platform/events/key_codes.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/windows.h"
#include "plugins/host/audio_unit_listeners.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_parameters.h"
#include "plugins/host/vst_dispatch.h"
#include "plugins/host/vst_host_callback.h"
#include "plugins/library/plugin_table.h"
#include "base/app_state.h"

namespace {

// This bit is set in moreFlags while PluginIdle runs, so a nested PluginIdle on the same instance
// returns at once.
constexpr uint32_t kMoreInPluginIdle = 1u << 28;
// Application-state word 5: a plug-in editor tracks the mouse.
constexpr int kMouseTrackingWord = 5;
constexpr uint16_t kPluginMouseTracking = 0x40;

bool EditorOpen(const PluginInstance* instance) {
  return instance != nullptr && instance->effect != nullptr &&
         (instance->stateFlags & kPluginStateEditorOpen);
}

// The plug-in's own resource file is current during a call into its editor (when it has
// one), the application's again after it.
class PluginResources {
 public:
  // The switch happens only for a positive resRefNum. The destructor restores the file that was
  // current on entry in every case, early returns included.
  explicit PluginResources(const PluginInstance* instance) : saved_(CurResFile()) {
    const PluginInfo* info = PluginInfoAt(int32_t(instance->tableIndex));
    if (info != nullptr && info->resRefNum > 0) UseResFile(info->resRefNum);
  }
  ~PluginResources() { UseResFile(saved_); }
  PluginResources(const PluginResources&) = delete;
  PluginResources& operator=(const PluginResources&) = delete;

 private:
  SInt16 saved_;
};

VstIntPtr EditorCall(PluginInstance* instance, VstInt32 opcode, VstInt32 index = 0,
                     VstIntPtr value = 0, void* ptr = nullptr) {
  PluginResources resources(instance);
  // The resource guard lives for the whole dispatch. The float argument is always 0 for these
  // editor opcodes.
  return CallVstDispatcher(instance, opcode, index, value, ptr, 0.0f);
}

bool IsShiftKeyHeld() { return (GetCurrentKeyModifiers() & shiftKey) != 0; }

}  // namespace

int32_t OpenVstEditor(PluginInstance* instance, OpaqueWindowPtr* window, void* nativeParent, bool resizeWindow) {
  if (instance == nullptr || instance->effect == nullptr) return -1;
  if (!(instance->effect->flags & kEffFlagsHasEditor)) return -1;
  // The editor window and the open flag are set before effEditOpen, so they are already in place
  // while the plug-in opens its editor.
  SetPluginEditorWindow(instance, window);
  instance->stateFlags |= kPluginStateEditorOpen;
  EditorCall(instance, kEffEditOpen, 0, 0, nativeParent);
  Rect editor;
  // The window takes the editor's size only when the caller asks for it or Shift is held, and only
  // for a rect with positive width and height.
  if (window != nullptr && (resizeWindow || IsShiftKeyHeld()) && GetVstEditorRect(instance, &editor) &&
      editor.right > editor.left && editor.bottom > editor.top)
    SizeWindow(window, int16_t(editor.right - editor.left), int16_t(editor.bottom - editor.top), true);
  return 0;
}

bool GetVstEditorRect(PluginInstance* instance, Rect* rect) {
  if (!EditorOpen(instance) || rect == nullptr) return false;
  ERect* given = nullptr;
  // The plug-in writes a pointer to its rect into given; if it leaves the pointer null, there is
  // no rect.
  EditorCall(instance, kEffEditGetRect, 0, 0, &given);
  if (given == nullptr) return false;
  rect->top = given->top;
  rect->left = given->left;
  rect->bottom = given->bottom;
  rect->right = given->right;
  // A rect given upside down has its top and bottom swapped; left and right are taken as given.
  if (rect->bottom < rect->top) std::swap(rect->top, rect->bottom);
  return true;
}

void DrawVstEditor(PluginInstance* instance, const Rect* bounds) {
  if (!EditorOpen(instance) || bounds == nullptr) return;
  Rect editor;
  Rect drawn = *bounds;
  // When the editor's rect differs from the bounds and does not fit inside them, the window is
  // sized to the editor and the editor's rect is drawn. Example: with bounds 400 x 300 and an
  // editor 500 x 200, the width of 500 exceeds 400, so the window becomes 500 x 200. An editor
  // that fits is drawn into the given bounds.
  if (GetVstEditorRect(instance, &editor) && !(editor == *bounds)) {
    int16_t width = int16_t(editor.right - editor.left), height = int16_t(editor.bottom - editor.top);
    bool smaller = width <= bounds->right - bounds->left && height <= bounds->bottom - bounds->top;
    if (!smaller && instance->editorWindow) SizeWindow(instance->editorWindow, width, height, true);
    if (!smaller) drawn = editor;
  }
  EditorCall(instance, kEffEditDraw, 0, 0, &drawn);
}

void VstEditorMouse(PluginInstance* instance, Point where) {
  if (!EditorOpen(instance)) return;
  // The mouse-tracking bit stays raised in word 5 for the whole editor call. The mixer range is
  // reset before and after the call and redrawn once tracking has ended.
  gAppState[kMouseTrackingWord] |= kPluginMouseTracking;
  ResetPluginMixerRange();
  EditorCall(instance, kEffEditMouse, where.h, where.v);
  ResetPluginMixerRange();
  gAppState[kMouseTrackingWord] &= uint16_t(~kPluginMouseTracking);
  RedrawPluginMixerRange();
}

int32_t VstEditorKey(PluginInstance* instance, int32_t character) {
  return EditorOpen(instance) ? int32_t(EditorCall(instance, kEffEditKey, 0, character)) : 0;
}

int32_t VstEditorTop(PluginInstance* instance) {
  // An instance without a VST effect reports whether its view is open and makes no editor call.
  if (instance != nullptr && instance->effect == nullptr)
    return (instance->stateFlags & kPluginStateViewOpen) ? 1 : 0;
  return EditorOpen(instance) ? int32_t(EditorCall(instance, kEffEditTop)) : 0;
}

void VstEditorSleep(PluginInstance* instance) {
  if (EditorOpen(instance)) EditorCall(instance, kEffEditSleep);
}

void CloseVstEditor(PluginInstance* instance) {
  if (!EditorOpen(instance)) return;
  EditorCall(instance, kEffEditClose);
  instance->stateFlags &= uint16_t(~kPluginStateEditorOpen);
  SetPluginEditorWindow(instance, nullptr);
}

void PluginIdle(PluginInstance* instance, bool wantsEditorIdle) {
  if (instance == nullptr || (instance->moreFlags & kMoreInPluginIdle)) return;
  instance->moreFlags |= kMoreInPluginIdle;
  FlushParameterNotify(instance);
  if (wantsEditorIdle && EditorOpen(instance)) {
    EditorCall(instance, kEffEditIdle);
    // The parameter count is read again after each editor idle.
    RefreshVstParameterCount(instance);
  }
  if (instance->effect != nullptr && (instance->stateFlags & kPluginStateNeedsIdle)) {
    // effIdle is called on each pass while the needs-idle flag is set. Any return other than 1
    // clears the flag, and the effect is then not idled until something sets the flag again.
    if (EditorCall(instance, kEffIdle) != 1) instance->stateFlags &= uint16_t(~kPluginStateNeedsIdle);
  }
  instance->moreFlags &= ~kMoreInPluginIdle;
}
