#include "editors/tracklist/track_overview_clicks.h"

#include <cstdlib>

#include "editors/tracklist/track_overview_geometry.h"
#include "editors/views/show_event_in_lane.h"
#include "song/model/song_context.h"
#include "song/model/songs.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"

namespace {

// The previous strip click, for the double-click test.
struct StripClick {
  UInt32 when = 0;
  Point where{};
  int32_t track = -1;
};
StripClick gLastStripClick;

bool IsSecondClick(const EventRecord* event, Point local, int32_t track) {
  const UInt32 when = event ? event->when : 0;
  const bool second = gLastStripClick.track == track && gLastStripClick.when != 0 &&
                      when - gLastStripClick.when <= GetDblTime() && std::abs(local.h - gLastStripClick.where.h) <= 4 &&
                      std::abs(local.v - gLastStripClick.where.v) <= 4;
  gLastStripClick = second ? StripClick{} : StripClick{when, local, track};
  return second;
}

}  // namespace

int32_t TrackOverviewClick(Point local, EventRecord* event) {
  const OverviewFrame f = GetOverviewFrame();
  if (!gCurrentSong || local.h < f.originX) return 0;
  if (local.v < f.rowTop) return 1;
  const int32_t track = OverviewTrackAtY(local.v, f);
  if (track < 0 || track >= GetSongTrackCount() || !GetTrackEntryAt(track)) return 1;
  SetCurrentTrackIndex(track);
  if (!IsCurrentTrackSelected()) SelectCurrentTrackOnly(false);
  NoteTrackSelectionChanged();
  if (IsSecondClick(event, local, track)) ShowEventInLane(nullptr, uint32_t(OverviewXToTick(local.h, f)), -1);
  InvalidateEditorWindow();
  InvalidateTrackWindow();
  return 1;
}
