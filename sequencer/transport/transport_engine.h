// The transport: turns Play, Stop and locate requests into clock operations. It prepares the
// song for a pass, decides how the clock starts for the sync source, keeps the locate, cycle
// and stop points, and runs the end-of-song and follow-up work on the main thread through a
// small stack of idle tasks. Main thread only; everything it hands to the clock goes through
// the transport clock record, and the transport flags word is changed with atomic or/and
// because the clock task sets its bits too.
//
// Ticks are 1-based: Play (tick) plays tick first.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// A locate point: tick, a sub-tick offset, and the position factor.
struct LocatePoint {
  uint32_t tick = 1;
  uint64_t offset = 0;
  float factor = 1.0f;
};
constexpr float kDefaultPositionFactor = 1.0f;

extern LocatePoint gLocatePoint, gCycleStartPoint, gCycleStopPoint;

// Transport flags word bits (gTransportFlagWord).
constexpr uint32_t kTransportCountInOrCycle = 0x01;
constexpr uint32_t kTransportCycleArmed = 0x02;
constexpr uint32_t kTransportStopPointReached = 0x04;
constexpr uint32_t kTransportCycleRestarted = 0x08;
constexpr uint32_t kTransportEndOfSong = 0x10;
constexpr uint32_t kTransportCycleRestarted2 = 0x20;
constexpr uint32_t kTransportConductorVolume = 0x40;
void SetTransportFlagBits(uint32_t bits);
void ClearTransportFlagBits(uint32_t bits);

// The song the transport plays (0: the current song).
extern Handle gTransportSong;
// That song: gTransportSong, else the current song.
Handle TransportSong();
// Count-in settings in bars (0: none) for play and for record.
extern uint8_t gCountInBars, gRecordCountInBars;
// The end-of-song deadline in TickCount units (0 none) and the preroll time: how long a pass
// that waits for its external reference waits before it stops.
extern uint32_t gEndOfSongDeadline, gPrerollTicks;
constexpr uint32_t kDefaultPrerollTicks = 600;  // ten seconds
// Set while a pass runs (Play to Stop).
extern uint8_t gTransportRunning;

void Play(uint32_t tick);
// The common start. fromUser (the user's Play): the audio engine is prepared at the tick and
// the outputs start with the clock; a failure of either is reported here and leaves the clock
// stopped (the caller ends the pass).
OSErr StartTransport(uint32_t tick, bool fromUser);
OSErr PrepareSongForPlay(uint32_t tick);
void LocateForSync(int32_t mode);
// The Stop command (transport_stop.cpp): machine control, the clock, the audio engine, the
// plug-in devices and the movie stop; the record pass ends and what it recorded is merged;
// the pass's idle tasks run out; with relocate the locate point becomes the song position.
// Stopped already, it only shows the state again.
void StopTransport(bool relocate);

// The point Play starts from (tick 0 is taken as 1). The plug-in instruments' sounding notes
// end, and the note-offs the tools hold back for later go out at once (transport_stop_hooks.h).
// Main thread.
void SetLocatePoint(uint32_t tick);
// While stopped, the clock's bar, beat and tick (and meter) show the located song tick.
void ShowLocateInClock(uint32_t tick);
// After the click settings changed: while stopped, the clock's bar and beat counters (and the
// meter the click sender reads) are placed again at the locate point from the current song's
// meter, so the next start's count-in and first click take the bar's note on the bar's first
// beat; while playing the clock keeps them itself.
void RefreshBarBeatState();
// The user's locate while stopped: the clock shows it and, with machine control, the recorder
// is wound there.
void StoreClockLocatePosition(uint32_t tick);
void SetCycleStart(uint32_t tick);
void SetCycleStop(uint32_t tick);
// Cycle on or off (the cycle start and stop points bound the play range).
void SetCycleMode(bool on);
// The cycle mode from the clock: on while the loop bit goes with transport-flags bit 1, or
// the stop-at bit with transport-flags bit 0 (the engine's preparation asks it first).
void UpdateCycleMode();
// Locates to a time in subframes (a negative time locates to tick 1).
void LocateToTimecode(int64_t subframes, float factor);

// Count-in: fills the clock's count-in bars from the setting (the movie gap is not made).
void PrepareCountIn();
void PrepareCountInForRecord();

// Idle tasks: 8 slots; the top one runs as the transport's idle task.
using IdleTaskProc = void (*)();
constexpr int32_t kIdleTaskSlots = 8;
constexpr int16_t kIdleTaskStackErr = 2;
// Most rounds DrainIdleTasks makes.
constexpr int32_t kMaxIdleDrainRounds = 64;
extern int16_t gIdleTaskError;
void PushIdleTask(IdleTaskProc proc);
void PopIdleTask();
// Runs the top task; true (without running it) when it is the one already running.
bool RunIdleTask(bool refresh);
// Runs the top task until the stack is empty, a task re-enters, or a round changes nothing
// (a task that waits for the pass to end stays on the stack). Bounded by kMaxIdleDrainRounds.
void DrainIdleTasks();
void ReportIdleTaskError();
int32_t IdleTaskDepth();
IdleTaskProc TopIdleTask();

// The idle task of a pass: acts on the end of the song and the deadline, pops itself when
// the clock has stopped.
void EndOfSongTask();

// Starts with the external reference: prepares the audio engine at the locate point and, when
// that succeeds, starts the audio outputs. A failure of either is noted for
// StopAfterFailedExternalStart (this runs inside the pass's end watcher).
void ResumeAtLocatePoint();
// The main thread's idle step after an external start whose audio did not start (the
// engine's preparation failed, or an output device refused its start): the song would run on
// silent, so the pass is stopped and the user told once, in the words Play uses. Nothing
// inside a running idle task (the stop drains the task stack) or when no start failed.
void StopAfterFailedExternalStart();
// After an edit that stopped the audio engine while the song plays (a plug-in taken out of a
// rack): the engine is prepared again where the song now is, without what the edit took out,
// and its outputs start, so that the song keeps sounding. Nothing while stopped, while the
// engine is still prepared, while the pass ends (ticks halted, the song's end reached) or while
// the jukebox plays; a failed preparation is reported; an output device that does not start
// stops the pass, and the user is told. A record pass takes it too (a user's edit during
// the pass must not leave the pass silent).
void ResumeAudioWhilePlaying();
// An edit of an insert chain the engine may be playing (a plug-in taken out, moved, bypassed,
// its busses or inputs changed): the playback state is reset with the engine stopped, so that
// its channels let go of the chain, the edit runs, and ResumeAudioWhilePlaying follows. Answers
// what the edit answers.
int32_t RunChainEditWhilePlaying(int32_t (*edit)(void* context), void* context);
// The idle step of a playing pass: once the pass's engine was prepared, an edit that stopped
// it (whatever the edit, an Undo among them) has it prepared again where the song is, as
// ResumeAudioWhilePlaying does. A preparation that failed is reported once and not tried again
// before the next preparation that succeeds (the next Play, or an edit that resumes at once).
void KeepPlayingEngineReady();
// Follows a received song position while the transport waits for an external start: the
// locate point and the clock's counters move to it when it changed.
void SyncLocateToSongPosition();

bool IsCycleOrRecordArmed();
bool IsCycleOrStopArmed();
bool IsSyncMode(uint8_t mode);
bool IsMidiSyncMode();
bool IsTimecodeSyncMode();
