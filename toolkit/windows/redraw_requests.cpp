/*
 * Connects the song model's redraw hooks and the plug-in host's refresh requests to window
 * functions; plug-in requests only add bits to gPendingWindowRefresh, where they accumulate.
 */
#include "toolkit/windows/redraw_requests.h"

#include "plugins/host/plugin_host_hooks.h"

#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/track_view_modes.h"
#include "toolkit/windows/track_window_scroll.h"
#include "toolkit/windows/window_menu_hooks.h"
#include "toolkit/windows/window_sizing.h"
#include "song/model/redraw_hooks.h"

namespace {

void InvalidateWindowOfKind(int16_t kind) { InvalAppWindowPort(GetWindowForKind(kind)); }

int16_t FrontWindowKind() {
  AppWindow* front = GetFrontAppWindow();
  // 0 when no program window is in front.
  return front ? front->kind : int16_t(0);
}

void SongLengthChanged() { RefreshSongPositionFields(kRefreshSongLengthBar | kRefreshPositionCounters); }

}  // namespace

void BringWindowToFront(int16_t kind) {
  WindowRef window = GetAppWindowRef(GetWindowForKind(kind));
  // Nothing when the window is missing or already the visible front document window; otherwise it
  // is kept on the desktop, shown, selected, and the Window menu marks updated.
  if (!window || (window == GetFrontDocWindow() && IsWindowVisible(window))) return;
  KeepAppWindowOnDesktop(GetWindowForKind(kind));
  ShowWindow(window);
  SelectWindow(window);
  if (gWindowMenuHooks.markWindowMenuItems) gWindowMenuHooks.markWindowMenuItems();
}

void InstallRedrawHooks() {
  gRedrawHooks.frontWindowKind = FrontWindowKind;
  gRedrawHooks.invalidateWindowOfKind = InvalidateWindowOfKind;
  gRedrawHooks.bringWindowToFront = BringWindowToFront;
  gRedrawHooks.trackSelectionChanged = UpdateSelectedRowMask;
  gRedrawHooks.songLengthChanged = SongLengthChanged;
  gPluginHostHooks.requestWindowRefresh = [](uint32_t bits) { gPendingWindowRefresh |= bits; };
}
