/*
 * Takes the main editor to an event or tick. The timeline scrolls to the start of the tick's bar,
 * the current pane becomes a row of the current track, and the view mode is picked from the
 * event's kind or the track's content. Along the way a controller event also sets the track's
 * stored controller, and a poly pressure event sets the key filter. Then the main editor comes to
 * the front and is redrawn.
 */
#include "editors/views/show_event_in_lane.h"

#include <algorithm>

#include "editing/event_cursor.h"
#include "editing/event_filters.h"
#include "editors/lanes/lane_controllers.h"
#include "editors/panes/timeline_scrolling.h"
#include "editors/timeline/lane_values.h"
#include "editors/timeline/timeline_axis.h"
#include "editors/views/view_modes.h"
#include "platform/memory/byte_order.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/conductor/conductor_map.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/instruments/track_audio_kinds.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"

namespace {

constexpr int16_t kFirstNonLaneMode = 8;
constexpr uint8_t kNoteCommand = 0x90;

void ScrollEditorToBar(uint32_t tick) {
  bool hasBars = gCurrentSong && SongHeaderView(gCurrentSong).Bars() > 0;
  // A tick inside a bar puts the left edge on that bar's first tick, never below 1. A song with no
  // bars starts at 1.
  gTimelineLeftTick = hasBars ? std::max<int32_t>(BarToTick(TickToBar(int32_t(tick))), 1) : 1;
  UpdateEditorScrollBar();
}

// The lane that shows the event's command; the current lane for any other command.
int16_t LaneForEvent(const uint8_t* event) {
  switch (SeqEventKind(event)) {
    case kKindPitchBend: return kLanePitchBend;
    case kKindController:
      // The controller number is stored on the track and selected, so the lane opens on the
      // event's controller.
      StoreTrackLaneController(event[kEventData1]);
      SelectLaneController(event[kEventData1]);
      return kLaneController;
    case kKindChannelPressure: return kLaneChannelPressure;
    case kKindProgram: return kLaneProgram;
    case kKindPolyPressure:
      // The poly pressure lane is filtered to the event's key.
      gFilterPolyKey = event[kEventData1];
      return kLanePolyPressure;
    default: return GetLaneViewIndex();
  }
}

// The current pane becomes a track row of the current track.
void MakeCurrentPaneTrackRow() {
  if (gEditorPaneCount <= 0 || gCurrentPaneIndex < 0 || gCurrentPaneIndex >= gEditorPaneCount) return;
  EditorPane& pane = gEditorPanes[gCurrentPaneIndex];
  pane.kind = 0;
  // Without a valid track number, the pane keeps the track it had.
  if (gCurrentTrack && HasValidCurrentTrack() && gCurrentTrack[kTrackNumber] != kNoTrackNumber)
    pane.track = gCurrentTrack[kTrackNumber];
  SelectEditorPaneIndex(gCurrentPaneIndex);
}

// The note, drum or audio view a track with this content takes: a track without events, or
// an audio track whose list is empty, shows its audio.
int16_t ContentViewMode() {
  if (!gCurrentTrack) return kAudioViewMode;
  TrackEntryView track(gCurrentTrack);
  // An empty list shows audio only for a track that plays audio; otherwise notes or drums follow.
  if (!track.EventList() || (IsEventListEmpty() && DoesTrackPlayAudio())) return kAudioViewMode;
  if (!ReadU32BE(gCurrentTrack + kTrackDrumData)) return 0;
  return gCurrentTrack[kTrackViewMode] == kWideDrumViewMode ? kWideDrumViewMode : kDrumViewMode;
}

}  // namespace

void ShowEventInLane(uint8_t* event, uint32_t tick, int16_t mode) {
  ScrollEditorToBar(tick);
  if (event) SetCurrentEvent(event);
  MakeCurrentPaneTrackRow();
  bool switched = true;
  // Kinds above the note command open their lane's view; a lane whose mode would be 8 or more
  // falls back to mode 0.
  if (event && SeqEventKind(event) > kNoteCommand && mode != kAudioViewMode) {
    int16_t viewMode = int16_t(LaneForEvent(event) + kLaneViewModeOffset);
    SetEditorViewMode(viewMode >= kFirstNonLaneMode ? 0 : viewMode);
  } else if (gCurrentViewMode < 2 && mode != kAudioViewMode) {
    if (mode >= 0) RememberTrackViewMode(uint8_t(mode), true);
    switched = false;
  } else {
    SetEditorViewMode(mode == kAudioViewMode ? kAudioViewMode : ContentViewMode());
  }
  // Only a switched view is stored as the track's remembered mode.
  if (switched) RememberTrackViewMode(uint8_t(gCurrentViewMode), true);
  BringWindowOfKindToFront(kMainEditorWindowKind);
  InvalidateEditorAndLanes();
}
