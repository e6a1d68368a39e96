/*
 * Routes activate and deactivate events to steps chosen by window kind. ActivateOrDeactivate saves
 * the port and sets it to the window, then marks the Window menu when activating. It then runs the
 * program's own step for the kind and, when that was handled, the owner's registered proc and then
 * the front-window hook. Several of these steps set or clear bits of gDisplayWord. Dragging moves
 * a window, pulls its title bar back onto the screen that holds most of it, and refreshes the
 * menus when the front window's kind has changed.
 */
#include "toolkit/windows/window_activation.h"

#include <algorithm>

#include "platform/controls/controls.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/windows.h"
#include "base/app_state.h"
#include "toolkit/dialogs/poll_events.h"
#include "toolkit/dialogs/progress_dialog.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/screen_bounds.h"
#include "plugins/plugin_host_commands.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/info_panel.h"
#include "toolkit/windows/window_menu_hooks.h"
#include "toolkit/windows/window_scroll_bars.h"
#include "toolkit/windows/window_sizing.h"
#include "song/conductor/markers.h"

uint16_t gDisplayWord = 0;
WindowMenuHooks gWindowMenuHooks;
void (*gFrontWindowActivatedProc)() = nullptr;

namespace {

// Returned while a pop-up is up, or when ActivateSteps did not handle the window: it is not the
// program's, or a plug-in view refused.
constexpr OSStatus kNotHandled = -9874;
constexpr int16_t kTitleBarGrip = 40;  // pixels of title bar that stay on a screen
constexpr EventMask kActivateAndUpdate = 0x140;

// Indexed by window kind and filled by SetWindowActivateProc; null entries are skipped.
WindowActivateProc gActivateProcs[kLastWindowKind + 1] = {};

// Passes false and then true as the third argument, the same pattern the track window case uses
// for its vertical and then horizontal bar.
void SetBars(AppWindow* w, bool on) {
  SetWindowScrollEnabled(w, nullptr, false, on);
  SetWindowScrollEnabled(w, nullptr, true, on);
}

// The menus' answers to a new front window; not installed, the menus stay as they are.
void MarkWindowMenuForActivate() {
  if (gWindowMenuHooks.markWindowMenuItems) gWindowMenuHooks.markWindowMenuItems();
}

void UpdateMenusForFront() {
  if (gWindowMenuHooks.updateMenuState) gWindowMenuHooks.updateMenuState();
}

// Sets or clears only the given bits and leaves the others as they are.
void SetDisplayBit(uint16_t bit, bool on) { gDisplayWord = on ? (gDisplayWord | bit) : (gDisplayWord & ~bit); }

void RunOwnerStep(AppWindow* w, bool active) {
  int16_t kind = GetAppWindowKind(w);
  if (kind >= 0 && kind <= kLastWindowKind && gActivateProcs[kind]) gActivateProcs[kind](w, active);
}

// The dialog activation step of the windows that hold a dialog: their controls together.
void SetDialogWindowActive(WindowRef window, bool active) {
  ControlRef root = nullptr;
  // A window with no root control gets no dialog step.
  if (!window || GetRootControl(window, &root) != noErr || !root) return;
  if (active) ActivateControl(root);
  else DeactivateControl(root);
}

void SetMainEditorActive(AppWindow* w, bool active) {
  // On deactivation the pane scroll bars stay on while kDisplayKeepEditorActive is set; the window
  // is redrawn in both cases.
  if (active) {
    SetEditorPaneScrollBarsActive(true);
    SetWindowScrollEnabled(w, nullptr, true, 1);
  } else if (!(gDisplayWord & kDisplayKeepEditorActive)) {
    DeactivateEditorScrollBars();
  }
  RedrawAppWindow(w);
}

void SetMarkerListActive(AppWindow* w, bool active) {
  if (active) {
    // Activation clears the marker selection before turning the bars on and setting the bit.
    // Deactivation reverses that order: it clears the bit and redraws before turning the bars off.
    ClearMarkerSelection();
    SetBars(w, true);
    SetDisplayBit(kDisplayMarkerListActive, true);
    RedrawAppWindow(w);
    return;
  }
  SetDisplayBit(kDisplayMarkerListActive, false);
  RedrawAppWindow(w);
  SetBars(w, false);
}

// A plug-in editor window: its view is activated (only when asked to take the focus) or
// deactivated; not handled for any other window, or when the view refuses.
bool SetPluginEditorActive(WindowRef window, bool active, bool focusPlugin) {
  uint32_t record = FindPluginWindowRecord(window);
  if (record == 0) return false;
  // Activating without taking the focus counts as handled but leaves the view alone, so the owner
  // step and the front-window hook still run.
  if (active && !focusPlugin) return true;
  return SetPluginWindowViewActive(record, active);
}

// The program's own steps by kind; false for a kind that is no window of the program's.
bool ActivateSteps(AppWindow* w, WindowRef window, int16_t kind, bool active, bool focusPlugin) {
  switch (kind) {
    case kSongListKind:
      SetBars(w, active);
      SetDisplayBit(kDisplaySongListActive, active);
      // The song list is redrawn only on deactivation.
      if (!active) RedrawAppWindow(w);
      return true;
    case kMainEditorWindowKind: SetMainEditorActive(w, active); return true;
    case kTrackWindowKind:
      SetWindowScrollEnabled(w, gTrackVScroll, false, active);
      SetWindowScrollEnabled(w, gTrackHScroll, true, active);
      return true;
    case kInstrumentWindowKindId: SetWindowScrollEnabled(w, nullptr, true, active); RedrawAppWindow(w); return true;
    case kMarkerListKind: SetMarkerListActive(w, active); return true;
    case kMixerKind: SetDisplayBit(kDisplayMixerActive, active); RedrawAppWindow(w); return true;
    case kProgressDialogActivateKind:
    case kRhythmToolKind:
    case kJukeboxKind: SetDialogWindowActive(window, active); return true;
    case kInfoPanelWindowKind:
      // Only activation has a step here; deactivating the info panel is handled with nothing to
      // do.
      if (active) ActivateInfoPanel();
      return true;
    case kEventListKind:
    case kConductorListKind:
    // These kinds have no step of their own here; being handled, they still get the owner step.
    case kRemoteControlKind:
    case kNotepadKind:
    case kMovieWindowKind:
    case kPluginChooserKind:
    case kPluginWindowKind:
    case kSecondPluginWindowKind: return true;
    // Every other kind goes to the plug-in window lookup, including kind 0, which
    // GetWindowKindForActivate gives for windows that are not the program's.
    default: return SetPluginEditorActive(window, active, focusPlugin);
  }
}

OSStatus ActivateOrDeactivate(EventRecord* event, WindowRef window, bool active, bool focusPlugin) {
  // While the pop-up is up, nothing runs and the event counts as not handled.
  if (gAppState[4] & kAppWord4PopUpUp) return kNotHandled;
  EventRecord made{};
  if (!event) {
    made.what = activateEvt;
    made.message = EventMessageForWindow(window);
    made.modifiers = active ? EventModifiers(activeFlag) : EventModifiers(0);
    event = &made;
  }
  GrafPtr saved = nullptr;
  GetPort(&saved);
  // The steps draw into the window's port; the caller's port is put back at the end.
  if (window) SetPortWindowPort(window);
  int16_t kind = GetWindowKindForActivate(window);
  AppWindow* w = FindAppWindow(window);
  if (active) MarkWindowMenuForActivate();
  bool handled = ActivateSteps(w, window, kind, active, focusPlugin);
  // The owner step runs only for handled events, and the front-window hook only for handled
  // activations.
  if (handled) RunOwnerStep(w, active);
  if (handled && active && gFrontWindowActivatedProc) gFrontWindowActivatedProc();
  if (saved) SetPort(saved);
  return handled ? noErr : kNotHandled;
}

}  // namespace

void SetWindowActivateProc(int16_t kind, WindowActivateProc proc) {
  // Kinds outside 0..kLastWindowKind are ignored.
  if (kind >= 0 && kind <= kLastWindowKind) gActivateProcs[kind] = proc;
}

int16_t GetWindowKindForActivate(WindowRef window) {
  if (!window) return 0;
  if (IsProgressDialogWindow(window)) return kProgressDialogActivateKind;
  return GetAppWindowKind(FindAppWindow(window));
}

OSStatus ActivateWindowByKind(EventRecord* event, WindowRef window, bool focusPlugin) {
  return ActivateOrDeactivate(event, window, true, focusPlugin);
}

OSStatus DeactivateWindowByKind(EventRecord* event, WindowRef window) {
  return ActivateOrDeactivate(event, window, false, false);
}

void KeepWindowOnBestScreen(WindowRef window) {
  Rect frame{}, content{};
  if (!window || GetWindowBounds(window, kWindowStructureRgn, &frame) != noErr) return;
  GetWindowBounds(window, kWindowContentRgn, &content);
  Rect screen;
  FindBestScreenForRect(&frame, &screen);
  int32_t dh = 0, dv = 0;
  // Example: with the screen's top at 40 and the frame's top at 20, dv is 20 and the window moves
  // down. A top below screen.bottom - 40 is lifted so that 40 pixels of title bar remain visible.
  if (frame.top < screen.top) dv = screen.top - frame.top;
  else if (frame.top > screen.bottom - kTitleBarGrip) dv = screen.bottom - kTitleBarGrip - frame.top;
  // Likewise, a frame whose right edge lies left of screen.left + 40 moves right, and one whose
  // left edge lies beyond screen.right - 40 moves left.
  if (frame.right < screen.left + kTitleBarGrip) dh = screen.left + kTitleBarGrip - frame.right;
  else if (frame.left > screen.right - kTitleBarGrip) dh = screen.right - kTitleBarGrip - frame.left;
  // MoveWindow places the content region, so the offsets are added to the content rectangle, not
  // to the frame.
  if (dh != 0 || dv != 0) MoveWindow(window, int16_t(content.left + dh), int16_t(content.top + dv), false);
}

void DragAppWindow(const EventRecord* event, WindowRef window) {
  if (!window) return;
  // A command-key drag moves a back window without bringing it forward.
  if (window != FrontWindow() && !(event->modifiers & cmdKey)) SelectWindow(window);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(window);
  // The front window's kind is remembered, so the menus are updated only when the drag changed it.
  int16_t frontKind = GetAppWindowKind(GetFrontAppWindow());
  Rect limits;
  GetWindowPositioningBounds(&limits);
  DragWindow(window, event->where, &limits);
  KeepWindowOnBestScreen(window);
  if (GetAppWindowKind(GetFrontAppWindow()) != frontKind) UpdateMenusForFront();
  // Activate and update events raised by selecting and dragging are served before the caller's
  // port is put back.
  PollEvents(kActivateAndUpdate);
  if (saved) SetPort(saved);
}
