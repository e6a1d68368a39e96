// The remote control's actions on the program's windows and tools (remote_actions.h runs the
// rest): the jukebox, which takes the transport actions while its window is in front; the
// song slots; a new track; time selections between the song position and the locators; the
// instrument window's check boxes; the next window; the aux send that the mixer selects and
// the mixer selection itself; the arpeggiator panel.
//
// Main thread.
#pragma once

#include <cstdint>

// The jukebox window is in front, or the instrument window is with the jukebox window directly
// behind it.
bool IsRemoteJukeboxFront();
// The instrument the level actions of the current track change: the jukebox's channel while
// its window is in front or it plays, else the current track's instrument (-1 none).
int32_t GetRemoteTargetInstrument();
// The send slot of the aux bus the mixer selects (bus index + 1, at most 8); 0 when the mixer
// selects a track or the master.
int32_t GetRemoteMixerAuxSlot();

// One action as the main thread received it: the incoming value, the scaled value (or step),
// and the record that matched (null when its list changed since).
struct RemoteToolAction {
  uint8_t code;
  uint8_t value;
  int32_t scaled;
  const uint8_t* record;
};
// With the jukebox in front, actions 0, 1, 2, 4, 41 pass their key to the jukebox window and
// 26, 27 step its list (with its texts on the controller's display for a moment): true when the
// jukebox took the action.
bool PassRemoteActionToJukebox(const RemoteToolAction& action);
// Runs actions 4, 6, 13..16, 25, 49..52, 63..65, 70..72 and 76..82; false for any other code.
bool RunRemoteToolAction(const RemoteToolAction& action);
