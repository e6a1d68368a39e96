// Following received MIDI time code on the main thread: while the transport is stopped, each
// completed time code takes the program to the received frame rate and locates the song to
// the received time (the counters follow a recorder that is wound or parked); when a pass
// starts on time code, the song starts where the reference is; and when the time code it
// follows stops coming (the recorder stopped, a cable pulled), the pass stops too.
#pragma once

#include <cstdint>

// The idle step: acts on the time codes completed since the last call.
void FollowReceivedTimeCode();
// Locates to the received position (subframes from the song's start) and makes it the clock's
// real-time position. Answers false when nothing was received.
bool LocateToReceivedTimeCode();

// How long a pass that follows time code runs on without a new time code (ticks of 1/60 s)
// before it stops; and whether the watch is on (bit kTimeCodeWatchOn).
extern uint32_t gTimeCodeDropoutTicks;
extern uint8_t gTimeCodeWatchFlags;
constexpr uint8_t kTimeCodeWatchOn = 0x08;
// Set once the frame-rate warning was given (cleared when the watch is set up again).
constexpr uint8_t kTimeCodeRateWarned = 0x04;
// Bit 0: the frame-rate warning is wanted (on unless the preference turns it off).
extern uint8_t gTimeCodeRateWarning;
constexpr uint32_t kDefaultTimeCodeDropoutTicks = 60;
// The idle step, with the tick count now: while a pass follows time code (the follow running,
// started by the reference, the clock's time-code play bit set), notes when the received
// position last changed; once it has stood still for longer than the drop-out time, the pass
// stops (StopChasingTimeCode). Answers whether it stopped the pass.
bool CheckTimeCodeInput(uint32_t now);
// The idle step's frame-rate watch while a pass follows time code: a counter wraps every 256
// calls, and at the wrap a time code received at another frame rate than the song's, before
// any warning was given, answers true with the two rate codes (0 24, 1 25, 2 29.97 drop-frame,
// 3 30 frames a second) and marks the warning given. The caller shows it.
bool CheckTimeCodeRate(uint8_t* incoming, uint8_t* song);
// Halts the clock's ticks (the pass ends at the clock's next fire, its notes ended) and clears
// the follow: the follow and start bytes, the time-code start bit and the start request.
void StopChasingTimeCode();
