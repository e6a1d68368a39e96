/*
 * Works out the tempo dialog's opening fields and applies them over gConductorRange.
 * GetTempoDialogDefaults sets that range and ApplyTempoDialog reads it, so the defaults must be
 * fetched first. Applying brackets the tempo map change and saves and restores the conductor lock
 * state. For the set and gradual modes it deletes the range's tempo changes before writing new
 * ones, then puts back the tempo that followed the range. Fit-to-time rescales the selection
 * instead.
 */
#include "song_dialogs/tempo_dialog.h"

#include "audio/engine/engine_play_state.h"
#include "editors/scale_time/scale_time.h"
#include "sequencer/transport/transport_tempo.h"
#include "toolkit/windows/tempo_display.h"
#include "song/conductor/conductor_lock_state.h"
#include "song/conductor/conductor_refresh_hooks.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/markers.h"
#include "song/conductor/timebase.h"
#include "song/events/time_selection.h"
#include "song/events/utility_event_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/window_redraw.h"

uint8_t gTempoDialogOptions = 0;

namespace {

// Without a current song, the end tick is 1.
int32_t SongEndTick() { return gCurrentSong ? int32_t(ReadU32BE(gCurrentSong + kSongEndTick)) : 1; }

// From a to b in steps of a sixteenth note (at least one tick), each step's tempo on the
// straight line between them; 64-bit arithmetic, so long ranges do not overflow.
void WriteGradualTempo(int32_t a, int32_t b, int32_t start, int32_t end) {
  ConductorEditBracket edits;  // the real-time threads' copy is published once, at the end
  // last is one tick before the range end or the song end, whichever comes first.
  int32_t last = (end < SongEndTick() ? end : SongEndTick()) - 1;
  int64_t length = int64_t(last) - start;
  // A range of zero or negative length gets only the end tempo, written at its start.
  if (length <= 0) {
    SetTempoIfChanged(b, start);
    return;
  }
  // The span reaches one step past b. With a = 1000, b = 1200 and length 100, span is 201, and at
  // k = 50 the tempo is 201 * 50 / 100 + 1000 = 1100.
  int64_t span = b < a ? int64_t(b) - a - 1 : int64_t(b) - a + 1;
  int64_t step = gSixteenthNoteTicks > 0 ? gSixteenthNoteTicks : 1;
  for (int64_t k = 0; k < length; k += step) {
    int32_t tempo = ClampTempo(int32_t((span * k) / length + a));
    int64_t at = start + k;
    SetTempoIfChanged(tempo, int32_t(at < last ? at : last));
  }
  // This final write puts exactly b on the last tick, wherever the stepping stopped.
  SetTempoIfChanged(b, last);
}

void FitToTime(const TempoDialogFields& f, int32_t start, int32_t end) {
  CallIdleHook();
  uint32_t duration = TickToTimeFrom(start, end);
  uint32_t wanted = f.time;
  if (!f.showsDuration) {
    uint32_t startTime = TickToTime(start);
    // When the field holds the range end's position, the range start's time is subtracted to get
    // the wanted duration, with 0 as the floor.
    wanted = wanted > startTime ? wanted - startTime : 0;
  }
  FitSelectionToTime(duration, wanted);
}

}  // namespace

int32_t GetDialogTempo(int32_t typed) { return ClampTempo(typed); }

uint8_t* DeleteTempoChangesAndSeek() {
  DeleteTempoChangesInRange();
  return GetConductorStateAt(gConductorRange[0]);
}

TempoDialogFields GetTempoDialogDefaults() {
  TempoDialogFields f;
  if (HasTimeSelection()) {
    gConductorRange[0] = int32_t(gTimeSelection.start.tick);
    gConductorRange[1] = int32_t(gTimeSelection.end.tick);
  } else {
    gConductorRange[0] = 1;
    gConductorRange[1] = SongEndTick();
  }
  f.mode = gTempoDialogOptions & kTempoOptionModeMask;
  f.showsDuration = (gTempoDialogOptions & kTempoOptionDuration) != 0;
  // The state after the range is read first and the start second, so gConductorState is left at
  // the range start.
  GetConductorStateAt(gConductorRange[1] + 1);
  f.endTempo = gConductorState.scaledTempo;
  GetConductorStateAt(gConductorRange[0]);
  f.tempo = f.startTempo = gConductorState.scaledTempo;
  f.time = f.showsDuration ? TickToTimeFrom(gConductorRange[0], gConductorRange[1])
                           : TickToTime(gConductorRange[1]);
  return f;
}

void ApplyTempoDialog(const TempoDialogFields& f) {
  BeginTempoMapChange();
  ConductorLockState lock;
  SaveConductorLockState(&lock);
  gTempoDialogOptions = uint8_t((f.mode & kTempoOptionModeMask) |
                                (f.showsDuration ? kTempoOptionDuration : 0));
  int32_t start = gConductorRange[0];
  int32_t end = gConductorRange[1];
  bool atSongEnd = IsRangeEndAtSongEnd();
  GetConductorStateAt(end + 1);
  // The tempo just after the range is remembered, so the rest of the song can keep its speed once
  // the range is rewritten.
  int32_t behind = int32_t(gConductorState.tempo);
  bool restoreBehind = true;
  if (f.mode == kTempoModeSet) {
    DeleteTempoChangesAndSeek();
    SetTempoIfChanged(ClampTempo(f.tempo), start);
  } else if (f.mode == kTempoModeGradual) {
    int32_t a = ClampTempo(f.startTempo);
    int32_t b = ClampTempo(f.endTempo);
    DeleteTempoChangesAndSeek();
    if (a != b)
      WriteGradualTempo(a, b, start, end);
    else
      SetTempoIfChanged(a, start);
    // When the start and end tempos are equal, the tempo after the range is not written back.
    restoreBehind = a != b;
  } else {
    FitToTime(f, start, end);
  }
  // Unless the range runs to the song end, the remembered tempo is written at the range's end
  // tick.
  if (restoreBehind && !atSongEnd) SetTempoIfChanged(behind, end);
  gClockTempo = uint16_t(gConductorState.tempo);
  RedrawCounter(gClockTempoFactor);
  RestoreConductorLockState(&lock);
  StoreConductorEndTickAtLeast(end);
  SetSongModified();
  EndTempoMapChange(1);
  RefreshMarkers(1);
  InvalidateEditorWindow();
}
