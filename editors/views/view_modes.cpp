#include "editors/views/view_modes.h"

#include <algorithm>
#include <cstring>

#include "editors/lanes/lane_columns.h"
#include "editors/lanes/lane_controllers.h"
#include "editors/panes/drum_list_width.h"
#include "editors/timeline/lane_values.h"
#include "platform/controls/controls.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/windows/windows.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "toolkit/windows/window_sizing.h"
#include "song/events/event_lists.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/track_audio_kinds.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_template.h"
#include "song/model/utility_track_access.h"
#include "song/model/track_drum_map.h"
#include "song/model/window_redraw.h"
#include "song/prefs/device_sets.h"

uint8_t gEditorDrumState[6] = {};

namespace {

constexpr int32_t kDrumStateBytes = 6;

bool HasRealCurrentTrack() { return gCurrentSong && HasValidCurrentTrack() && gCurrentTrack != gTrackTemplate; }


EditorPane& CurrentPane() {
  return gEditorPanes[gCurrentPaneIndex >= 0 && gCurrentPaneIndex < gEditorPaneCount ? gCurrentPaneIndex : 0];
}

// Slot s of an instrument row shows the entry s - 1 places after the instruments: an aux bus
// keeps its volume and pan lanes, the master its own row; every other request is the
// plug-in parameter lane.
int16_t AllowedInstrumentRowMode(int16_t mode) {
  int32_t entry = gCurrentPaneSlot - 1;
  if (entry < gAuxBusCount) return mode == 10 || mode == 11 ? mode : kPluginParameterViewMode;
  if (entry == gAuxBusCount) return mode == kMasterViewMode ? mode : kPluginParameterViewMode;
  return kPluginParameterViewMode;
}

// Instrument tracks, tracks on device kind 21 and frozen tracks keep their MIDI views.
bool KeepsMidiViews() {
  return IsInstrumentTrack() || GetTrackOutputDeviceKind() == kDeviceKindReWire || IsTrackFrozen();
}

// A drum map whose rows the user has not added to is made again from the events while no
// pane shows the track's drums.
void RebuildUnusedDrumRows() {
  const uint8_t* map = HasRealCurrentTrack() ? GetTrackDrumMap(gCurrentTrack) : nullptr;
  if (!map || (map[kDrumMapFlags] & kDrumMapRowsAdded)) return;
  int16_t all = 0, drum = 0, note = 0;
  CountRowsShowingTrack(&all, &drum, &note);
  if (drum == 0) RebuildTrackDrumRows();
}

// The window is no taller than the shell allows the editor; the pane scroll bars and their
// controls follow the note view.
void EnterNoteView() {
  RebuildUnusedDrumRows();
  if (WindowRef window = gMainEditorRecord.window) {
    Rect bounds{}, limits{};
    GetWindowPortBounds(window, &bounds);
    GetWindowSizeLimits(&gMainEditorRecord, &limits);
    if (limits.bottom > 0 && bounds.bottom - bounds.top > limits.bottom)
      SetAppWindowSize(&gMainEditorRecord, int16_t(bounds.right - bounds.left), limits.bottom);
  }
  UpdateAllPaneScrollers();
  SetEditorPaneScrollBarsActive(IsEditorWindowInFront());
}

// The current pane's bar shows the rows the track's drum map was scrolled by when its drum
// view was last seen (within the bar's range).
void ShowDrumMapScroll() {
  ControlRef bar = gEditorPanes[gCurrentPaneIndex].scrollBar;
  if (bar) SetControlValue(bar, std::min<int16_t>(GetDrumMapScroll(), GetControlMaximum(bar)));
}

// A drum view needs the track's event list and drum map (made from the drum set of the
// track's output when missing; without one the track shows notes); the map's header becomes
// the editor's drum state.
bool EnterDrumView() {
  if (!HasRealCurrentTrack() || EnsureTrackEventList() != noErr) return false;
  gCurrentTrack[kTrackViewMode] = 0;
  if (!TrackEntryView(gCurrentTrack).DrumData()) LoadDrumSetForCurrentOutput();
  Handle map = TrackEntryView(gCurrentTrack).DrumData();
  if (!map || !IsValidHandle(map) || GetHandleSize(map) < kDrumStateBytes) return false;
  std::memcpy(gEditorDrumState, HandleData(map), kDrumStateBytes);
  UpdateAllPaneScrollers();
  ShowDrumMapScroll();
  return true;
}

void FinishViewChange() { UpdateDrumListWidth(); }

// A pane going from notes to drums keeps its top note row in the track and shows the drum
// list from its first row until the drum map's own scroll is shown; back from drums it shows
// the track's note rows where they were.
void KeepPaneScrollForView(const EditorPane& pane, int16_t from, int16_t to) {
  ControlRef bar = pane.scrollBar;
  if (!bar || !HasRealCurrentTrack() || IsDrumViewMode(from) == IsDrumViewMode(to)) return;
  if (IsDrumViewMode(to)) {
    if (from == 0) gCurrentTrack[kTrackScrollByte] = uint8_t(std::min<int16_t>(GetControlValue(bar), 255));
    SetControlValue(bar, 0);
    return;
  }
  SetControlMaximum(bar, kPaneScrollMaximum);
  ScrollPaneToTrackCentre();
}

}  // namespace

int16_t MapAudioTrackViewMode(int16_t mode) {
  if (mode == kControllerViewMode) return gLaneController == kVolumeController ? 10 : 11;
  if (mode == 4) return kPluginParameterViewMode;
  return kWaveformViewMode;
}

int16_t MapMidiTrackViewMode(int16_t mode) {
  if (mode >= 10 && mode <= 14 && IsInstrumentTrack()) return mode;
  switch (mode) {
    case 10:
    case 13: SelectLaneController(kVolumeController); return kControllerViewMode;
    case 11:
    case 14: SelectLaneController(kPanController); return kControllerViewMode;
    case kPluginParameterViewMode:
    case kWideDrumViewMode: return mode;
    default: return 0;
  }
}

int16_t GetAllowedViewMode(int16_t mode) {
  if (mode < 0 || mode > kGreatestViewMode) mode = 0;
  if (gCurrentPaneSlot >= 1) return AllowedInstrumentRowMode(mode);
  return GetAllowedTrackViewMode(mode);
}

int16_t GetAllowedTrackViewMode(int16_t mode) {
  if (mode < 0 || mode > kGreatestViewMode) mode = 0;
  if (!HasRealCurrentTrack()) return mode;
  if (DoesTrackPlayAudio()) {
    if (mode < kTempoViewMode && !KeepsMidiViews()) mode = MapAudioTrackViewMode(mode);
    if (mode == kPluginParameterViewMode && !TrackAudioHasPluginsOrRegions()) mode = kWaveformViewMode;
    return mode;
  }
  return mode > kTempoViewMode ? MapMidiTrackViewMode(mode) : mode;
}

void PickUsedLaneController() {
  if (gCurrentPaneSlot > 0 || (gLaneController >= 0 && gLaneController < kNoLaneController)) return;
  uint8_t used[16] = {};
  GetUsedControllers(used);
  int32_t chosen = 1;
  for (int32_t n = 0; n < kNoLaneController; ++n) {
    if (used[n / 8] & (1u << (n % 8))) {
      chosen = n;
      break;
    }
  }
  StoreTrackLaneController(chosen);
  SelectLaneController(chosen);
}

void SetEditorViewMode(int16_t mode) {
  if (gEditorPaneCount <= 0) return;
  EditorPane& pane = CurrentPane();
  int16_t allowed = GetAllowedViewMode(mode);
  gCurrentViewMode = allowed;
  if (allowed == pane.viewMode) {
    if (IsDrumViewMode(allowed)) {
      UpdateAllPaneScrollers();
      ShowDrumMapScroll();
    }
    return FinishViewChange();
  }
  KeepPaneScrollForView(pane, pane.viewMode, allowed);
  pane.previousViewMode = pane.viewMode;
  pane.viewMode = uint8_t(allowed);
  pane.editorData[kPaneRedrawFlag] = 1;
  if (IsDrumViewMode(allowed) && !EnterDrumView()) pane.viewMode = uint8_t(gCurrentViewMode = 0);
  if (pane.viewMode == 0) EnterNoteView();
  if (allowed == 2 || allowed == kControllerViewMode) PickUsedLaneController();
  ResetLaneDragState();
  InvalidateEditorWindow();
  FinishViewChange();
}
