/*
 * Reads the MIDI time-code receiver from the idle step. FollowReceivedTimeCode locates the stopped
 * song to each new time code. CheckTimeCodeInput and CheckTimeCodeRate watch a running pass that
 * chases time code, and StopChasingTimeCode ends that pass. The shared state is
 * gMtcReceivedPosition, where a negative value means nothing was received.
 */
#include "sequencer/transport/time_code_follow.h"

#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/midi_utilities.h"
#include "sequencer/midi/mtc_receiver.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/sync_source.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_tempo.h"
#include "song/conductor/tempo_tables.h"

uint32_t gTimeCodeDropoutTicks = kDefaultTimeCodeDropoutTicks;
uint8_t gTimeCodeWatchFlags = kTimeCodeWatchOn;
uint8_t gTimeCodeRateWarning = 1;

namespace {

uint32_t gTakenCount = 0;
// The received position at the watch's last look, and the tick count when it last changed
// (or when the watch began).
TimeCodeQuietWatch gPositionWatch;
// The frame-rate watch: its counter, the time codes it has seen and the last one's rate.
uint8_t gRateCheckCounter = 0;
uint32_t gRateSeenCount = 0;
uint8_t gLastReceivedRate = 0xFF;

constexpr uint8_t kPlayBitStarting = 0x10;

bool IsChasingTimeCode() {
  const TransportClock& c = gTransportClock;
  return (gTimeCodeWatchFlags & kTimeCodeWatchOn) && IsClockTaskPlaying() && c.syncRunning && c.syncStarted &&
         (c.playBits & kPlayBitTimeCode);
}

bool IsTimeCodeSource() {
  return gClockSyncSource == kSyncSourceTimeCode || gClockSyncSource == kSyncSourceMachineControl;
}

void MoveSongTo(int64_t subframes) {
  LocateToTimecode(subframes, kDefaultPositionFactor);
  // Negative time clamps to 0 before the shift. The clock's tick counts from 0, so subframes 0
  // locate to tick 1 and leave songTick at 0.
  gRealTimePosition = uint64_t(subframes < 0 ? 0 : subframes) << 16;
  gTransportClock.songTick = gLocatePoint.tick - 1;
  ShowLocateInClock(gLocatePoint.tick);
}

}  // namespace

void FollowReceivedTimeCode() {
  ReceivedTimeCode tc;
  // The take comes first, so time codes received under another source are consumed and dropped
  // rather than acted on later.
  if (!TakeReceivedTimeCode(&gTakenCount, &tc) || !IsTimeCodeSource()) return;
  if (IsClockTaskPlaying()) return;  // a running pass follows through the clock's debt
  if (tc.rateCode != gSmpteRateCode) {
    SetSmpteFrameRate(tc.rateCode);
    ApplyTempo(GetScaledTempo());  // the clock's subframes a tick at the new rate
  }
  int64_t position = ReceivedTimeCodeSubframes(tc);
  // Stored so that LocateForSync can locate here later through LocateToReceivedTimeCode, and so
  // that the drop-out watch sees the position move.
  gMtcReceivedPosition.store(position, std::memory_order_relaxed);
  MoveSongTo(position);
}

bool LocateToReceivedTimeCode() {
  int64_t position = gMtcReceivedPosition.load(std::memory_order_relaxed);
  if (position < 0) return false;
  MoveSongTo(position);
  return true;
}

bool CheckTimeCodeInput(uint32_t now) {
  const int64_t position = gMtcReceivedPosition.load(std::memory_order_relaxed);
  if (!HasTimeCodeGoneQuiet(&gPositionWatch, position, IsChasingTimeCode(), now, gTimeCodeDropoutTicks)) return false;
  StopChasingTimeCode();
  return true;
}

bool CheckTimeCodeRate(uint8_t* incoming, uint8_t* song) {
  if (!IsChasingTimeCode()) return false;
  ReceivedTimeCode tc;
  // Taken on every call, not only at the wrap, so the rate that gets checked is the latest time
  // code's.
  if (TakeReceivedTimeCode(&gRateSeenCount, &tc)) gLastReceivedRate = tc.rateCode;
  if (++gRateCheckCounter != 0) return false;
  // The starting 0xFF, meaning no time code seen yet, fails this test like any code above 3.
  if (gLastReceivedRate > 3 || gLastReceivedRate == gSmpteRateCode || (gTimeCodeWatchFlags & kTimeCodeRateWarned))
    return false;
  gTimeCodeWatchFlags |= kTimeCodeRateWarned;
  *incoming = gLastReceivedRate;
  *song = uint8_t(gSmpteRateCode);
  return true;
}

void StopChasingTimeCode() {
  HaltSequencerTicks();
  TransportClock& c = gTransportClock;
  c.syncRunning = 0;
  c.syncStarted = 0;
  // Clearing syncStarted together with the start request in runBits bit 0 keeps EndOfSongTask from
  // following an external start again.
  c.playBits &= uint8_t(~kPlayBitStarting);
  c.runBits &= uint8_t(~1);
}
