// What the track list reaches above the editors. The application fills the song switch, the
// opening of a child sequence, the instrument settings and the overview's mouse tracker; an
// entry not filled does nothing (the instrument settings: the user is told that there is no
// such dialog).
#pragma once

#include <cstdint>

#include "platform/events/classic_events.h"

struct TrackListHooks {
  // The song of slot `slot` becomes current and the windows follow (the header's song pop-up).
  OSErr (*activateSongSlot)(int32_t slot) = nullptr;
  // Child n of the current track becomes the current song and the windows follow; false when
  // it could not be opened.
  bool (*openChildSequence)(int32_t child) = nullptr;
  // The settings dialog of an instrument of the table (Option-click on a track's name); false
  // when it has none.
  bool (*openInstrumentSettings)(int32_t instrument) = nullptr;
  // The overview's mouse tracker, for a click the track list did not take.
  int32_t (*trackOverviewClick)(Point local, EventRecord* event) = nullptr;
};
extern TrackListHooks gTrackListHooks;
