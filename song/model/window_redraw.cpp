/*
 * Turns model changes into window redraws. Each request adds one to the counter of its window kind
 * in gRedrawRequests and, when gRedrawHooks has an invalidate entry, invalidates the window of
 * that kind. The front-window, bring-to-front and selection hooks are also optional; when unset
 * they do nothing or answer 0. Several entry points share one kind, so editor, lanes and
 * editor-and-lanes requests all raise the same editor counter.
 */
#include "song/model/window_redraw.h"

#include "song/model/redraw_hooks.h"

uint32_t gRedrawRequests[kWindowKindCount];
uint8_t gEditorPanesDirty = 0;
RedrawHooks gRedrawHooks;

namespace {

constexpr int kSongListKind = 2;
constexpr int kInfoPanelKind = 3;
constexpr int kEditorKind = 4;
constexpr int kTrackKind = 5;
constexpr int kInstrumentKind = 6;
constexpr int kEventListKind = 7;
constexpr int kConductorListKind = 8;
constexpr int kRemoteKind = 9;
constexpr int kMarkerKind = 11;
constexpr int kMixerKind = 14;

void Request(int kind) {
  ++gRedrawRequests[kind];
  // The count rises even when no hook is installed, so requests are visible without any windows.
  if (gRedrawHooks.invalidateWindowOfKind) gRedrawHooks.invalidateWindowOfKind(int16_t(kind));
}

}  // namespace

void InvalidateInfoPanel() { Request(kInfoPanelKind); }
void InvalidateEditorWindow() { Request(kEditorKind); }
void InvalidateSongListWindow() { Request(kSongListKind); }
void InvalidateTrackWindow() { Request(kTrackKind); }
void InvalidateInstrumentWindow() { Request(kInstrumentKind); }
void InvalidateMixerWindow() { Request(kMixerKind); }
void InvalidateEditorAndLanes() { Request(kEditorKind); }
void RedrawEventListWindow() { Request(kEventListKind); }
void RedrawMarkerWindow() { Request(kMarkerKind); }
void InvalidateConductorListWindow() { Request(kConductorListKind); }
void RedrawRemoteWindow() { Request(kRemoteKind); }

void MarkEditorPanesDirty() { gEditorPanesDirty = 1; }

// The editor, event list and conductor list are always asked for after the panes are marked dirty.
// A non-zero flag adds the track window.
void RedrawAll(int32_t flag) {
  MarkEditorPanesDirty();
  Request(kEditorKind);
  Request(kEventListKind);
  Request(kConductorListKind);
  if (flag) Request(kTrackKind);
}

void RedrawEditorForLanes() { Request(kEditorKind); }

void RedrawEventListAndEditor() {
  RedrawEventListWindow();
  RedrawEditorForLanes();
}

void BringWindowOfKindToFront(int16_t kind) {
  if (gRedrawHooks.bringWindowToFront) gRedrawHooks.bringWindowToFront(kind);
}

int16_t GetFrontWindowKind() {
  return gRedrawHooks.frontWindowKind ? gRedrawHooks.frontWindowKind() : 0;
}

void NoteTrackSelectionChanged() {
  if (gRedrawHooks.trackSelectionChanged) gRedrawHooks.trackSelectionChanged();
}
