/*
 * Converts between subframe counts (80 to a frame) and time-code fields at the clock's frame-rate
 * code, walking the dropped minutes for code 2 and dividing plainly otherwise. Song ticks come in
 * through TickToTime and are shifted by the song start offset, either for a display string or to
 * set the transport clock's real-time position, time-code digits and frame accumulator.
 */
#include "sequencer/clock/time_code_format.h"

#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/midi_utilities.h"
#include "sequencer/transport/sync_source.h"
#include "base/position_formats.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/tempo_tables.h"

void FormatDropFrame(uint32_t s, TimeCodeFields* out) {
  *out = TimeCodeFields();
  // Each ten-minute block holds one full minute (60 × 2400 subframes) and nine minutes that are
  // 160 subframes (two frames) shorter.
  uint32_t hours = s / kDropSubframesPerHour;
  s -= hours * kDropSubframesPerHour;
  uint32_t tens = s / kDropSubframesPerTenMinutes;
  uint32_t r = s % kDropSubframesPerTenMinutes;
  uint32_t minutes = 0, seconds = 0;
  // Minute 0 of a block drops nothing; from minute 1 on, r counts from that minute's start.
  // Example: s = 144000 gives minutes 1, seconds 0 and r 0, so frames is 0 + 2 = 2 (00:01:00;02).
  if (r >= kDropSubframesFirstMinute) {
    r -= kDropSubframesFirstMinute;
    minutes = 1;
    while (r >= kDropSubframesOtherMinute) {
      r -= kDropSubframesOtherMinute;
      ++minutes;
    }
    // The first second of a dropped minute holds frames 2 to 29: its end starts second 1
    // (never frame 30).
    if (r >= kDropSubframesFirstSecond) {
      r -= kDropSubframesFirstSecond;
      seconds = 1;
    }
  }
  seconds += r / 2400;
  r %= 2400;
  uint32_t frames = r / 80;
  // Only second 0 of a dropped minute starts at frame 2; minute 0 of a block has minutes 0 here
  // and keeps frame 0.
  if (minutes != 0 && seconds == 0) frames += 2;
  out->hours = uint8_t(hours);
  out->minutes = uint8_t(minutes + 10 * tens);
  out->seconds = uint8_t(seconds);
  out->frames = uint8_t(frames);
  out->subframes = uint8_t(r % 80);
}

void FormatNonDrop(uint32_t s, TimeCodeFields* out) {
  *out = TimeCodeFields();
  static const uint32_t kFramesPerSecond[4] = {24, 25, 30, 30};
  // Codes above 3 are read as 3. Example at 25 fps: 2000 subframes a second, so s = 250040 gives
  // 0:02:05, frame 0, subframe 40.
  uint32_t perSecond = kFramesPerSecond[gSmpteRateCode > 3 ? 3 : gSmpteRateCode] * 80;
  uint32_t perMinute = perSecond * 60;
  uint32_t perHour = perMinute * 60;
  out->hours = uint8_t(s / perHour);
  s %= perHour;
  out->minutes = uint8_t(s / perMinute);
  s %= perMinute;
  out->seconds = uint8_t(s / perSecond);
  s %= perSecond;
  out->frames = uint8_t(s / 80);
  out->subframes = uint8_t(s % 80);
}

void FormatTimeCode(uint32_t subframes, TimeCodeFields* out) {
  if (gSmpteRateCode == 2) FormatDropFrame(subframes, out);
  else FormatNonDrop(subframes, out);
}

uint32_t TimecodeToSubframes(const TimeCodeFields& f) {
  TimeCodeRecord record;
  record.hours = f.hours;
  record.minutes = f.minutes;
  record.seconds = f.seconds;
  record.frames = f.frames;
  record.subframes = f.subframes;
  return TimecodeToSubframes(record);
}

void FormatTimeFromStart(uint32_t time, TimeCodeFields* out) {
  // The sum is taken in 64 bits and held at UINT32_MAX, so a large offset cannot wrap round to an
  // early time.
  uint64_t t = uint64_t(time) + gSongStartOffset;
  FormatTimeCode(t > UINT32_MAX ? UINT32_MAX : uint32_t(t), out);
}

unsigned char* TickToTimecodeString(unsigned char* buffer, int32_t tick) {
  TimeCodeFields f;
  // Ticks below 1 are read as tick 1, the song's first tick.
  FormatTimeFromStart(TickToTime(tick < 1 ? 1 : tick), &f);
  FormatSmpteTime(buffer, f.hours, f.minutes, f.seconds, f.frames, 0);
  // The first byte is the character count; the guard keeps a count under 3 from wrapping.
  if (buffer[0] >= 3) buffer[0] = uint8_t(buffer[0] - 3);  // without the subframes
  return buffer;
}

void SetClockTimeFromTick(int32_t tick) {
  uint32_t subframes = TickToTime(tick < 1 ? 1 : tick);
  // The real-time position is 16.16 subframes without the song start offset, while the time-code
  // digits below include it.
  gRealTimePosition = uint64_t(subframes) << 16;
  TimeCodeFields f;
  FormatTimeFromStart(subframes, &f);
  uint8_t* tc = gTransportClock.timeCode;
  tc[0] = f.hours, tc[1] = f.minutes, tc[2] = f.seconds, tc[3] = f.frames;
  gTransportClock.frameAccumulator = uint32_t(f.subframes) << 16;
}

void SetTimeCodeFromTick(int32_t tick) {
  SetClockTimeFromTick(tick);
  // The song's tempo drives the clock only while the clock runs on its own: an external
  // source's tempo stays as it came.
  if (GetSyncSource() <= kSyncSourceAudioClock && !IsClockTaskPlaying()) RefreshTempo();
}
