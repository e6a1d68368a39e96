#include "editors/editor_idle.h"

#include "editors/follow/step_input.h"
#include "editors/note_entry/note_readout.h"
#include "editors/tracklist/track_overview_buttons.h"
#include "editors/tracklist/track_overview_follow.h"
#include "editors/tracklist/track_overview_selection.h"
#include "platform/system/host_time.h"
#include "platform/events/classic_events.h"
#include "platform/windows/windows.h"
#include "toolkit/windows/app_windows.h"


// The play cursor follows through the idle pass's window refresh (editors/follow); the note
// readout follows the pointer while the main editor is in front and the button is up.
void EditorIdle() {
  if (gMainEditorRecord.window && FrontWindow() == gMainEditorRecord.window && !Button()) UpdateReadoutAtMouse();
}
void EditorSecondIdle() { PollStepInput(); }
// While the track window is in front: the overview's selection outline turns and its position
// readout follows the mouse (its meters and rows are redrawn by the steps that change them).
void TrackWindowIdle() {
  TurnOverviewSelectionOutline(TickCount());
  if (!Button()) UpdateOverviewReadout();
}
// Every pass: the overview's play positions follow the song.
void TrackWindowPlaybackIdle() { FollowOverviewPlayback(); }
