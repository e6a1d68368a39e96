#include "editors/editor_idle.h"

#include "editors/follow/step_input.h"
#include "editors/note_entry/note_readout.h"
#include "platform/events/classic_events.h"
#include "platform/windows/windows.h"
#include "sequencer/midi/quicktime_music_output.h"
#include "toolkit/windows/app_windows.h"

#include "song/instruments/instrument_record.h"
#include "song/model/songs.h"

uint8_t gClickOutputPrepared = 0;

// The play cursor follows through the idle pass's window refresh (editors/follow); the note
// readout follows the pointer while the main editor is in front and the button is up.
void EditorIdle() {
  if (gMainEditorRecord.window && FrontWindow() == gMainEditorRecord.window && !Button()) UpdateReadoutAtMouse();
}
void EditorSecondIdle() { PollStepInput(); }
// The track window has no idle work of its own: its meters and rows are redrawn by the steps
// that change them.
void TrackWindowIdle() {}

// The QuickTime Music kind opens its note channels. Interim: a plug-in device kind does not
// yet prepare the engine at the locate point (the audio engine's preparation for the song's
// track devices); the click's output counts as prepared once asked for.
void PrepareOutputForDeviceKind(uint8_t deviceKind) {
  if (gSectionMode) return;
  if (deviceKind == kDeviceKindQuickTimeMusic) PrepareQuickTimeMusicPorts();
  if (deviceKind == kDeviceKindPlugin) gClickOutputPrepared = 1;
}
