/*
 * Picks the insert rack that automation editing works on and prepares its point list for a lane.
 * GetFocusedPluginHandle decides by pane. A slot pane takes its instrument-table entry's rack. A
 * track pane tries the track's own chain, then a device whose plug-in editor is the front window,
 * then the track's instrument. GetFocusedAutomationListRef and GetLaneRackHandle build on this
 * choice, and the latter creates a missing rack. KeepLanePointsOnly swaps a rack's list for one
 * holding only the current lane's target, and puts the original back on failure.
 */
#include "editors/automation/rack_focus.h"

#include <cstring>

#include "audio/engine/engine_state.h"
#include "editors/automation/automation_points.h"
#include "editors/timeline/lane_values.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/windows/windows.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/plugin_host_commands.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/plugin_hooks.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"
#include "song/model/track_template.h"

namespace {

// Lane views 8 through 12 keep points, and LaneTemplatePoint maps them to kinds 1 through 5.
constexpr int16_t kFirstMixLane = 8;
constexpr int16_t kLastMixLane = 12;
constexpr int32_t kMaxChainLength = 256;  // a chain longer than this is a broken link

// Slot n maps to instrument-table entry gInstrumentCount + n - 1, so slot 1 is the first entry
// after the instruments.
uint8_t* SlotEntryRecord() { return GetInstrumentRecord(gInstrumentCount + gCurrentPaneSlot - 1); }

Handle InstrumentRack(const uint8_t* record) {
  // The rack handle is stored big-endian at kInstInsertRack; a null record gives 0.
  return record ? Handle(ReadU32BE(record + kInstInsertRack)) : Handle();
}

// Slot numbers below 1 mean the pane shows a track.
bool IsTrackPane() { return gCurrentPaneSlot < 1; }

// The rack whose chain plays the device of the plug-in shown in the front window, 0 when the
// front window is no plug-in editor window.
Handle FrontPluginWindowRack() {
  WindowRef front = FrontWindow();
  if (!front || GetPluginEditorWindowIndex(front) < 0) return Handle();
  Handle table = GetPluginDeviceTable();
  // Every device's chain is searched, each capped at kMaxChainLength plug-ins, and the first
  // plug-in whose editor window is the front window decides.
  for (int32_t n = 0; n < CountDeviceRecords(table); ++n) {
    Handle rack = GetDevicePluginChain(GetPluginDeviceRecord(n), nullptr);
    uint32_t head = rack ? GetRackChainHead(rack) : 0;
    for (int32_t i = 0; head != 0 && i < kMaxChainLength; ++i) {
      PluginInstance* plugin = GetChainPlugin(head, i);
      if (!plugin) break;
      if (plugin->editorWindow == front) return rack;
    }
  }
  return Handle();
}

// The template track counts as no track.
bool HasTrack() { return gCurrentSong && gCurrentTrack && gCurrentTrack != gTrackTemplate; }

// The template point of the current lane, false for a lane that keeps no points.
bool LaneTemplatePoint(int32_t pluginIndex, AutomationPoint* point) {
  int16_t lane = GetLaneViewIndex();
  if (lane < kFirstMixLane || lane > kLastMixLane) return false;
  // The kind is lane minus 7, so lane 10 gives kind 3, the only kind that also carries a plug-in
  // index.
  point->SetKind(uint8_t(lane - kFirstMixLane + 1));
  point->SetTarget(int16_t(gLaneController));
  if (point->Kind() == kAutomationParameter) point->SetPluginIndex(pluginIndex);
  return true;
}

OSErr CopyLanePoints(Handle from, Handle rack, const AutomationPoint& lane) {
  int32_t count = PointListEndIndex(from);
  for (int32_t i = 0; i < count; ++i) {
    AutomationPoint p;
    std::memcpy(p.bytes, PointRecordAt(from, i), kAutomationRecordSize);
    // Only records whose target matches the lane's template go into the rack's new list, and the
    // first failed insert stops the copy with its error.
    if (!IsSamePointTarget(p.bytes, lane.bytes)) continue;
    OSErr err = InsertAutomationPoint(AutomationListRef{rack}, p, kReplaceSamePoint);
    if (err != noErr) return err;
  }
  return noErr;
}

}  // namespace

Handle GetFocusedPluginHandle() {
  // A slot pane never falls back: its entry's rack, possibly 0, is the answer.
  if (!IsTrackPane()) return InstrumentRack(SlotEntryRecord());
  Handle track = HasTrack() ? GetTrackInsertRack() : Handle();
  // A track rack with an empty chain is passed over so that a front plug-in window can win.
  if (track && RackHasPluginChain(track)) return track;
  if (Handle device = FrontPluginWindowRack()) return device;
  int32_t instrument = HasTrack() ? GetTrackInstrumentOrNone() : -1;
  return instrument >= 0 ? InstrumentRack(GetInstrumentRecord(instrument)) : Handle();
}

AutomationListRef GetFocusedAutomationListRef() {
  // Unlike GetFocusedPluginHandle, a track pane never falls back here to a device's or
  // instrument's rack.
  Handle rack = IsTrackPane() ? (HasTrack() ? GetTrackInsertRack() : Handle()) : GetFocusedPluginHandle();
  return RackHasAutomationFields(rack) ? AutomationListRef{rack} : AutomationListRef{};
}

Handle GetLaneRackHandle() {
  Handle focused = GetFocusedPluginHandle();
  bool trackPane = IsTrackPane();
  // The focused rack is used unless this is a track pane whose track has no rack of its own. In
  // that case the track's rack is made, so the lane never writes into a device's or instrument's
  // rack.
  if (focused && !(trackPane && HasTrack() && !GetTrackInsertRack())) return focused;
  uint8_t* record = trackPane ? (HasTrack() ? gCurrentTrack : nullptr) : SlotEntryRecord();
  if (!record) return Handle();
  OSErr err;
  uint8_t* cell = record + (trackPane ? kTrackInsertRack : kInstInsertRack);
  // EnsureInsertRack fills the cell inside the track or entry record, and the last flag is true
  // only for slot panes. err is not read, because a 0 handle already answers the failure.
  return EnsureInsertRack(cell, gEngineSampleRate, !trackPane, &err);
}

OSErr KeepLanePointsOnly(Handle rack, int32_t pluginIndex, Handle* detached) {
  *detached = Handle();
  Handle whole = GetRackAutomationList(rack);
  // The rack is emptied first so that CopyLanePoints builds its new list from nothing.
  SetRackAutomationList(rack, Handle());
  AutomationPoint lane;
  // With no list, or a lane that keeps no points, the rack stays without a list and the whole list
  // is handed back.
  if (!whole || !LaneTemplatePoint(pluginIndex, &lane)) {
    *detached = whole;
    return noErr;
  }
  OSErr err = CopyLanePoints(whole, rack, lane);
  // On failure the partial list is freed and the original is put back, leaving *detached at 0.
  if (err != noErr) {
    Handle partial = GetRackAutomationList(rack);
    if (partial) DisposeHandle(partial);
    SetRackAutomationList(rack, whole);
    return err;
  }
  *detached = whole;
  return noErr;
}
