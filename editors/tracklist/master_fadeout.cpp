// The master row's "Add Fadeout Automation": a ramp of the master volume over the time
// selection, starting at the level in force where it starts.
#include "editing/transforms/controller_value_transform.h"
#include "editing/transforms/value_dialogs.h"
#include "editors/timeline/lane_values.h"
#include "editors/tracklist/track_menus.h"
#include "song/conductor/conductor_lock_state.h"
#include "song/conductor/conductor_map.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"

namespace {

constexpr int32_t kFullMasterLevel = 127;

}  // namespace

int32_t GetMasterLevelAt(uint32_t tick) {
  if (!gCurrentSong) return kFullMasterLevel;
  ConductorState state;
  GetConductorStateAtInSong(int32_t(tick), gCurrentSong, &state);
  return state.masterVolumeRecord ? state.masterVolume : kFullMasterLevel;
}

namespace {

bool HasMasterLevelAtStart() {
  ConductorState state;
  GetConductorStateAtInSong(1, gCurrentSong, &state);
  return state.masterVolumeRecord != nullptr;
}

}  // namespace

void RunMasterFadeout() {
  if (!gCurrentSong) return;
  int32_t level = GetMasterLevelAt(gTimeSelection.start.tick);
  // The song's own opening level is kept: only a map without one gets the ramp's level there.
  if (!HasMasterLevelAtStart()) {
    ConductorLockState lock;
    SaveConductorLockState(&lock);
    SetMasterVolumeAt(level, 1);
    RestoreConductorLockState(&lock);
  }
  gValueOperation = kValueRamp;
  gControllerEditState.rampStart = float(level);
  OpenAutomationValueDialog(kLaneMasterVolume);
}
