#include "sequencer/transport/transport_idle.h"

#include <cstdint>

#include "platform/system/host_time.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/transport/record_pass.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/midi/mmc_sender.h"
#include "sequencer/midi/mtc_receiver.h"
#include "sequencer/transport/sync_callbacks.h"
#include "sequencer/transport/time_code_follow.h"

namespace {

// The locate point the clock's counters last showed (0: none yet).
uint32_t gShownLocateTick = 0;

}  // namespace

void PositionDisplayIdle() {
  if (IsClockTaskPlaying() || gLocatePoint.tick == gShownLocateTick) return;
  gShownLocateTick = gLocatePoint.tick;
  ShowLocateInClock(gShownLocateTick);  // counters, time code and tempo, when a song is current
}

// The tempo follower's idle step. Following is done where the messages arrive: the MIDI
// input thread turns received clock into the clock's requested tempo (and a tempo record
// while tempo recording is on), the clock task applies a requested tempo at its next tick and
// the counters show the clock's tempo; tapped tempos are taken by the tap tempo dialog. No
// step is left for the main thread, so this one does nothing by design.
void TempoFollowerIdle() {}

// An external start whose audio did not start is stopped and said; the end of a run of
// received time code (it stopped coming); received time code while stopped; the recorder's punch-in and punch-out while a pass plays
// with machine control; what a record pass recorded goes into its tracks; the playing
// tracks follow the MIDI destinations they name, and an audio engine that an edit stopped
// while playing is prepared again where the song is.
void SequencerIdleTaskService() {
  StampMainThreadIdle();  // the movie follow knows the main thread is alive
  // Time code that stopped coming ends the reference's run: its next start starts the song.
  EndTimeCodeRunIfSilent(TickCount(), gTimeCodeDropoutTicks);
  FollowReceivedTimeCode();
  StopAfterFailedExternalStart();  // a received start whose audio did not start
  RecordPassIdleTask();
  if (IsClockTaskPlaying()) RefreshTrackDestinations();  // a destination chosen, undone or gone
  if (IsClockTaskPlaying()) KeepPlayingEngineReady();    // an edit stopped the engine
  if (IsClockTaskPlaying() && IsMachineControlOn()) MmcUpdatePunch();
}
