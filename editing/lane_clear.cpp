// The clears of the editor's data lanes and panes: the lane deletes by filter, the velocity
// lane's reset, the conductor lanes and the automation lanes.
#include <cstring>

#include "editing/edit_context.h"
#include "editing/event_cursor.h"
#include "editing/event_filters.h"
#include "editing/time_range_clear.h"
#include "editors/automation/automation_points.h"
#include "editors/automation/focused_plugin.h"
#include "editors/automation/rack_focus.h"
#include "platform/events/classic_events.h"
#include "platform/events/key_codes.h"
#include "platform/memory/memory.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/conductor/conductor_edits.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/conductor/sample_position.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/events/event_seek.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/track_drum_map.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"

namespace {

// The velocity that every note in the range is given when the velocity lane is cleared.
constexpr uint8_t kVelocityLaneReset = 64;
// View modes checked by ClearPaneRange; the master-volume mode is also kept out of its automation
// branch.
constexpr int16_t kTempoViewMode = 8;
constexpr int16_t kMasterVolumeViewMode = 15;

// Picks which kinds of automation point a lane's cut takes; the mask is passed to
// CutPointListRange. Any lane not listed gives 0.
uint32_t PointMaskForLane(int32_t lane) {
  switch (lane) {
    case kLaneVolumeAutomation: return 0x2;
    case kLanePanAutomation: return 0x4;
    case kLaneControllerAutomation: return 0x20000010;
    case kLaneControllerAutomation2: return 0x20000020;
    case kLanePluginParameter:
      // With Option held at the time of the cut, the 0x20000000 bit is left out of the plug-in
      // parameter mask.
      return (GetCurrentKeyModifiers() & optionKey) ? 0x40000008 : 0x60000008;
    default: return 0;
  }
}

// One past the list's last byte. The walks below stop there and hand the bytes that remain to
// SeqEventLengthWithin, so a length never reaches past the list.
uint8_t* ListEnd(Handle list) {
  return reinterpret_cast<uint8_t*>(HandleData(list)) + GetHandleSize(list);
}

// The conductor records of the time selection: gConductorRange holds inclusive ends.
void SetConductorRangeToSelection() {
  gConductorRange[0] = int32_t(gTimeSelection.start.tick);
  // The selection's end is exclusive, so one tick comes off: a selection from tick 481 to 961
  // covers conductor records 481 through 960.
  gConductorRange[1] = int32_t(gTimeSelection.end.tick) - 1;
}

// Deletes the tempo changes inside the selection and then refreshes the markers. The master-volume
// clear below does no such refresh.
void DeleteTempoLane() {
  SetConductorRangeToSelection();
  DeleteTempoChangesInRange();
  RefreshMarkers(0);
}

void DeleteMasterVolumeLane() {
  SetConductorRangeToSelection();
  // Only the master-volume records inside the inclusive range are deleted.
  DeleteConductorRecordsInRange(kConductorMasterVolume);
}

// A selection position as a sample position at the rate of the rack whose points are cut:
// counted at the selection's own rate it would cut points outside the range.
uint64_t AtRackRate(const TimePosition& at, Handle rack) {
  // With a null rack there is no rate to convert to, so the selection's sample count is passed on
  // unchanged.
  return rack ? ConvertPositionRate(at.sample, at.rate, GetRackSampleRate(rack)) : at.sample;
}

// Cuts the focused list's points between the selection's ends, filtered by the lane's mask and the
// pane's plug-in index. The flag is whether shift is nonzero: the same flag MoveBusAutomation sets
// to true when time is removed.
void CutAutomationLane(int32_t lane, int32_t shift) {
  AutomationListRef ref = GetFocusedAutomationListRef();
  Handle list = GetReferencedPointList(ref);
  if (!list) return;
  CutPointListRange(list, AtRackRate(gTimeSelection.start, ref.rack), AtRackRate(gTimeSelection.end, ref.rack),
                    shift != 0, PointMaskForLane(lane), GetPanePluginIndex());
}

// Dispatches on the lane index, which is the view mode minus kLaneViewModeOffset. The event lanes
// act on the current track between the selection's ticks, with the end excluded. Tempo and master
// volume act on the conductor map. Indices from kFirstAutomationLane up act on the focused
// automation list. Any other index does nothing.
void ClearLaneByIndex(int32_t lane, int32_t shift) {
  uint32_t s = gTimeSelection.start.tick;
  uint32_t e = gTimeSelection.end.tick;
  switch (lane) {
    case kLanePitchBend: DeletePitchBendInRange(s, e); break;
    case kLaneController: DeleteLaneControllerInRange(s, e); break;
    // The velocity lane deletes nothing; its notes are reset instead.
    case kLaneVelocity: SetVelocityInRange(s, e, kVelocityLaneReset); break;
    case kLaneChannelPressure: DeleteChannelPressureInRange(s, e); break;
    case kLaneProgram: DeleteProgramChangesInRange(s, e); break;
    case kLanePolyPressure: DeletePolyPressureInRange(s, e); break;
    case kLaneTempo: DeleteTempoLane(); break;
    case kLaneMasterVolume: DeleteMasterVolumeLane(); break;
    default:
      if (lane >= kFirstAutomationLane) CutAutomationLane(lane, shift);
      break;
  }
}


// A drum view's clear over the whole track, with no criteria narrowing it, leaves the drum map
// only the rows of the notes the track still plays.
void ClearDrumPane(ClearRequest* request) {
  // The selection counts as the whole track when it starts at tick 1 or earlier and reaches the
  // track length. Example: length 3841 with a selection from 1 to 3841.
  bool wholeTrack = gTimeSelection.start.tick <= 1 && gTimeSelection.end.tick >= GetTrackLength();
  ClearTrackRange(request);
  if (wholeTrack && gEventCriteriaFlags == 0) RebuildTrackDrumRows();
}

}  // namespace

// Deletes in place the events that the filter accepts, from the first at or after start up to end.
// A read cursor (gCurrentEvent) walks the list while a write cursor (gEventWriteCursor) trails it.
// A kept event moves down to the write cursor; a removed one only adds its length to
// gRemovedEventBytes.
void DeleteMatchingEventsInRange(uint32_t start, uint32_t end, EventFilterProc filter) {
  Handle list = GetCurrentTrackEventList();
  if (!list) return;
  uint8_t* listEnd = ListEnd(list);
  SetCurrentEvent(SeekEventList(reinterpret_cast<uint8_t*>(HandleData(list)), int32_t(start)));
  gEventWriteCursor = gCurrentEvent;
  // The walk stops at the list end, at an event whose time is 0, or at the first event at or after
  // end.
  while (gCurrentEvent < listEnd && SeqEventTime(gCurrentEvent) != 0 && SeqEventTime(gCurrentEvent) < end) {
    uint32_t length = SeqEventLengthWithin(gCurrentEvent, uint32_t(listEnd - gCurrentEvent));
    // A length of 0 would leave the cursor in place, so it ends the walk.
    if (length == 0) break;
    SplitCursorEvent();
    if (RunEventFilter(filter)) {
      gRemovedEventBytes += length;
    } else {
      // Until the first removal the two cursors are equal and nothing moves. After it, each kept
      // event slides down by the bytes removed so far.
      if (gEventWriteCursor != gCurrentEvent) std::memmove(gEventWriteCursor, gCurrentEvent, length);
      gEventWriteCursor += length;
    }
    gCurrentEvent += length;
  }
  // With nothing removed, the list stays as it was and the song is not marked modified.
  if (gRemovedEventBytes == 0) return;
  // The events after the range slide down behind the last kept one, then the handle shrinks by the
  // bytes removed. Example: 12 bytes removed from a 100-byte list leave 88.
  std::memmove(gEventWriteCursor, gCurrentEvent, size_t(listEnd - gCurrentEvent));
  ShrinkCurrentTrackEvents(gRemovedEventBytes);
  // The counter is global, so it is reset for the next delete.
  gRemovedEventBytes = 0;
  SetSongModified();
}

// Each lane delete is the same walk with its own filter.
void DeletePitchBendInRange(uint32_t start, uint32_t end) {
  DeleteMatchingEventsInRange(start, end, PitchBendFilter);
}
void DeleteChannelPressureInRange(uint32_t start, uint32_t end) {
  DeleteMatchingEventsInRange(start, end, ChannelPressureFilter);
}
void DeleteProgramChangesInRange(uint32_t start, uint32_t end) {
  DeleteMatchingEventsInRange(start, end, ProgramChangeFilter);
}
void DeleteLaneControllerInRange(uint32_t start, uint32_t end) {
  DeleteMatchingEventsInRange(start, end, LaneControllerFilter);
}
void DeletePolyPressureInRange(uint32_t start, uint32_t end) {
  DeleteMatchingEventsInRange(start, end, PolyPressureKeyFilter);
}

void SetVelocityInRange(uint32_t start, uint32_t end, int32_t velocity) {
  Handle list = GetCurrentTrackEventList();
  if (!list) return;
  // Clamped to 0..127: 200 becomes 127 and -5 becomes 0.
  uint8_t v = uint8_t(velocity < 0 ? 0 : velocity > 127 ? 127 : velocity);
  uint8_t* listEnd = ListEnd(list);
  uint8_t* e = SeekEventList(reinterpret_cast<uint8_t*>(HandleData(list)), int32_t(start));
  while (e < listEnd && SeqEventTime(e) != 0 && SeqEventTime(e) < end) {
    uint32_t length = SeqEventLengthWithin(e, uint32_t(listEnd - e));
    if (length == 0) break;
    // Only notes change, in place, so the list keeps its size; other events are stepped over.
    if (SeqEventKind(e) == kKindNote) e[kEventData2] = v;
    e += length;
  }
  // The song is marked modified even when no note lay in the range.
  SetSongModified();
}

void ClearLaneRange(int32_t shift) {
  // In the conductor list the selected conductor records go and the view mode plays no part.
  if (gEditContextKind == kContextConductorList) {
    DeleteSelectedConductorRecords();
  } else {
    ClearLaneByIndex(gCurrentViewMode - kLaneViewModeOffset, shift);
  }
  SetSongModified();
}

void ClearPaneRange(ClearRequest* request) {
  int32_t shift = request ? request->shift : 0;
  int32_t lane = gCurrentViewMode - kLaneViewModeOffset;
  // The automation branch needs a pane slot above 0, a lane from kFirstAutomationLane up and a
  // focused point list. The master-volume view is excluded so that it always reaches
  // DeleteMasterVolumeLane.
  if (gCurrentPaneSlot > 0 && gCurrentViewMode != kMasterVolumeViewMode && lane >= kFirstAutomationLane &&
      GetReferencedPointList(GetFocusedAutomationListRef())) {
    ClearLaneRange(shift);
    // The focused rack's playback is refreshed after its points change.
    RefreshAutomationPlayback(GetFocusedAutomationListRef().rack);
  } else if (gCurrentViewMode == kTempoViewMode) {
    DeleteTempoLane();
  } else if (gCurrentViewMode == kMasterVolumeViewMode) {
    DeleteMasterVolumeLane();
  } else if (IsDrumViewMode(gCurrentViewMode)) {
    // Drum views may rebuild the drum rows after the clear; every other view clears the track
    // range directly.
    ClearDrumPane(request);
  } else {
    ClearTrackRange(request);
  }
  SetSongModified();
}
